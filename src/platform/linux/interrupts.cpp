// Ctrl-C and its kin. A signal must never leave the PROM pins on (the screen
// stays blank), the speaker sounding, the LEDs changed or the terminal out of
// line mode. Outside the card change it ends the run at once, which leaves
// the part as it was or holding what was written whole. Inside it (from the
// erase command to the last programming write, when the part holds neither
// the old image nor the new one) a signal is noted, and the flash acts on it
// once programming has ended.
#include "platform/linux/interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/unfinished_files.h"
#include "host/console_output.h"
#include "host/host.h"
#include "platform/linux/adapter_claim.h"
#include "platform/linux/claimed_card.h"
#include "platform/linux/console_device.h"
#include "platform/linux/driver_override.h"
#include "platform/linux/interrupt_guard.h"
#include "platform/linux/key_input.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/process_hold.h"
#include "platform/linux/region_map.h"
#include "platform/linux/signal_safe_output.h"

namespace {

// Every signal whose default is to end the process and that comes from
// outside it. Not the faults of the program itself (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP, SIGSYS), whose handling could not go on safely. SIGPIPE
// and SIGXFSZ are ignored instead, so that a write to a closed pipe or past
// the file size limit fails and the run reports it.
std::vector<int> TerminatingSignals() {
  std::vector<int> signals{SIGHUP,  SIGINT,    SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2, SIGALRM,
                           SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

constexpr int StopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

constexpr char HeldMessage[] =
    "\nInterrupted: the EEPROM is being written; stopping once programming has finished.\n";
constexpr char HeldStopMessage[] =
    "\nStop held: the EEPROM is being written; tx_prom stops once programming has finished.\n";

// The adapter's PROM pins as the program last switched them (the signal
// handler's view of them), and where to write to switch them off.
volatile std::sig_atomic_t promPinsOn = 0;
std::uintptr_t volatile promPinsControl = 0;
volatile std::sig_atomic_t cardChanging = 0;
volatile std::sig_atomic_t heldSignal = 0;
volatile std::sig_atomic_t heldStop = 0;
volatile std::sig_atomic_t pageLoading = 0;
volatile std::sig_atomic_t stopSaid = 0;
bool handlersInstalled = false;
// SIGTTOU as it was before the card change ignored it.
struct sigaction terminalOutputBefore;

extern "C" void OnSignal(int signal) {
  if (cardChanging != 0) {
    if (heldSignal == 0) {
      heldSignal = signal;
      WriteStandardErrorNow(HeldMessage);
    }
    return;
  }
  LeaveHardwareSafe();
  UndoUnfinishedFilesNow();
  ::_exit(128 + signal);
}

// Ctrl-Z: the terminal goes back to the user while the run is stopped, and
// is set again when it goes on. Inside the card change the stop waits.
extern "C" void OnStop(int signal) {
  if (cardChanging != 0) {
    heldStop = signal;
    if (stopSaid == 0) {
      stopSaid = 1;
      WriteStandardErrorNow(HeldStopMessage);
    }
    return;
  }
  const bool keyMode = SuspendKeyModeNow();
  struct sigaction previous;
  struct sigaction stop;
  std::memset(&stop, 0, sizeof stop);
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signal, &stop, &previous);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);  // stops here until SIGCONT
  sigaction(signal, &previous, nullptr);
  if (keyMode) ResumeKeyModeNow();
}

// A SIGCONT discards a stop that is still pending, as the kernel does.
extern "C" void OnContinue(int) {
  if (cardChanging != 0) heldStop = 0;
}

// A fault at the card's registers: the kernel took them away (a driver
// claimed the region, the file behind it shrank). Every further access
// would fault again, so the run ends here without touching one. Any other
// SIGBUS is the program's own fault and keeps its default action.
extern "C" void OnBusError(int signal, siginfo_t* info, void*) {
  const bool atRegisters = info != nullptr && info->si_code > 0 &&
                           InMappedRegion(reinterpret_cast<std::uintptr_t>(info->si_addr));
  if (!atRegisters) {
    struct sigaction fallback;
    std::memset(&fallback, 0, sizeof fallback);
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    // A fault happens again on return; a SIGBUS sent from outside is raised
    // again and taken once the handler returns.
    if (info == nullptr || info->si_code <= 0) ::raise(signal);
    return;
  }
  WriteStandardErrorNow("\ntx_prom: the kernel took the card's registers away during the run; ");
  WriteStandardErrorNow(
      cardChanging != 0
          ? "the EEPROM was being written and may now hold neither the old image nor the new "
            "one whole: do not restart or switch off the PC. "
          : "the EEPROM was not being written at that moment and holds a whole image. ");
  WriteTakenAwayAdvice(cardChanging != 0);
  promPinsOn = 0;  // the mapping is gone: no register can be written
  LeaveHardwareSafe();
  UndoUnfinishedFilesNow();
  ::_exit(128 + signal);
}

extern "C" void OnExit() { LeaveHardwareSafe(); }

// Installs handler for the signal unless it was ignored at start (nohup).
void Handle(int signal, void (*handler)(int)) {
  struct sigaction previous;
  if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);  // one handler at a time
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void PromPinsSwitchingOn(std::uintptr_t controlRegister) {
  // Noted before the store, so that a signal right after it finds it.
  promPinsControl = controlRegister;
  promPinsOn = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void PromPinsSwitchedOff() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  promPinsOn = 0;
}

void LeaveHardwareSafe() {
  if (promPinsOn != 0) {
    // A store to the mapped register, and so safe in a signal handler.
    MmioWrite32(promPinsControl, 1);
    promPinsOn = 0;
  }
  if (pageLoading != 0) {
    LowerPriorityAfterPageLoad();
    pageLoading = 0;
  }
  RestoreMemoryDecodingNow();
  LetDriversBackNow();
  SilenceSpeakerNow();
  HandBackLedsNow();
  RestoreTerminalNow();
}

void CardChangeBegins() {
  HoldForCardChange();
  heldSignal = 0;
  heldStop = 0;
  stopSaid = 0;
  // A job put in the background (Ctrl-Z, then bg) under stty tostop would
  // be stopped at each progress dot, and the stop is held: the write would
  // never return. The dots go through instead.
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &terminalOutputBefore);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  cardChanging = 1;
}

