#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "platform/linux/linux_host.h"

namespace {

// Standard input replaced by a pipe that holds `text`; the writing end is
// closed when `endInput` is set, so the input then ends after it.
class PipedInput : public ::testing::Test {
 protected:
  void Feed(const std::string& text, bool endInput = true) {
    ResetLinuxHost();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    savedInput = ::dup(STDIN_FILENO);
    ASSERT_GE(savedInput, 0);
    ASSERT_EQ(::dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
    ::close(fds[0]);
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    writer = fds[1];
    if (endInput) CloseWriter();
  }
  void CloseWriter() {
    if (writer >= 0) ::close(writer);
    writer = -1;
  }
  void TearDown() override {
    CloseWriter();
    if (savedInput >= 0) {
      ::dup2(savedInput, STDIN_FILENO);
      ::close(savedInput);
    }
    ResetLinuxHost();
  }
  std::string Line(std::size_t capacity) {
    std::vector<char> buffer(capacity + 1, '#');
    ReadLine(buffer.data(), capacity);
    EXPECT_EQ(buffer[capacity], '#') << "wrote past the buffer";
    return std::string(buffer.data());
  }
  std::vector<int> Keys(int count) {
    std::vector<int> keys;
    for (int i = 0; i < count; ++i) keys.push_back(ReadKey());
    return keys;
  }

  int savedInput = -1;
  int writer = -1;
};

TEST_F(PipedInput, LinesLoseTheirEndAndTheRestOfALongLine) {
  struct Case {
    const char* input;
    std::size_t capacity;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"YES\n", 80, {"YES", ""}},
      {"YES\r\nno\n", 80, {"YES", "no", ""}},
      {"YES", 80, {"YES", ""}},  // the input ends without a line end
      {"", 80, {""}},
      {"\n\nYES\n", 80, {"", "", "YES"}},
      {"YESSIR\nYES\n", 4, {"YES", "YES"}},
      {"YES\r\n", 4, {"YES"}},  // the CR that is cut off is no part of the line
      {"AB\r\n", 4, {"AB"}},
      {"ABC\rD\n", 80, {"ABC\rD"}},
      {"xyz\n", 1, {"", ""}},
  };
  for (const Case& c : cases) {
    Feed(c.input);
    for (const std::string& expected : c.lines) {
      EXPECT_EQ(Line(c.capacity), expected) << '"' << c.input << "\" capacity " << c.capacity;
    }
    TearDown();
  }
}

TEST_F(PipedInput, LongLinesOfAnySizeAreConsumed) {
  Feed(std::string(5000, 'n') + "\nYES\n");
  EXPECT_EQ(Line(80), std::string(79, 'n'));
  EXPECT_EQ(Line(80), "YES");
}

TEST_F(PipedInput, KeysComeAsThePcGivesThem) {
  Feed("1\x1B[A\x1B[15~x\x1B");
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(Keys(7), (std::vector<int>{'1', 0, 0x48, 0, 0x3F, 'x', 27}));
}

TEST_F(PipedInput, AKeyStaysPendingUntilRead) {
  Feed("7");
  EXPECT_TRUE(KeyAvailable());
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadKey(), '7');
}

TEST_F(PipedInput, NothingTypedIsNoKey) {
  Feed("", false);
  EXPECT_FALSE(KeyAvailable());
  EXPECT_FALSE(KeyAvailable());
  ASSERT_EQ(::write(writer, "2", 1), 1);
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadKey(), '2');
  EXPECT_FALSE(KeyAvailable());
}

TEST_F(PipedInput, EscapeAloneIsToldFromASequenceByTheWait) {
  Feed("\x1B", false);
  // Nothing follows the ESC: it was the key itself.
  EXPECT_EQ(ReadKey(), 27);
}

TEST_F(PipedInput, TheEndOfInputReadsAsEscape) {
  // A dialogue waiting for a key must end rather than wait for ever.
  Feed("");
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_EQ(ReadKey(), 27);
}

TEST_F(PipedInput, KeysAndLinesShareTheInput) {
  Feed("1YES\n2");
  EXPECT_EQ(ReadKey(), '1');
  EXPECT_EQ(Line(80), "YES");
  EXPECT_EQ(ReadKey(), '2');
}

}  // namespace
