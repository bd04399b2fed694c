/*
 * Checks 32-bit register access, switching of the PROM pins and reads through the PROM window
 * against a simulated card. The fixture's OpenCard adds a card with a known ROM image, opens it
 * through OpenAdapter, then clears the output and marks the counters, so later checks see only
 * what the calls under test do. Tests go through run.aperture, the PromPins guard or
 * ReadPromWindow, and compare the result with the card's own state, the access counts and the
 * printed text. Faults are set after OpenCard, so the open itself runs without them.
 */
#include "adapter/aperture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "adapter/adapter_fixture.h"
#include "adapter/detection.h"
#include "eeprom/part_table.h"
#include "eeprom/prom_read.h"
#include "platform/sim/image_builder.h"
#include "support/expected_output.h"

namespace adapter_test {
namespace {

// Each byte is the simulator's filler value for its own offset, so a byte copied from the wrong
// address can be told apart by comparing it with FillerByte of the expected offset.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = sim::FillerByte(static_cast<std::uint32_t>(i));
  return bytes;
}

const EepromPart& SupportedRow() { return PartRow("39SF010"); }

class RegisterSpace : public AdapterBench {
 protected:
  sim::Adapter& OpenCard(const std::vector<std::uint8_t>& rom = Pattern(0x1000)) {
    sim::AdapterSpec fields;
    fields.rom = rom;
    AddAdapter(fields);
    std::uint16_t subsystemId = 0;
    EXPECT_TRUE(OpenAdapter(run.aperture, DefaultLocation, GeForce2MxRow, true, subsystemId));
    // Opening a card reads and writes configuration space and may print. Clearing the output and
    // marking the counters here keeps that work out of the checks that follow.
    output.clear();
    Mark();
    return machine.adapters.back();
  }
};

TEST_F(RegisterSpace, IsUnsetUntilTheAdapterIsOpened) {
  EXPECT_EQ(run.aperture.RegisterAperture, 0u);
  OpenCard();
  EXPECT_NE(run.aperture.RegisterAperture, 0u);
}

TEST_F(RegisterSpace, RegistersAreWholeWords) {
  sim::Adapter& card = OpenCard();
  run.aperture.WriteRegister(NV_PMC_ENABLE, 0x12345678);
  EXPECT_EQ(card.pmcEnable, 0x12345678u);
  EXPECT_EQ(run.aperture.ReadRegister(NV_PMC_ENABLE), 0x12345678u);
  // The counters run on from the open, so the marked values are subtracted. One 32-bit write must
  // count as one access, not as two words or four bytes.
  EXPECT_EQ(machine.counters.registerWrites - marked.registerWrites, 1u);
  EXPECT_EQ(machine.counters.registerReads - marked.registerReads, 1u);
}

TEST_F(RegisterSpace, WindowBytesAreEepromAddressesWhileThePinsAreOn) {
  sim::Adapter& card = OpenCard();
  ASSERT_TRUE(run.aperture.EnablePromPins());
  EXPECT_TRUE(sim::PromPinsEnabled(card));
  EXPECT_EQ(run.aperture.ReadPromByte(0), sim::FillerByte(0));
  EXPECT_EQ(run.aperture.ReadPromByte(0x7FF), sim::FillerByte(0x7FF));
  ASSERT_TRUE(run.aperture.DisablePromPins());
  EXPECT_FALSE(sim::PromPinsEnabled(card));
  EXPECT_EQ(run.aperture.ReadPromByte(0), 0xFF);  // the window no longer decodes the part
  EXPECT_EQ(output, "");
}

// Each call writes the register; nothing is counted or nested.
TEST_F(RegisterSpace, PinCallsDoNotNest) {
  sim::Adapter& card = OpenCard();
  ASSERT_TRUE(run.aperture.EnablePromPins());
  ASSERT_TRUE(run.aperture.EnablePromPins());
  ASSERT_TRUE(run.aperture.DisablePromPins());
  // One switch-off has undone two switch-ons. The second switch-off below still succeeds and still
  // writes, which makes four writes in all.
  EXPECT_FALSE(sim::PromPinsEnabled(card));
  ASSERT_TRUE(run.aperture.DisablePromPins());
  EXPECT_EQ(RegisterWrites(), 4u);
}

TEST_F(RegisterSpace, PinsThatStayOffAreReported) {
  sim::Adapter& card = OpenCard();
  // The switch-on is judged by the state the pins end up in, so the call must return false and
  // print its message when the fault keeps them off.
  machine.faults.pinsStuckOff = true;
  EXPECT_FALSE(run.aperture.EnablePromPins());
  EXPECT_EQ(output, expected::PinsNotEnabled);
  EXPECT_FALSE(sim::PromPinsEnabled(card));
}

TEST_F(RegisterSpace, PinsThatStayOnAreReported) {
  sim::Adapter& card = OpenCard();
  machine.faults.pinsStuckOn = true;
  // With this fault the switch-on still works, so only the switch-off can be the call that fails.
  ASSERT_TRUE(run.aperture.EnablePromPins());
  EXPECT_FALSE(run.aperture.DisablePromPins());
  EXPECT_EQ(output, "Error: Could not disable the PROM pins.\n");
  EXPECT_TRUE(sim::PromPinsEnabled(card));
}

// ---------------------------------------------------------------------------
// The scoped guard: the pins on for its scope, off on every way out of it

struct GuardCase {
  const char* name;
  bool stuckOff;        // the switch-on fails
  bool switchOffEarly;  // SwitchOff before the scope ends
  bool on;
  std::uint64_t registerWrites;  // switch-on, then a switch-off unless it failed
};

class PinsGuard : public RegisterSpace, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(PinsGuard, SwitchesOffOnceAndOnlyWhatWasSwitchedOn) {
  const GuardCase& c = GetParam();
  sim::Adapter& card = OpenCard();
  machine.faults.pinsStuckOff = c.stuckOff;
  {
    // The inner block exists to run the guard's destructor before the final checks. The guard has
    // to remember whether it switched the pins on and whether SwitchOff has already run.
    PromPins pins(run.aperture);
    EXPECT_EQ(pins.On(), c.on);
    EXPECT_EQ(sim::PromPinsEnabled(card), c.on);
    if (c.switchOffEarly) {
      EXPECT_TRUE(pins.SwitchOff());
    }
  }
  EXPECT_FALSE(sim::PromPinsEnabled(card));
  // OffWhenAsked expects 2 writes, on and off, so the destructor must not write again after
  // SwitchOff. NeverOn expects 1, the failed switch-on, because there is nothing to undo.
  EXPECT_EQ(RegisterWrites(), c.registerWrites);
}

INSTANTIATE_TEST_SUITE_P(Scopes, PinsGuard,
                         ::testing::Values(GuardCase{"OffAtTheEnd", false, false, true, 2},
                                           GuardCase{"OffWhenAsked", false, true, true, 2},
                                           GuardCase{"NeverOn", true, false, false, 1}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------
// ReadPromWindow

struct WindowReadCase {
  const char* name;
  int row;
  std::int32_t offset;
  // The length is what the caller asks for and the count is what ReadPromWindow returns. They
  // differ for the unknown part, where 0x800 bytes are asked for and 0 are read.
  std::int32_t length;
  std::int32_t count;
  std::uint64_t registerWrites;  // each pin switch is one
};

const std::vector<WindowReadCase> WindowReadCases = {
    {"Supported", PartIndex("39SF010"), 0, 0x800, 0x800, 2},
    {"FromAnOffset", PartIndex("39SF010"), 0x123, 0x40, 0x40, 2},
    {"Overridden", OverriddenPartRow, 0, 0x200, 0x200, 2},
    {"LengthZeroStillSwitchesThePins", PartIndex("39SF010"), 0, 0, 0, 2},
    // No part identified: neither the register nor the window is touched.
    {"UnknownPart", UnknownPartRow, 0, 0x800, 0, 0},
};

class WindowRead : public RegisterSpace, public ::testing::WithParamInterface<WindowReadCase> {};

TEST_P(WindowRead, CopiesTheAskedBytes) {
  const WindowReadCase& c = GetParam();
  const std::vector<std::uint8_t> rom = Pattern(0x1000);
  sim::Adapter& card = OpenCard(rom);
  // The buffer is larger than the longest read, 0x800 bytes, so the byte just past the copied ones
  // can be checked in every case. With a count of 0 that byte is buffer[0], which shows that the
  // start was left alone.
  std::vector<std::uint8_t> buffer(0x1000, 0xA5);

  EXPECT_EQ(ReadPromWindow(run.aperture, EepromPartTable[c.row], buffer.data(), c.offset, c.length),
            c.count);
  EXPECT_EQ(RegisterWrites(), c.registerWrites);
  EXPECT_EQ(machine.counters.windowReads - marked.windowReads, static_cast<std::uint64_t>(c.count));
  for (std::int32_t i = 0; i < c.count; ++i) {
    // The buffer fills from index 0 whatever the offset. For FromAnOffset, buffer[0] must equal
    // rom[0x123] and buffer[0x3F] must equal rom[0x162].
    ASSERT_EQ(buffer[i], rom[c.offset + i]) << "byte " << i;
  }
  EXPECT_EQ(buffer[c.count], 0xA5);  // nothing past the length
  EXPECT_FALSE(sim::PromPinsEnabled(card));
  EXPECT_EQ(output, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowRead, ::testing::ValuesIn(WindowReadCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(RegisterSpace, WindowReadWithPinsStuckOffReadsNothing) {
  OpenCard();
  machine.faults.pinsStuckOff = true;
  std::vector<std::uint8_t> buffer(0x100);
  EXPECT_EQ(ReadPromWindow(run.aperture, SupportedRow(), buffer.data(), 0, 0x100), 0);
  // A failed switch-on must end the read before the window is touched.
  EXPECT_EQ(WindowAccesses(), 0u);
  EXPECT_EQ(output, expected::PinsNotEnabled);
}

TEST_F(RegisterSpace, WindowReadFailsWhenThePinsDoNotSwitchOff) {
  OpenCard();
  machine.faults.pinsStuckOn = true;
  std::vector<std::uint8_t> buffer(0x100);
  // The switch-on works here and the switch-off fails, so the result must be 0 and not the 0x100
  // bytes asked for. Callers can't take a count as success while the pins are still on.
  EXPECT_EQ(ReadPromWindow(run.aperture, SupportedRow(), buffer.data(), 0, 0x100), 0);
  EXPECT_EQ(output, "Error: Could not disable the PROM pins.\n");
}

}  // namespace
}  // namespace adapter_test
