#include <gtest/gtest.h>

#include <chrono>

#include "eeprom/refresh_wait.h"
#include "host/host.h"
#include "platform/linux/refresh_clock.h"

namespace {

TEST(RefreshToggle, FlipsEvery15085Nanoseconds) {
  const struct {
    std::int64_t ns;
    std::uint8_t bit;
  } cases[] = {{0, 0x00},
               {15084, 0x00},
               {15085, 0x10},
               {30169, 0x10},
               {30170, 0x00},
               {45255, 0x10},
               {15085 * 1000, 0x00},
               {15085 * 1001, 0x10},
               {15085LL * 66666 * 1000 + 15085, 0x10}};
  for (const auto& c : cases) EXPECT_EQ(RefreshToggleBit(c.ns), c.bit) << c.ns;
}

TEST(RefreshToggle, OnlyPort61hAnswers) {
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ReadPort(0x61) & ~0x10, 0);
  EXPECT_EQ(ReadPort(0x60), 0xFF);
  EXPECT_EQ(ReadPort(0x80), 0xFF);
}

// Counts changes of the bit while reading the port for `reads` reads.
int TogglesOver(int reads) {
  int toggles = 0;
  std::uint8_t last = ReadPort(0x61);
  for (int i = 0; i < reads; ++i) {
    const std::uint8_t now = ReadPort(0x61);
    if (now != last) ++toggles;
    last = now;
  }
  return toggles;
}

TEST(RefreshToggle, ThePortChangesWithTimeAndReadsTakeAsLongAsOnAPc) {
  // A port read lasts at least a microsecond, so 3,000 reads span at least
  // 3 ms: about 200 periods, of which a busy machine may hide some.
  const auto start = std::chrono::steady_clock::now();
  const int toggles = TogglesOver(3000);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::microseconds(3000));
  EXPECT_GT(toggles, 20);
  const auto periods =
      std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / RefreshPeriodNs;
  EXPECT_LE(toggles, periods + 1);
}

TEST(Delay, LastsAtLeastItsLength) {
  for (std::uint32_t ms : {0u, 1u, 25u, 1001u}) {
    const auto start = std::chrono::steady_clock::now();
    DelayMs(ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms)) << ms;
  }
}

}  // namespace

namespace {

TEST(RefreshWaits, KeepTheirLengthsOnThisHost) {
  // A wait of n toggles lasts between n and n + 1 periods of 15.085 us.
  for (std::uint32_t count : {1u, 13u, 666u, 13333u}) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitRefreshToggles(count));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::nanoseconds(count * RefreshPeriodNs)) << count;
  }
}

}  // namespace
