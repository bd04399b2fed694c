// tx_prom-vcard: one virtual card for QEMU's multi-process PCI proxy, so
// that tx_prom and a real kernel's drivers meet a card of the simulated PC
// (docs/virtual_card.md). It serves until the emulator closes the socket.
#include <poll.h>
#include <time.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "virtual_card/card_options.h"
#include "virtual_card/control_channel.h"
#include "virtual_card/part_file.h"
#include "virtual_card/proxy_session.h"

namespace {

// The zero point of the session's clock, set once at the start of main.
std::uint64_t startNs = 0;

std::uint64_t MonotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened to 64 bits before multiplying: 2 s and 5 ns give 2,000,000,005.
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t SinceStartNs() { return MonotonicNs() - startNs; }

// Returns the failure status, so that callers can print the reason and leave in one statement.
int Refuse(const std::string& reason) {
  std::fprintf(stderr, "tx_prom-vcard: %s\n", reason.c_str());
  return 1;
}

// Until the proxy closes its end: its messages, and the harness's lines.
int Serve(vcard::ProxySession& session, int socket, vcard::ControlChannel& control) {
  std::string error;
  while (true) {
    // Filled afresh each turn, so that a control connection accepted in the last turn is watched
    // in this one.
    pollfd waiting[3] = {
        {socket, POLLIN, 0}, {control.Listener(), POLLIN, 0}, {control.Connection(), POLLIN, 0}};
    // A failed poll, such as one cut short by a signal, leaves no events to act on, so the wait
    // starts over.
    if (::poll(waiting, 3, -1) < 0) continue;
    // Hang-ups and errors go to ServeOneMessage too, since its result is what ends this loop.
    if ((waiting[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      switch (vcard::ServeOneMessage(session, socket, error)) {
        case vcard::Served::Going:
          // Leaves only the switch; the control channel still gets its turn below.
          break;
        case vcard::Served::Ended:
          return 0;
        case vcard::Served::Failed:
          return Refuse(error);
      }
    }
    if ((waiting[1].revents & POLLIN) != 0) control.Accept();
    if ((waiting[2].revents & (POLLIN | POLLHUP)) != 0) control.Serve(session);
  }
}

}  // namespace

int main(int argc, char** argv) {
  startNs = MonotonicNs();
  vcard::VirtualCardOptions options;
  std::string error;
  if (!vcard::ParseVirtualCardOptions(std::vector<std::string>(argv + 1, argv + argc), options,
                                      error)) {
    return Refuse(error);
  }
  if (options.help) {
    std::fputs(vcard::VirtualCardHelp, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  vcard::ProxySession session;
  // Set before MakeProxySession, so the session has its clock from the start.
  session.clockNs = SinceStartNs;
  if (!vcard::MakeProxySession(session, options.card, error)) return Refuse(error);
  sim::EepromChip& chip = vcard::CardOf(session).eeprom;
  vcard::PartFile part;
  // A card without cells needs no part file, and then none is opened.
  if (!chip.cells.empty()) {
    if (!part.Open(options.partFile, static_cast<std::uint32_t>(chip.cells.size()), error)) {
      return Refuse(error);
    }
    // The file's contents replace the cells the session was made with. The part is declared
    // outside this block because the chip's mirror, taken from it, is in use while Serve runs.
    chip.cells = part.Contents();
    chip.mirror = part.Cells();
  }
  std::ofstream log;
  if (options.logFile) {
    log.open(*options.logFile, std::ios::trunc);
    if (!log) return Refuse("cannot create the log " + *options.logFile);
    // The session keeps a pointer to the log, so the stream must live until Serve returns.
    session.machine.trace = &log;
  }
  vcard::ControlChannel control;
  if (options.controlSocket && !control.Listen(*options.controlSocket, error)) {
    return Refuse(error);
  }
  const int status = Serve(session, options.socket, control);
  log.flush();
  // A closed socket ends Serve with 0 even when the emulator gave up early, so the start is
  // checked as well. A status of 1 has already printed its reason.
  if (status == 0 && !vcard::StartComplete(session)) {
    return Refuse(
        "the proxy closed the socket before its start was complete; the emulator "
        "may have failed to start (see its own output)");
  }
  return status;
}
