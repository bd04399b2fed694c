// The rescue console as the owner meets it, on terminals of a test's own:
// keys taken one by one without echo and the settings given back, text on
// every terminal, the first key deciding, and the speaker's pitch and
// length for each tone, in virtual time.
#include "rescue/rescue_console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr unsigned TimerHz = 1193182;

// Terminals whose keys arrive at given times of a clock that moves only when
// the console waits.
class FakeConsole final : public ConsoleSystem {
 public:
  struct Terminal {
    bool tty = true;            // it has terminal settings
    bool takesSettings = true;  // it accepts new ones
    termios settings{};
    std::string written;
    std::deque<std::pair<std::int64_t, std::string>> keys;  // at what time, what
    int dropped = 0;                                        // input flushes
    int busyWrites = 0;  // writes refused with EAGAIN before one goes through
    bool open = false;
  };

  struct Sounding {
    int fd;
    unsigned long divisor;
    std::int64_t at;
  };

  std::map<std::string, int> paths;  // path -> descriptor
  std::map<int, Terminal> terminals;
  std::vector<Sounding> sounds;
  std::int64_t now = 1000;
  int interruptedPolls = 0;  // polls that fail with EINTR first

  Terminal& Add(const std::string& path) {
    const int fd = 10 + static_cast<int>(paths.size());
    paths[path] = fd;
    Terminal& terminal = terminals[fd];
    terminal.settings.c_lflag = ICANON | ECHO | ISIG;
    terminal.settings.c_iflag = ICRNL | INLCR | IGNCR | IXON;
    terminal.settings.c_cc[VMIN] = 0;
    terminal.settings.c_cc[VTIME] = 5;
    return terminal;
  }

  int Open(const std::string& path) override {
    const auto found = paths.find(path);
    if (found == paths.end()) {
      errno = ENOENT;
      return -1;
    }
    terminals[found->second].open = true;
    return found->second;
  }
  bool GetSettings(int fd, termios& settings) override {
    if (!terminals[fd].tty) return false;
    settings = terminals[fd].settings;
    return true;
  }
  bool SetSettings(int fd, const termios& settings) override {
    if (!terminals[fd].takesSettings) return false;
    terminals[fd].settings = settings;
    return true;
  }
  void DropInput(int fd) override {
    Terminal& terminal = terminals[fd];
    ++terminal.dropped;
    while (!terminal.keys.empty() && terminal.keys.front().first <= now) terminal.keys.pop_front();
  }
  ssize_t Write(int fd, const char* bytes, std::size_t size) override {
    Terminal& terminal = terminals[fd];
    if (terminal.busyWrites > 0) {
      --terminal.busyWrites;
      errno = EAGAIN;
      return -1;
    }
    // A terminal takes at most 8 bytes at a time.
    const std::size_t taken = size < 8 ? size : 8;
    terminal.written.append(bytes, taken);
    return static_cast<ssize_t>(taken);
  }
  ssize_t Read(int fd, char* bytes, std::size_t size) override {
    Terminal& terminal = terminals[fd];
    if (terminal.keys.empty() || terminal.keys.front().first > now) {
      errno = EAGAIN;
      return -1;
    }
    const std::string key = terminal.keys.front().second;
    terminal.keys.pop_front();
    const std::size_t n = key.size() < size ? key.size() : size;
    key.copy(bytes, n);
    return static_cast<ssize_t>(n);
  }
  int Poll(pollfd* fds, std::size_t count, int ms) override {
    if (count == 1 && fds[0].events == POLLOUT) return 1;  // a busy terminal drains
    if (interruptedPolls > 0) {
      --interruptedPolls;
      now += 1;
      errno = EINTR;
      return -1;
    }
    // The first key due within the wait, on any terminal.
    std::int64_t due = now + ms;
    for (std::size_t i = 0; i < count; ++i) {
      const Terminal& terminal = terminals[fds[i].fd];
      if (!terminal.keys.empty() && terminal.keys.front().first < due) {
        due = terminal.keys.front().first;
      }
    }
    now = due > now ? due : now;
    int ready = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const Terminal& terminal = terminals[fds[i].fd];
      fds[i].revents = !terminal.keys.empty() && terminal.keys.front().first <= now ? POLLIN : 0;
      if (fds[i].revents != 0) ++ready;
    }
    return ready;
  }
  void Sound(int fd, unsigned long divisor) override { sounds.push_back({fd, divisor, now}); }
  void Close(int fd) override { terminals[fd].open = false; }
  std::int64_t NowMs() override { return now; }
};

class RescueConsoleTest : public ::testing::Test {
 protected:
  FakeConsole system;
  FakeConsole::Terminal& screen = system.Add("/dev/tty1");
  FakeConsole::Terminal& serial = system.Add("/dev/ttyS0");
  const std::vector<std::string> paths{"/dev/tty1", "/dev/ttyS0", "/dev/absent"};
};

