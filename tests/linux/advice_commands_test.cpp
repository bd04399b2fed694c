// How the program's advice spells tx_prom: as the user can type it again at
// the prompt they started it from.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/host.h"

namespace {

// A folder with an executable tx_prom in it, the PATH and SUDO_USER of the
// case, both put back afterwards.
class AdviceCommand : public ::testing::Test {
 protected:
  AdviceCommand() {
    // The process ID keeps test programs that run at the same time out of each other's folder.
    folder =
        std::filesystem::temp_directory_path() / ("txprom-advice-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "bin");
    // The temporary stream is closed at the end of this statement, so the file is there before
    // chmod runs.
    std::ofstream(folder / "bin/tx_prom") << "#!/bin/sh\n";
    ::chmod((folder / "bin/tx_prom").c_str(), 0755);
    // Copied at once, because a later setenv may invalidate the pointer getenv returned.
    if (const char* path = ::getenv("PATH")) savedPath = path;
    if (const char* user = ::getenv("SUDO_USER")) savedUser = user;
    ::unsetenv("SUDO_USER");
  }
  ~AdviceCommand() override {
    ::setenv("PATH", savedPath.c_str(), 1);
    // An empty savedUser stands for a variable that was not set, so it is removed again. The
    // environment belongs to the process, and later tests would see what is left in it.
    if (savedUser.empty()) {
      ::unsetenv("SUDO_USER");
    } else {
      ::setenv("SUDO_USER", savedUser.c_str(), 1);
    }
    std::filesystem::remove_all(folder);
  }
  std::string Program() const { return (folder / "bin/tx_prom").string(); }

  std::filesystem::path folder;
  std::string savedPath;
  std::string savedUser;
};

TEST_F(AdviceCommand, IsTheNameAloneWhenPathFindsIt) {
  ::setenv("PATH", (folder.string() + "/bin:/usr/bin").c_str(), 1);
  EXPECT_EQ(CommandForAdvice("tx_prom"), "tx_prom");
  // The full path shortens to the bare name because PATH leads to that same file.
  EXPECT_EQ(CommandForAdvice(Program().c_str()), "tx_prom");
}

TEST_F(AdviceCommand, IsThePathItWasStartedByWhenPathDoesNotFindIt) {
  ::setenv("PATH", "/usr/bin:/bin", 1);
  EXPECT_EQ(CommandForAdvice("./tx_prom"), "./tx_prom");
  EXPECT_EQ(CommandForAdvice(Program().c_str()), Program());
}

TEST_F(AdviceCommand, IsForARootShellUnderDoasOrPkexec) {
  ::setenv("PATH", "/usr/bin:/bin", 1);
  // The fixture does not save these two variables, so each is unset again before the next check;
  // otherwise it would carry over into later ones.
  for (const char* variable : {"DOAS_USER", "PKEXEC_UID"}) {
    ::setenv(variable, "1000", 1);
    EXPECT_EQ(CommandForAdvice("./tx_prom"), "as root: ./tx_prom") << variable;
    ::unsetenv(variable);
  }
  ::setenv("SUDO_USER", "alice", 1);
  ::setenv("DOAS_USER", "alice", 1);
  EXPECT_EQ(CommandForAdvice("./tx_prom"), "sudo ./tx_prom") << "sudo's own variable comes first";
  ::unsetenv("DOAS_USER");
}

TEST_F(AdviceCommand, BeginsWithSudoUnderSudo) {
  ::setenv("PATH", "/usr/bin:/bin", 1);
  ::setenv("SUDO_USER", "alice", 1);
  EXPECT_EQ(CommandForAdvice("./tx_prom"), "sudo ./tx_prom");
  // The space would split the path into two words, so the path is quoted, and sudo stays outside
  // the quotes.
  EXPECT_EQ(CommandForAdvice("./my tools/tx_prom"), "sudo './my tools/tx_prom'");
}

}  // namespace
