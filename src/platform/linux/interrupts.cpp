// Ctrl-C and its kin. A signal must never leave the PROM pins on (the screen
// stays blank), the speaker sounding or the LEDs changed, and must never cut
// an erase or a programming run short: while the pins are on, the signal is
// noted and the run goes on until the program switches them off, which it
// does at the end of every EEPROM step; then the run ends.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "frontend/console_output.h"
#include "platform/linux/host_parts.h"
#include "platform/linux/interrupt_guard.h"
#include "platform/linux/linux_host.h"

namespace {

constexpr int HandledSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE};

constexpr char HeldMessage[] =
    "\nInterrupted: the EEPROM is being written; stopping once this step has finished.\n";

std::atomic<volatile std::uint32_t*> promPinsRegister{nullptr};
volatile std::sig_atomic_t promPinsOn = 0;
volatile std::sig_atomic_t heldSignal = 0;
bool handlersInstalled = false;

void WriteStandardError(const char* text) {
  const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  static_cast<void>(ignored);
}

void BlockHandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : HandledSignals) sigaddset(&set, signal);
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

// The pins are on when the program last wrote 0 to their register and the
// chip agrees: pins that would not switch on hold nothing up.
bool PromPinsAreOn() {
  volatile std::uint32_t* reg = promPinsRegister.load();
  return promPinsOn != 0 && reg != nullptr && *reg == 0;
}

extern "C" void OnSignal(int signal) {
  if (PromPinsAreOn()) {
    if (heldSignal == 0) {
      heldSignal = signal;
      WriteStandardError(HeldMessage);
    }
    return;
  }
  LeaveHardwareSafe();
  ::_exit(128 + signal);
}

extern "C" void OnExit() { LeaveHardwareSafe(); }

// Outside the handler: the program has just switched the pins off after a
// step during which a signal came.
[[noreturn]] void EndRunForHeldSignal() {
  BlockHandledSignals();
  const int signal = heldSignal;
  ConsoleFlush();
  LeaveHardwareSafe();
  std::exit(128 + signal);
}

}  // namespace

void NotePromPinsRegister(volatile std::uint32_t* reg) {
  promPinsOn = 0;
  promPinsRegister.store(reg);
}

void BeforePromPinsWrite(std::uint32_t value) {
  if (value != 0) return;
  // Held from before the store, so that no signal can slip in between.
  promPinsOn = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void AfterPromPinsWrite(std::uint32_t value) {
  if (value == 0) return;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  promPinsOn = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (heldSignal != 0) EndRunForHeldSignal();
}

void LeaveHardwareSafe() {
  volatile std::uint32_t* reg = promPinsRegister.load();
  if (promPinsOn != 0 && reg != nullptr) {
    *reg = 1;
    promPinsOn = 0;
  }
  SilenceSpeakerNow();
  HandBackLedsNow();
  RestoreTerminalNow();
}

void InstallInterruptHandlers() {
  if (handlersInstalled) return;
  handlersInstalled = true;

  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : HandledSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;

  for (int signal : HandledSignals) {
    struct sigaction previous;
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  std::atexit(OnExit);
}

void ResetLinuxHost() {
  LeaveHardwareSafe();
  heldSignal = 0;
  ResetRegionMappings();
  ResetConsoleDevices();
  ResetKeyInput();
}
