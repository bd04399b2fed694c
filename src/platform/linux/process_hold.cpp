#include "platform/linux/process_hold.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr const char* InhibitorPaths[] = {"/usr/bin/systemd-inhibit", "/bin/systemd-inhibit"};
constexpr int ReapWaitMs = 2000;
constexpr int ReapPollMs = 10;

bool memoryLocked = false;
bool priorityRaised = false;
int savedPolicy = SCHED_OTHER;
sched_param savedParameters{};
pid_t inhibitor = -1;
int inhibitorPipe = -1;  // the inhibitor holds while this stays open

// By absolute path and with an environment of its own, so that nothing the
// user's environment holds can change what runs.
char PathVariable[] = "PATH=/usr/bin:/bin";
char* const InhibitorEnvironment[] = {PathVariable, nullptr};

void StartInhibitor() {
  const char* path = nullptr;
  for (const char* candidate : InhibitorPaths) {
    if (::access(candidate, X_OK) == 0) {
      path = candidate;
      break;
    }
  }
  if (path == nullptr) return;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  // Until the child has dropped tx_prom's handlers, no signal may run one
  // there: they would switch the PROM pins through the shared mapping.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &previous);
  const pid_t child = ::fork();
  if (child < 0) {
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    ::close(ends[0]);
    ::close(ends[1]);
    return;
  }
  if (child == 0) {
    // Its own process group, deaf to the keys that stop or end tx_prom's, so
    // that it holds until tx_prom lets go or ends.
    ::setpgid(0, 0);
    for (int signal = 1; signal < NSIG; ++signal) {
      const bool deaf = signal == SIGINT || signal == SIGTSTP || signal == SIGHUP;
      struct sigaction action {};
      action.sa_handler = deaf ? SIG_IGN : SIG_DFL;
      ::sigaction(signal, &action, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (::dup2(ends[0], STDIN_FILENO) < 0 || quiet < 0 || ::dup2(quiet, STDOUT_FILENO) < 0 ||
        ::dup2(quiet, STDERR_FILENO) < 0) {
      ::_exit(127);
    }
    const char* const arguments[] = {
        "systemd-inhibit",
        "--what=sleep:shutdown:handle-power-key:handle-suspend-key:handle-hibernate-key:"
        "handle-lid-switch",
        "--mode=block",
        "--who=tx_prom",
        "--why=writing the video BIOS EEPROM",
        "cat",
        nullptr};
    ::execve(path, const_cast<char* const*>(arguments), InhibitorEnvironment);
    ::_exit(127);
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  ::close(ends[0]);
  inhibitor = child;
  inhibitorPipe = ends[1];
}

void StopInhibitor() {
  if (inhibitorPipe >= 0) ::close(inhibitorPipe);
  inhibitorPipe = -1;
  if (inhibitor < 0) return;
  // The end of its input ends it; one that hangs is ended.
  for (int waited = 0; waited < ReapWaitMs; waited += ReapPollMs) {
    const pid_t done = ::waitpid(inhibitor, nullptr, WNOHANG);
    if (done == inhibitor || (done < 0 && errno != EINTR)) {
      inhibitor = -1;
      return;
    }
    const timespec pause{0, ReapPollMs * 1'000'000L};
    ::nanosleep(&pause, nullptr);
  }
  ::kill(inhibitor, SIGKILL);
  while (::waitpid(inhibitor, nullptr, 0) < 0 && errno == EINTR) {
  }
  inhibitor = -1;
}

}  // namespace

void HoldForCardChange() {
  memoryLocked = ::mlockall(MCL_CURRENT | MCL_FUTURE) == 0;
  StartInhibitor();
}

void ReleaseAfterCardChange() {
  StopInhibitor();
  if (memoryLocked) ::munlockall();
  memoryLocked = false;
}

void RaisePriorityForPageLoad() {
  savedPolicy = ::sched_getscheduler(0);
  if (savedPolicy < 0 || ::sched_getparam(0, &savedParameters) != 0) return;
  const sched_param realTime{1};
  priorityRaised = ::sched_setscheduler(0, SCHED_FIFO, &realTime) == 0;
}

void LowerPriorityAfterPageLoad() {
  if (priorityRaised) ::sched_setscheduler(0, savedPolicy, &savedParameters);
  priorityRaised = false;
}