int CardChangeEnds() {
  cardChanging = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  sigaction(SIGTTOU, &terminalOutputBefore, nullptr);
  ReleaseAfterCardChange();
  ReportDriverBoundMeanwhile();
  NoteCardDroppedMeanwhile();
  const int signal = heldSignal;
  heldSignal = 0;
  // A stop asked for meanwhile happens now, as if it had just come.
  if (heldStop != 0 && signal == 0) {
    const int stop = heldStop;
    heldStop = 0;
    ::raise(stop);
  }
  return signal;
}

void PageLoadBegins() {
  RaisePriorityForPageLoad();
  pageLoading = 1;
}

void PageLoadEnds() {
  pageLoading = 0;
  LowerPriorityAfterPageLoad();
}

void InstallInterruptHandlers() {
  if (handlersInstalled) return;
  handlersInstalled = true;
  for (int signal : TerminatingSignals()) Handle(signal, OnSignal);
  for (int signal : StopSignals) Handle(signal, OnStop);
  Handle(SIGCONT, OnContinue);
  struct sigaction busError;
  std::memset(&busError, 0, sizeof busError);
  busError.sa_sigaction = OnBusError;
  sigfillset(&busError.sa_mask);
  busError.sa_flags = SA_SIGINFO;
  sigaction(SIGBUS, &busError, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  std::atexit(OnExit);
}

void ResetInterrupts() {
  LeaveHardwareSafe();
  promPinsControl = 0;
  if (cardChanging != 0) {
    sigaction(SIGTTOU, &terminalOutputBefore, nullptr);
    ReleaseAfterCardChange();
  }
  cardChanging = 0;
  heldSignal = 0;
  heldStop = 0;
}
