// The restart that -h asks for: announced, with ten seconds in which a key
// or Ctrl-C cancels it, then handed to the init system.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "host/console_output.h"
#include "host/host.h"
#include "host/restart_countdown.h"
#include "platform/linux/key_input.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/system_restart.h"

namespace {

constexpr int PollMs = 20;

int secondMs = 1000;
volatile std::sig_atomic_t interruptSeen = 0;

extern "C" void OnCountdownInterrupt(int) { interruptSeen = 1; }

std::int64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void Nap(int milliseconds) {
  timespec pause{0, static_cast<long>(milliseconds) * 1'000'000};
  nanosleep(&pause, nullptr);  // a signal ends it early, which is wanted
}

// True when the user asked to cancel: a key on the terminal, or Ctrl-C.
bool CancelledWithin(int milliseconds, bool terminal) {
  const std::int64_t end = NowMs() + milliseconds;
  while (NowMs() < end) {
    if (interruptSeen != 0) return true;
    if (terminal && KeyAvailable()) {
      ReadKey();
      return true;
    }
    if (!terminal) Nap(PollMs);
  }
  return interruptSeen != 0;
}

// Counts down; false when the user cancelled.
bool CountDown() {
  ConsoleWrite(restart_countdown::Announcement);
  ConsoleFlush();
  // Ctrl-C means "not now" here, not "end the run".
  struct sigaction cancel;
  struct sigaction previous;
  std::memset(&cancel, 0, sizeof cancel);
  cancel.sa_handler = OnCountdownInterrupt;
  sigemptyset(&cancel.sa_mask);
  interruptSeen = 0;
  sigaction(SIGINT, &cancel, &previous);

  const bool terminal = ::isatty(STDIN_FILENO) == 1;
  bool cancelled = false;
  for (int left = restart_countdown::Seconds; left > 0 && !cancelled; --left) {
    ConsolePrintf(restart_countdown::SecondFormat, left);
    ConsoleFlush();
    cancelled = CancelledWithin(secondMs, terminal);
  }
  sigaction(SIGINT, &previous, nullptr);
  RestoreTerminalNow();  // the keys had it
  ConsoleWrite("\n");
  if (cancelled) ConsoleWrite(restart_countdown::Cancelled);
  ConsoleFlush();
  return !cancelled;
}

}  // namespace

void SetRestartCountdownSecond(int milliseconds) { secondMs = milliseconds; }

void RebootMachine() {
  if (!CountDown()) return;
  // What the user has been told must reach the screen before the machine
  // goes down.
  ConsoleFlush();
  RestartSystem();
}