TEST_F(RescueConsoleTest, TakesKeysOneByOneWithoutEchoAndGivesTheSettingsBack) {
  const termios before = screen.settings;
  {
    RescueConsole console(paths, system);
    EXPECT_TRUE(screen.open);
    EXPECT_EQ(screen.settings.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(screen.settings.c_lflag & ISIG, 0u) << "Ctrl-C and Ctrl-Alt-Del keep working";
    EXPECT_EQ(screen.settings.c_iflag & (ICRNL | INLCR | IGNCR), 0u) << "Enter arrives as typed";
    EXPECT_NE(screen.settings.c_iflag & IXON, 0u);
    EXPECT_EQ(screen.settings.c_cc[VMIN], 1);
    EXPECT_EQ(screen.settings.c_cc[VTIME], 0);
    EXPECT_EQ(screen.dropped, 1) << "keys typed before decide nothing";
    EXPECT_EQ(serial.dropped, 1);
  }
  EXPECT_EQ(screen.settings.c_lflag, before.c_lflag);
  EXPECT_EQ(screen.settings.c_iflag, before.c_iflag);
  EXPECT_EQ(screen.settings.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_FALSE(screen.open);
  EXPECT_FALSE(serial.open);
}

// A terminal without settings (or one that refuses them) is written to and
// read from as it is, and nothing is put back on it.
TEST_F(RescueConsoleTest, ATerminalWithoutSettingsIsUsedAsItIs) {
  serial.tty = false;
  screen.takesSettings = false;
  const termios before = screen.settings;
  {
    RescueConsole console(paths, system);
    console.Say("hello");
    screen.takesSettings = true;  // a restore would now be seen
  }
  EXPECT_EQ(serial.written, "hello");
  EXPECT_EQ(serial.dropped, 0);
  EXPECT_EQ(screen.settings.c_lflag, before.c_lflag);
}

TEST_F(RescueConsoleTest, SaysTheWholeTextOnEveryTerminal) {
  screen.busyWrites = 2;  // the screen is busy at first
  RescueConsole console(paths, system);
  const std::string text = "Flashing in 10 s; press any key to cancel.";
  console.Say(text);
  EXPECT_EQ(screen.written, text);
  EXPECT_EQ(serial.written, text);
}

struct KeyCase {
  const char* name;
  bool onSerial;
  std::string key;
  KeyWait wanted;
};

class FirstKey : public RescueConsoleTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(FirstKey, Decides) {
  RescueConsole console(paths, system);
  (GetParam().onSerial ? serial : screen).keys.push_back({system.now + 300, GetParam().key});
  const std::int64_t start = system.now;
  EXPECT_EQ(console.WaitKey(1000), GetParam().wanted);
  EXPECT_EQ(system.now - start, 300) << "the key ends the wait when it comes";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FirstKey,
    ::testing::Values(KeyCase{"EnterAsReturn", false, "\r", KeyWait::Enter},
                      KeyCase{"EnterAsLineFeed", false, "\n", KeyWait::Enter},
                      KeyCase{"EnterOnTheSerialPort", true, "\r", KeyWait::Enter},
                      KeyCase{"ALetter", false, "x", KeyWait::OtherKey},
                      KeyCase{"AnArrowKey", true, "\x1b[A", KeyWait::OtherKey},
                      KeyCase{"EnterAfterALetter", false, "x\r", KeyWait::OtherKey}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(RescueConsoleTest, WaitsItsWholeTimeWithoutAKey) {
  RescueConsole console(paths, system);
  screen.keys.push_back({system.now + 1500, "\r"});  // after the wait
  const std::int64_t start = system.now;
  EXPECT_EQ(console.WaitKey(1000), KeyWait::Timeout);
  EXPECT_EQ(system.now - start, 1000);
}

TEST_F(RescueConsoleTest, ASignalDuringTheWaitDoesNotEndIt) {
  RescueConsole console(paths, system);
  system.interruptedPolls = 2;
  screen.keys.push_back({system.now + 500, "\r"});
  EXPECT_EQ(console.WaitKey(1000), KeyWait::Enter);
}

TEST_F(RescueConsoleTest, AKeyTypedBeforeTheConsoleOpensDecidesNothing) {
  screen.keys.push_back({system.now, "\r"});
  RescueConsole console(paths, system);
  EXPECT_EQ(console.WaitKey(200), KeyWait::Timeout);
}

// Each tone is the speaker at the timer's divisor for its pitch, for its
// length, then silence; a pause is silence; through the first terminal.
TEST_F(RescueConsoleTest, PlaysEachToneAtItsPitchForItsLength) {
  const std::int64_t start = system.now;
  {
    RescueConsole console(paths, system);
    EXPECT_EQ(console.Play({{1000, 100}, {0, 900}, {440, 600}}), KeyWait::Timeout);
  }
  const int fd = system.paths["/dev/tty1"];
  const std::vector<std::pair<unsigned long, std::int64_t>> wanted{
      {TimerHz / 1000, 0},   {0, 100},  {0, 100}, {0, 1000},
      {TimerHz / 440, 1000}, {0, 1600}, {0, 1600}};
  ASSERT_EQ(system.sounds.size(), wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    EXPECT_EQ(system.sounds[i].fd, fd) << i;
    EXPECT_EQ(system.sounds[i].divisor, wanted[i].first) << i;
    EXPECT_EQ(system.sounds[i].at - start, wanted[i].second) << i;
  }
}

TEST_F(RescueConsoleTest, AKeyEndsTheTonesAtOnceAndSilencesTheSpeaker) {
  RescueConsole console(paths, system);
  serial.keys.push_back({system.now + 250, "q"});
  EXPECT_EQ(console.Play({{523, 200}, {659, 200}, {784, 200}}), KeyWait::OtherKey);
  ASSERT_FALSE(system.sounds.empty());
  EXPECT_EQ(system.sounds.back().divisor, 0u);
  std::size_t sounded = 0;
  for (const FakeConsole::Sounding& sound : system.sounds) sounded += sound.divisor != 0;
  EXPECT_EQ(sounded, 2u) << "the third tone is never played";
}

TEST(RescueConsoleWithoutTerminals, NeitherSoundsNorWaitsForAKey) {
  FakeConsole system;
  RescueConsole console({"/dev/absent"}, system);
  console.Say("nobody reads this");
  EXPECT_EQ(console.Play({{1000, 100}}), KeyWait::Timeout);
  EXPECT_TRUE(system.sounds.empty());
}

}  // namespace
