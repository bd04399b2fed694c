/*
 * Measures one child process from fork to wait. The argument vector is built before the fork, so
 * the child has only to redirect its streams and exec, while the parent reads standard error to
 * its end and then collects status and memory use with wait4. A failed pipe, fork or wait, or an
 * end by signal, returns with ran still false and the reason in failure.
 */
#include "perf/child_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// In the child: only async-signal-safe calls until exec.
[[noreturn]] void ExecChild(const std::vector<char*>& argv, int errorPipe) {
  int null = open("/dev/null", O_RDWR);
  if (null < 0) _exit(126);
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  dup2(errorPipe, STDERR_FILENO);
  close(null);
  close(errorPipe);
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

ChildRun RunChild(const std::vector<std::string>& arguments) {
  ChildRun run;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    run.failure = std::string("pipe: ") + std::strerror(errno);
    return run;
  }
  const double start = MonotonicSeconds();
  pid_t child = fork();
  if (child < 0) {
    run.failure = std::string("fork: ") + std::strerror(errno);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return run;
  }
  if (child == 0) {
    close(pipeEnds[0]);
    ExecChild(argv, pipeEnds[1]);
  }
  // The parent's copy of the write end must go, or the read below would never see end of file.
  // Reading comes before the wait because a child that fills the pipe blocks until someone empties
  // it.
  close(pipeEnds[1]);
  char block[4096];
  for (;;) {
    ssize_t got = read(pipeEnds[0], block, sizeof block);
    if (got > 0) {
      run.standardError.append(block, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeEnds[0]);

  int status = 0;
  rusage usage{};
  pid_t waited;
  do {
    waited = wait4(child, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  run.wallSeconds = MonotonicSeconds() - start;
  if (waited != child) {
    run.failure = std::string("wait4: ") + std::strerror(errno);
    return run;
  }
  if (!WIFEXITED(status)) {
    run.failure = "ended by signal " + std::to_string(WTERMSIG(status));
    return run;
  }
  run.ran = true;
  run.exitStatus = WEXITSTATUS(status);
  run.peakRssKb = usage.ru_maxrss;
  // ExecChild reports a failed exec as 127, so ran is true here as well; a program that itself
  // exits with 127 looks the same.
  if (run.exitStatus == 127) run.failure = "could not be started (exec failed)";
  return run;
}
