// Finding the virtual console of a session that sudo has put behind a
// pseudo-terminal, from the /proc/PID/stat lines of the process's ancestors.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/linux/lockdown_mode.h"
#include "platform/linux/pci_sysfs.h"
#include "platform/linux/session_console.h"

namespace {

// tty_nr as the kernel writes it: major in bits 15..8, minor below.
constexpr unsigned Tty(unsigned major, unsigned minor) { return (major << 8) | minor; }

std::string StatLine(int pid, const std::string& command, int parent, unsigned tty) {
  return std::to_string(pid) + " (" + command + ") S " + std::to_string(parent) + " " +
         std::to_string(pid) + " " + std::to_string(pid) + " " + std::to_string(tty) +
         " -1 4194560 120 0 0 0";
}

TEST(ProcStat, GivesTheParentAndTheTerminalWhateverTheCommandHolds) {
  int parent = 0;
  unsigned terminal = 0;
  ASSERT_TRUE(ParseProcStat(StatLine(40, "a (b) c", 39, Tty(136, 2)), parent, terminal));
  EXPECT_EQ(parent, 39);
  EXPECT_EQ(terminal, Tty(136, 2));
  EXPECT_FALSE(ParseProcStat("", parent, terminal));
  EXPECT_FALSE(ParseProcStat("40 (cut short) S 39", parent, terminal));
  EXPECT_FALSE(ParseProcStat("40 (no terminal) S 39 40 40", parent, terminal));
  EXPECT_FALSE(ParseProcStat("40 (x) S -1 40 40 0", parent, terminal));
  EXPECT_FALSE(ParseProcStat("40 (x) S 39 40 40 -5", parent, terminal));
}

TEST(ProcStat, NamesAVirtualConsoleOnlyForTty1To63) {
  EXPECT_EQ(VirtualConsoleNumber(Tty(4, 1)), 1u);
  EXPECT_EQ(VirtualConsoleNumber(Tty(4, 63)), 63u);
  EXPECT_EQ(VirtualConsoleNumber(Tty(4, 0)), 0u);    // /dev/tty0, the foreground one
  EXPECT_EQ(VirtualConsoleNumber(Tty(4, 64)), 0u);   // a serial port
  EXPECT_EQ(VirtualConsoleNumber(Tty(136, 1)), 0u);  // a pseudo-terminal
  EXPECT_EQ(VirtualConsoleNumber(0), 0u);            // none
}

struct AncestorCase {
  const char* name;
  std::map<int, std::string> stats;
  unsigned console;
};

const AncestorCase AncestorCases[] = {
    // tx_prom on sudo's pseudo-terminal, sudo and the login shell on tty2.
    {"UnderSudo",
     {{300, StatLine(300, "tx_prom", 299, Tty(136, 3))},
      {299, StatLine(299, "sudo", 200, Tty(4, 2))},
      {200, StatLine(200, "bash", 1, Tty(4, 2))}},
     2},
    // The nearest one counts.
    {"NearestFirst",
     {{300, StatLine(300, "tx_prom", 299, Tty(136, 3))},
      {299, StatLine(299, "sudo", 200, Tty(136, 4))},
      {200, StatLine(200, "bash", 1, Tty(4, 5))}},
     5},
    // Its own terminal is not an ancestor's.
    {"NotItself", {{300, StatLine(300, "tx_prom", 1, Tty(4, 1))}}, 0},
    {"OverSsh",
     {{300, StatLine(300, "tx_prom", 299, Tty(136, 3))}, {299, StatLine(299, "sshd", 1, 0)}},
     0},
    {"AnAncestorGone", {{300, StatLine(300, "tx_prom", 299, Tty(136, 3))}}, 0},
    // A chain that loops back ends.
    {"Loop", {{300, StatLine(300, "tx_prom", 299, 0)}, {299, StatLine(299, "x", 300, 0)}}, 0},
};

class Ancestors : public ::testing::TestWithParam<AncestorCase> {};

TEST_P(Ancestors, GiveTheSessionsVirtualConsole) {
  const AncestorCase& c = GetParam();
  const auto statOf = [&c](int pid) {
    const auto found = c.stats.find(pid);
    return found == c.stats.end() ? std::string() : found->second;
  };
  EXPECT_EQ(AncestorVirtualConsole(300, statOf), c.console);
}

INSTANTIATE_TEST_SUITE_P(Table, Ancestors, ::testing::ValuesIn(AncestorCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A shell started as init=/bin/bash has /dev/console as its streams: the
// virtual console behind it, from what the kernel lists.
struct DevConsoleCase {
  const char* name;
  const char* consoleActive;
  const char* tty0Active;
  unsigned console;
};

const DevConsoleCase DevConsoleCases[] = {
    {"AVirtualConsole", "tty1\n", "", 1},
    {"TheLastEntryIsTheConsole", "ttyS0 tty3\n", "", 3},
    {"TheForegroundConsole", "tty0\n", "tty2\n", 2},
    {"SerialLast", "tty0 ttyS0\n", "tty1\n", 0},
    {"PastTheLastVirtualConsole", "tty64\n", "", 0},
    {"ForegroundUnknown", "tty0\n", "", 0},
    {"NotANumber", "ttyX\n", "", 0},
    {"Nothing", "", "", 0},
};

class DevConsole : public ::testing::TestWithParam<DevConsoleCase> {};

TEST_P(DevConsole, StandsForTheVirtualConsoleTheKernelNames) {
  const DevConsoleCase& c = GetParam();
  EXPECT_EQ(ConsoleBehindDevConsole(c.consoleActive, c.tty0Active), c.console);
}

INSTANTIATE_TEST_SUITE_P(Table, DevConsole, ::testing::ValuesIn(DevConsoleCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(LockdownFile, GivesTheBracketedMode) {
  EXPECT_EQ(ParseLockdownMode("[none] integrity confidentiality\n"), "none");
  EXPECT_EQ(ParseLockdownMode("none [integrity] confidentiality\n"), "integrity");
  EXPECT_EQ(ParseLockdownMode("none integrity confidentiality\n"), "");
  EXPECT_EQ(ParseLockdownMode("[none"), "");
  EXPECT_EQ(ParseLockdownMode(""), "");
}

}  // namespace
