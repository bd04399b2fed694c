// One virtual card served to the proxy: its start checked against what the
// release sends first, then every configuration and BAR access answered
// from the simulated PC's model of the card, in real time, and logged when
// asked.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sim/machine.h"
#include "virtual_card/proxy_wire.h"

namespace vcard {

// What the proxy sends first, after any SYNC_SYSMEM: SET_IRQFD, the reads
// of the IDs, the class and the subsystem ID, then each of the seven
// dwords from 10h to 28h read, written with all ones, read and written back
// (the last, at 28h, must size to 0). Later SYNC_SYSMEM and DEVICE_RESET
// messages are normal.
struct StartStep {
  ProxyCommand command;
  std::uint32_t address = 0;
  std::int32_t length = 0;
  bool allOnes = false;  // the write of the sizing
};

struct ProxySession {
  // One adapter: the card; its clock is real time. Its trace is the log of
  // accesses: each at the width the guest made it, and the part's commands.
  sim::Machine machine;
  // Nanoseconds since the card started, from the clock the session runs on.
  std::uint64_t (*clockNs)() = nullptr;
  std::size_t startStep = 0;  // of the start sequence, once SET_IRQFD has come
  bool irqSeen = false;
  std::uint64_t messages = 0;
};

// Makes the session's card from fields, as the firmware finds it before it
// assigns BAR0. False with a one-line reason.
bool MakeProxySession(ProxySession& session, const sim::AdapterSpec& fields, std::string& error);

sim::Adapter& CardOf(ProxySession& session);

// Whether the session has seen the whole start sequence.
bool StartComplete(const ProxySession& session);

enum class Served { Going, Ended, Failed };

// Receives one message and answers it. Ended: the proxy closed the socket
// (the emulator ended). Failed: error holds one line (a start that is not
// the release's, a broken message, a reply that could not be sent).
Served ServeOneMessage(ProxySession& session, int socket, std::string& error);

// A line in the log (the control channel's marks), flushed with it.
void LogLine(ProxySession& session, const std::string& text);

}  // namespace vcard
