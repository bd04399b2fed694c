/*
 * Checks the conversions between the lock bits 0x10, 0x20 and 0x40 of the keyboard flags and the
 * console's LED bits, then the LED request chosen against a starting byte. Both are tables walked
 * row by row. The last test round-trips the flags byte through the host without a console, and
 * needs ResetLinuxHost first to drop state left from earlier.
 */
#include <gtest/gtest.h>
#include <linux/kd.h>

#include "host/host.h"
#include "platform/linux/console_leds.h"
#include "platform/linux/linux_host.h"

namespace {

TEST(LockLeds, FlagBitsLightTheirOwnLed) {
  const struct {
    std::uint8_t flags;
    unsigned leds;
  } cases[] = {{0x00, 0},
               {0x10, LED_SCR},
               {0x20, LED_NUM},
               {0x40, LED_CAP},
               {0x70, LED_SCR | LED_NUM | LED_CAP},
               {0x8F, 0},  // Insert and the held keys light nothing
               {0xAF, LED_NUM}};
  for (const auto& c : cases) {
    EXPECT_EQ(LedBitsForFlags(c.flags), c.leds) << std::hex << int{c.flags};
    // Only the lock bits survive the way back: 0xAF comes back as 0x20.
    EXPECT_EQ(FlagsForLedBits(c.leds), c.flags & 0x70) << std::hex << int{c.flags};
  }
}

TEST(LockLeds, TheStartingByteHandsTheLedsBack) {
  const struct {
    std::uint8_t flags, start;
    unsigned request;
  } cases[] = {
      {0x20, 0x20, LedsFollowKeyboard},
      {0xA0, 0x20, LedsFollowKeyboard},  // bits outside the locks do not count
      {0x40, 0x20, LED_CAP},
      {0x10, 0x20, LED_SCR},
      {0x20, 0x60, LED_NUM},  // lighting Num alone while Caps was on too
      {0x00, 0x00, LedsFollowKeyboard},
      {0x00, 0x40, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LedRequestForFlags(c.flags, c.start), c.request)
        << std::hex << int{c.flags} << " from " << int{c.start};
  }
}

TEST(KeyboardFlags, WithoutAConsoleTheByteLivesInMemory) {
  ResetLinuxHost();
  EXPECT_EQ(ReadKeyboardFlags(), 0x20);
  for (std::uint8_t flags : {std::uint8_t{0x40}, std::uint8_t{0x10}, std::uint8_t{0xFF},
                             std::uint8_t{0x00}, std::uint8_t{0x20}}) {
    WriteKeyboardFlags(flags);
    EXPECT_EQ(ReadKeyboardFlags(), flags);
  }
  // Differs from the default, so a byte left over would show after the reset.
  WriteKeyboardFlags(0x70);
  ResetLinuxHost();
  EXPECT_EQ(ReadKeyboardFlags(), 0x20) << "a new run starts from the default again";
  // Without a console the speaker is silent and these return.
  SpeakerOn(4000);
  SpeakerOff();
}

}  // namespace
