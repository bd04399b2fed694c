// The restart of -h: announced, counted down, cancelled by Ctrl-C, and then
// asked of the system. The system's own restart is the tests' stand-in,
// which only counts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "host/console_output.h"
#include "host/host.h"
#include "platform/linux/linux_host.h"
#include "restart_recorder.h"

namespace {

constexpr const char* Announcement =
    "Restarting the PC in 10 seconds, as -h asks (tx_prom --help lists the options); press any key "
    "to cancel.\n";

TEST(Restart, CountsDownThenAsksTheSystem) {
  SetRestartCountdownSecond(1);
  RestartRequests = 0;
  std::string said;
  CaptureConsoleOutput(&said);
  RebootMachine();  // standard input is no terminal here: no key cancels
  CaptureConsoleOutput(nullptr);
  EXPECT_EQ(said, std::string(Announcement) + "10 9 8 7 6 5 4 3 2 1 \n");
  EXPECT_EQ(RestartRequests, 1);
}

TEST(Restart, CtrlCCancelsIt) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RestartRequests = 0;
    InstallInterruptHandlers();
    SetRestartCountdownSecond(200);
    std::string said;
    CaptureConsoleOutput(&said);
    RebootMachine();
    CaptureConsoleOutput(nullptr);
    const bool cancelled = said.rfind("Restart cancelled.\n") == said.size() - 19;
    std::_Exit(cancelled && RestartRequests == 0 ? 0 : 1);
  }
  ::usleep(300'000);
  ::kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal instead";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
