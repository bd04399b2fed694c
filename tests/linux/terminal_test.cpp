// The terminal is out of line mode only while keys are read: a line, an exit
// and a signal each hand it back as the user had it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "host/console_output.h"
#include "host/host.h"
#include "platform/linux/linux_host.h"
#include "restart_recorder.h"

namespace {

constexpr tcflag_t LineMode = ICANON | ECHO;

// A pseudo-terminal that a child process makes its controlling terminal
// and standard input, the way a shell starts the program.
class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    name = ::ptsname(master);
    observer = ::open(name.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(observer, 0);
    ASSERT_EQ(LocalFlags() & LineMode, LineMode);
  }
  void TearDown() override {
    if (observer >= 0) ::close(observer);
    if (master >= 0) ::close(master);
  }

  tcflag_t LocalFlags() const {
    struct termios modes;
    if (::tcgetattr(observer, &modes) != 0) return 0;
    return modes.c_lflag;
  }

  // In the child: a session of its own with the terminal as its input.
  static void TakeTerminal(const std::string& path) {
    if (::setsid() < 0) std::_Exit(90);
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0) std::_Exit(91);
    if (::dup2(fd, STDIN_FILENO) < 0) std::_Exit(92);
    InstallInterruptHandlers();
  }

  static bool InLineMode() {
    struct termios modes;
    return ::tcgetattr(STDIN_FILENO, &modes) == 0 && (modes.c_lflag & LineMode) == LineMode;
  }

  int master = -1;
  int observer = -1;
  std::string name;
};

TEST_F(Terminal, ASignalHandsItBack) {
  EXPECT_EXIT(
      {
        TakeTerminal(name);
        KeyAvailable();
        if (InLineMode()) std::_Exit(1);
        std::raise(SIGINT);
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(130), "");
  EXPECT_EQ(LocalFlags() & LineMode, LineMode);
}

TEST_F(Terminal, AnExitHandsItBack) {
  EXPECT_EXIT(
      {
        TakeTerminal(name);
        KeyAvailable();
        if (InLineMode()) std::_Exit(1);
        std::exit(6);
      },
      ::testing::ExitedWithCode(6), "");
  EXPECT_EQ(LocalFlags() & LineMode, LineMode);
}

TEST_F(Terminal, ALineIsReadInLineModeAndKeysWithoutIt) {
  // Typed ahead: the key of the adapter choice, then the confirmation.
  ASSERT_EQ(::write(master, "1YES\n", 5), 5);
  EXPECT_EXIT(
      {
        TakeTerminal(name);
        if (ReadKey() != '1') std::_Exit(1);
        if (InLineMode()) std::_Exit(2);
        char line[80];
        ReadLine(line, sizeof line);
        if (std::string(line) != "YES") std::_Exit(3);
        if (!InLineMode()) std::_Exit(4);
        std::_Exit(5);
      },
      ::testing::ExitedWithCode(5), "");
  EXPECT_EQ(LocalFlags() & LineMode, LineMode);
}

// Ctrl-Z at a key prompt, as a job-control shell runs it: the terminal goes
// back to line mode while the run is stopped and to key mode when it goes
// on, each time, the second stop too.
TEST_F(Terminal, EachStopHandsItBackAndEachContinueTakesItAgain) {
  EXPECT_EXIT(
      {
        if (::setsid() < 0) std::_Exit(90);
        const int terminal = ::open(name.c_str(), O_RDWR);
        if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) std::_Exit(91);
        const pid_t run = ::fork();
        if (run == 0) {
          // The run: a job of its own in the foreground, as a shell starts it.
          ::setpgid(0, 0);
          while (::tcgetpgrp(terminal) != ::getpgrp()) ::usleep(1000);
          if (::dup2(terminal, STDIN_FILENO) < 0) std::_Exit(92);
          InstallInterruptHandlers();
          KeyAvailable();
          for (int stop = 0; stop < 2; ++stop) {
            if (InLineMode()) std::_Exit(10 + stop);
            std::raise(SIGTSTP);  // stops here until the shell continues it
            if (InLineMode()) std::_Exit(20 + stop);
          }
          std::_Exit(0);
        }
        // The shell.
        ::setpgid(run, run);
        std::signal(SIGTTOU, SIG_IGN);
        if (::tcsetpgrp(terminal, run) != 0) std::_Exit(93);
        for (int stop = 0; stop < 2; ++stop) {
          int status = 0;
          if (::waitpid(run, &status, WUNTRACED) != run || !WIFSTOPPED(status)) std::_Exit(30);
          struct termios modes;
          if (::tcgetattr(terminal, &modes) != 0 || (modes.c_lflag & LineMode) != LineMode) {
            std::_Exit(40 + stop);  // still out of line mode while stopped
          }
          ::kill(run, SIGCONT);
        }
        int status = 0;
        if (::waitpid(run, &status, 0) != run || !WIFEXITED(status)) std::_Exit(50);
        std::_Exit(WEXITSTATUS(status) == 0 ? 7 : 60 + WEXITSTATUS(status));
      },
      ::testing::ExitedWithCode(7), "");
}

// When the image comes through standard input, the reply comes from the
// terminal itself: the whole line, without its line end.
TEST_F(Terminal, TheReplyCanComeFromTheTerminalWhenStandardInputIsTaken) {
  ASSERT_EQ(::write(master, "YES\n", 4), 4);
  EXPECT_EXIT(
      {
        TakeTerminal(name);
        const int image = ::open("/dev/null", O_RDONLY);
        if (image < 0 || ::dup2(image, STDIN_FILENO) < 0) std::_Exit(1);
        char line[80];
        const std::size_t length = ReadTerminalLine(line, sizeof line);
        if (length != 3 || std::string(line) != "YES") std::_Exit(2);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST_F(Terminal, ABackgroundRunLeavesItAlone) {
  EXPECT_EXIT(
      {
        TakeTerminal(name);
        // Another process group is in the foreground now.
        const pid_t child = ::fork();
        if (child == 0) {
          ::setpgid(0, 0);
          KeyAvailable();
          std::_Exit(InLineMode() ? 7 : 8);
        }
        // Touching the terminal from the background would stop it.
        int status = 0;
        ::waitpid(child, &status, WUNTRACED);
        if (WIFSTOPPED(status)) ::kill(child, SIGKILL);
        std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 9);
      },
      ::testing::ExitedWithCode(7), "");
}

// The restart's countdown: a key on the terminal cancels it, and the
// terminal is handed back.
TEST_F(Terminal, AKeyCancelsTheRestart) {
  ASSERT_EQ(::write(master, "x", 1), 1);
  EXPECT_EXIT(
      {
        TakeTerminal(name);
        RestartRequests = 0;
        SetRestartCountdownSecond(2000);
        std::string said;
        CaptureConsoleOutput(&said);
        RebootMachine();
        CaptureConsoleOutput(nullptr);
        std::_Exit(
            said.find("Restart cancelled.\n") != std::string::npos && RestartRequests == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(LocalFlags() & LineMode, LineMode);
}

}  // namespace
