// The simulated PC around the part: PCI bus, register space, port 61h, the
// keyboard, line input, speaker, clock and reboot, through the host calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/console_output.h"
#include "platform/sim/image_builder.h"
#include "romimage/image_chain.h"
#include "romimage/image_check.h"
#include "sim_bench.h"

namespace sim_test {
namespace {

// A failed read is recorded with its offset, and the caller goes on with 0.
std::uint16_t ConfigWord(PciLocation location, std::uint16_t offset) {
  std::uint16_t value = 0;
  EXPECT_TRUE(PciReadConfigWord(location, offset, value)) << offset;
  return value;
}

std::uint8_t ConfigByte(PciLocation location, std::uint16_t offset) {
  // The host call reads words at even offsets, so the low bit is cleared for the read and then
  // picks the half. Offset 0x0B reads the word at 0x0A and takes its high byte.
  std::uint16_t word = ConfigWord(location, static_cast<std::uint16_t>(offset & ~1));
  return static_cast<std::uint8_t>((offset & 1) != 0 ? word >> 8 : word & 0xFF);
}

// The capability IDs in list order, from the pointer at 34h.
std::vector<std::uint8_t> CapabilityIds(PciLocation location) {
  std::vector<std::uint8_t> ids;
  // Bit 4 of the status register says that the card has a capability list. Without it the pointer
  // at 34h has no meaning.
  if ((ConfigWord(location, 0x06) & 0x10) == 0) return ids;
  // An entry starts with its ID, followed by the offset of the next entry; 0 ends the chain. The
  // limit of 48 stops a chain that loops: the 192 bytes after the 64-byte header have room for 48
  // entries of four bytes.
  for (std::uint8_t at = ConfigByte(location, 0x34); at != 0 && ids.size() < 48;
       at = ConfigByte(location, static_cast<std::uint16_t>(at + 1))) {
    ids.push_back(ConfigByte(location, at));
  }
  return ids;
}

class Machine : public SimBench {
 protected:
  // The new card is taken from the end of the adapter list. The check does not stop the test, so
  // the spec has to be one that AddAdapter accepts; after a refusal the end of the list is no new
  // card.
  sim::Adapter& Add(sim::AdapterSpec fields) {
    std::string error;
    EXPECT_TRUE(sim::AddAdapter(machine, fields, error)) << error;
    return machine.adapters.back();
  }
};

// ---------------------------------------------------------------------------
// PCI bus.

TEST_F(Machine, FindDeviceAnswersInBusDeviceFunctionOrder) {
  struct Place {
    std::uint8_t bus, device, function;
  };
  // The places are not in bus order, so the sorted result has to come from the search and not from
  // the order of adding.
  for (Place p : {Place{2, 0, 0}, Place{1, 3, 1}, Place{0, 9, 0}, Place{1, 3, 0}, Place{1, 0, 2}}) {
    sim::AdapterSpec fields;
    fields.bus = p.bus;
    fields.device = p.device;
    fields.function = p.function;
    Add(fields);
  }
  // This card comes before the others on the bus but has another device ID. It must not use up an
  // index in the search for 0110.
  sim::AdapterSpec other;
  other.deviceId = 0x0150;
  other.bus = 0;
  other.device = 1;
  Add(other);

  std::vector<PciLocation> found;
  PciLocation location = 0;
  // The index counts matches, and the first one not found ends the loop, here after five cards.
  for (std::uint16_t index = 0; PciFindDevice(0x10DE, 0x0110, index, location); ++index)
    found.push_back(location);
  // A location is bus * 256 + device * 8 + function: device 9 on bus 0 is 0x0048, and bus 1,
  // device 3, function 1 is 0x0119.
  EXPECT_EQ(found, (std::vector<PciLocation>{0x0048, 0x0102, 0x0118, 0x0119, 0x0200}));

  location = 0x7777;
  EXPECT_FALSE(PciFindDevice(0x10DE, 0x0111, 0, location));
  EXPECT_FALSE(PciFindDevice(0x1002, 0x0110, 0, location));
  // FFFF is what an absent function reads as its vendor ID, so a search for it must find nothing.
  EXPECT_FALSE(PciFindDevice(0xFFFF, 0x0110, 0, location));
  EXPECT_EQ(location, 0x7777);  // written only when found
  EXPECT_TRUE(PciFindDevice(0x10DE, 0x0150, 0, location));
  EXPECT_EQ(location, 0x0008);
}

TEST_F(Machine, ConfigurationSpaceHoldsTheCardsIdentity) {
  sim::AdapterSpec fields;
  fields.deviceId = 0x0101;
  fields.subsystemVendorId = 0x1048;
  fields.subsystemId = 0x0C31;
  Add(fields);
  sim::AdapterSpec second;
  second.device = 1;
  Add(second);
  PciLocation first = 0x0100, next = 0x0108;
  EXPECT_EQ(ConfigWord(first, 0x00), 0x10DE);
  EXPECT_EQ(ConfigWord(first, 0x02), 0x0101);
  EXPECT_EQ(ConfigByte(first, 0x0B), 0x03);  // display controller
  EXPECT_EQ(ConfigWord(first, 0x2C), 0x1048);
  EXPECT_EQ(ConfigWord(first, 0x2E), 0x0C31);
  // Without this status bit CapabilityIds would return an empty list.
  EXPECT_EQ(ConfigWord(first, 0x06) & 0x10, 0x10);

  // The base address is 32 bits wide and is read as two words, low half first.
  std::uint32_t bar0 = ConfigWord(first, 0x10) | (std::uint32_t{ConfigWord(first, 0x12)} << 16);
  std::uint32_t bar1 = ConfigWord(next, 0x10) | (std::uint32_t{ConfigWord(next, 0x12)} << 16);
  EXPECT_EQ(bar0, 0xE0000000u);
  EXPECT_EQ(bar1, 0xE2000000u);
  // A PCI base address has to be a multiple of the size of its region. The second card's region
  // starts 32 MB above the first.
  EXPECT_EQ(bar0 % sim::ApertureSize, 0u);
  EXPECT_EQ(bar1 % sim::ApertureSize, 0u);
}

struct CapabilityCase {
  const char* name;
  bool agp;
  // In list order. In the PCI standard 01h is power management and 02h is AGP.
  std::vector<std::uint8_t> ids;
};

class Capabilities : public Machine, public ::testing::WithParamInterface<CapabilityCase> {};

TEST_P(Capabilities, TheListCarriesAnAgpEntryOnlyOnAgpCards) {
  sim::AdapterSpec fields;
  fields.agp = GetParam().agp;
  Add(fields);
  // 0x0100 is bus 1, device 0, function 0, where a card goes when its spec names no place.
  EXPECT_EQ(CapabilityIds(0x0100), GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(Cards, Capabilities,
                         ::testing::Values(CapabilityCase{"Agp", true, {0x01, 0x02}},
                                           CapabilityCase{"Pci", false, {0x01}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Machine, AbsentFunctionsReadAllOnesAndBadOffsetsFail) {
  Add({});
  std::uint16_t value = 0;
  // Nothing is at bus 3. The read still succeeds and gives all ones, as on a real PCI bus, and a
  // write there is accepted as well.
  EXPECT_TRUE(PciReadConfigWord(0x0300, 0x00, value));
  EXPECT_EQ(value, 0xFFFF);
  EXPECT_TRUE(PciWriteConfigWord(0x0300, 0x04, 0x0002));
  value = 0x1234;
  // A word has to start at an even offset within the 256 bytes. Both refusals leave the value as
  // it was.
  EXPECT_FALSE(PciReadConfigWord(0x0100, 0x01, value));
  EXPECT_FALSE(PciReadConfigWord(0x0100, 0x100, value));
  EXPECT_EQ(value, 0x1234);
}

TEST_F(Machine, ConfigReadFailsAtThatOffsetForEveryFunction) {
  Add({});
  machine.faults.configReadFails = 0x2E;
  std::uint16_t value = 0x5555;
  EXPECT_FALSE(PciReadConfigWord(0x0100, 0x2E, value));
  // The fault goes by offset and not by card: even the empty place on bus 3, which would otherwise
  // read FFFF, fails at 2Eh.
  EXPECT_FALSE(PciReadConfigWord(0x0300, 0x2E, value));
  EXPECT_EQ(value, 0x5555);
  EXPECT_TRUE(PciReadConfigWord(0x0100, 0x2C, value));
}

TEST_F(Machine, OnlyTheMemorySpaceBitOfTheCommandRegisterTakesAWrite) {
  Add({});
  EXPECT_EQ(ConfigWord(0x0100, 0x04), 0x0000);
  EXPECT_TRUE(PciWriteConfigWord(0x0100, 0x04, 0xFFFF));
  EXPECT_EQ(ConfigWord(0x0100, 0x04), 0x0002);
  PciWriteConfigWord(0x0100, 0x00, 0x1234);
  PciWriteConfigWord(0x0100, 0x10, 0x0000);
  EXPECT_EQ(ConfigWord(0x0100, 0x00), 0x10DE);
  EXPECT_EQ(ConfigWord(0x0100, 0x10), 0x0000);
  EXPECT_EQ(ConfigWord(0x0100, 0x12), 0xE000);
  // Writes that change nothing are counted as well.
  EXPECT_EQ(machine.counters.configWrites, 3u);
}

struct AdapterRefusal {
  const char* name;
  sim::AdapterSpec fields;
  const char* reason;  // a word of the one-line reason
};

class Refusal : public Machine, public ::testing::WithParamInterface<AdapterRefusal> {};

TEST_P(Refusal, AddAdapterRefusesWithAOneLineReason) {
  // This card takes bus 1, device 0, which gives LocationTaken something to collide with. It is
  // also the one card still expected after the refusal.
  Add({});
  std::string error;
  EXPECT_FALSE(sim::AddAdapter(machine, GetParam().fields, error));
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_EQ(machine.adapters.size(), 1u);
}

// Device 5 keeps a spec clear of the card already present, so it is refused for its own defect and
// not for its place. With romBytes 0 the rom field stays unset, which asks for the sample image
// and not for an empty file.
sim::AdapterSpec SpecWith(const char* eeprom, std::size_t romBytes = 0, std::uint8_t device = 5) {
  sim::AdapterSpec fields;
  fields.eeprom = eeprom;
  fields.device = device;
  if (romBytes != 0) fields.rom = std::vector<std::uint8_t>(romBytes, 0x11);
  return fields;
}

// Part names have to match exactly here: the bench parser turns 39sf010 into the table's spelling,
// while AddAdapter refuses w29ee512. RomTooBig is one byte over the 64 KB of its part, and an
// empty socket has no room for even one byte.
INSTANTIATE_TEST_SUITE_P(
    AdapterSetups, Refusal,
    ::testing::Values(AdapterRefusal{"UnknownName", SpecWith("39SF011"), "unknown"},
                      AdapterRefusal{"CaseOfName", SpecWith("w29ee512"), "unknown"},
                      AdapterRefusal{"ShortCodes", SpecWith("BF:B"), "malformed"},
                      AdapterRefusal{"NotHex", SpecWith("BG:B5"), "malformed"},
                      AdapterRefusal{"LongCodes", SpecWith("BF:B55"), "malformed"},
                      AdapterRefusal{"RomTooBig", SpecWith("29EE512", 0x10001), "fit"},
                      AdapterRefusal{"RomInEmptySocket", SpecWith("none", 1), "fit"},
                      AdapterRefusal{"LocationTaken", SpecWith("BF:B5", 0, 0), "already"},
                      AdapterRefusal{"DeviceOutOfRange", SpecWith("BF:B5", 0, 32), "range"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Machine, WithoutARomThePartHoldsTheSampleImageAndFFhAfterIt) {
  sim::AdapterSpec fields;
  fields.deviceId = 0x0150;
  fields.subsystemId = 0x4321;
  sim::Adapter& card = Add(fields);
  std::vector<std::uint8_t> sample = sim::BuildSampleImage(0x0150, 0x10DE, 0x4321);
  const std::vector<std::uint8_t>& cells = sim::EepromContents(card);
  // Asserted before the comparisons, which walk the cells by the sample's length. 0x20000 bytes is
  // the 128 KB of the default part.
  ASSERT_EQ(cells.size(), 0x20000u);
  EXPECT_TRUE(std::equal(sample.begin(), sample.end(), cells.begin()));
  EXPECT_TRUE(std::all_of(cells.begin() + static_cast<std::ptrdiff_t>(sample.size()), cells.end(),
                          [](std::uint8_t c) { return c == 0xFF; }));
}

// The sample is a real option ROM of a display adapter, as a walk of its
// images reads it: one image of class 030000h, x86 code, flagged the last.
TEST_F(Machine, TheSampleImageIsARealOptionRom) {
  const std::vector<std::uint8_t> sample = sim::BuildSampleImage(0x0110, 0x10DE, 0x0000);
  const ImageChain chain = WalkImages(sample.data(), static_cast<std::uint32_t>(sample.size()));
  ASSERT_EQ(chain.images.size(), 1u);
  EXPECT_EQ(chain.images[0].classCode, 0x030000u);
  EXPECT_EQ(chain.images[0].codeType, 0u);
  EXPECT_TRUE(chain.images[0].last);
  EXPECT_EQ(chain.images[0].length, sample.size());
  EXPECT_TRUE(RomChecksumOf(sample.data(), static_cast<std::uint32_t>(sample.size())).Starts());
}

// ---------------------------------------------------------------------------
// Mapping and the register space.

TEST_F(Machine, MappingRefusesAddressesThatAreNoCardsBar0) {
  Add({});
  std::string printed;
  CaptureConsoleOutput(&printed);
  // Inside the card's region but not at its start: a mapping has to begin at the base address.
  EXPECT_EQ(MapPhysicalRegion(0xE0001000, sim::ApertureSize), 0u);
  EXPECT_EQ(MapPhysicalRegion(0xD0000000, sim::ApertureSize), 0u);
  // The same address maps once the fault is cleared, so the refusal comes from the fault alone.
  machine.faults.mapFails = true;
  EXPECT_EQ(MapPhysicalRegion(0xE0000000, sim::ApertureSize), 0u);
  machine.faults.mapFails = false;
  std::uintptr_t mapped = MapPhysicalRegion(0xE0000000, sim::ApertureSize);
  CaptureConsoleOutput(nullptr);
  EXPECT_NE(mapped, 0u);
  const std::string line = "DPMI mapping physical address failed.\n";
  // One line for each of the three refusals and none for the mapping that worked.
  EXPECT_EQ(printed, line + line + line);
}

TEST_F(Machine, AnAccessOutsideEveryMappingFaults) {
  OpenCard("39SF010");
  // The cases are the first byte past the end, four bytes before the start, and a 32-bit read with
  // two bytes inside and two outside. An access has to lie wholly in the mapping.
  EXPECT_THROW(MmioRead8(aperture + sim::ApertureSize), sim::UnmappedAccess);
  EXPECT_THROW(MmioWrite32(aperture - 4, 0), sim::UnmappedAccess);
  EXPECT_THROW(MmioRead32(aperture + sim::ApertureSize - 2), sim::UnmappedAccess);
}

TEST_F(Machine, RegisterSpaceDecodesItsRegistersAndTheWindow) {
  sim::Adapter& card = OpenCard("39SF010", PageOf(0x3C, 0x100));
  EXPECT_EQ(MmioRead32(aperture + sim::NvPmcEnableOffset), sim::DefaultPmcEnable);
  MmioWrite32(aperture + sim::NvPmcEnableOffset, 0x13011111);
  EXPECT_EQ(MmioRead32(aperture + sim::NvPmcEnableOffset), 0x13011111u);
  EXPECT_EQ(card.pmcEnable, 0x13011111u);
  MmioWrite32(aperture + 0x1000, 0xFFFFFFFF);
  EXPECT_EQ(MmioRead32(aperture + 0x1000), 0u);              // other registers read 0
  EXPECT_EQ(MmioRead32(aperture + 0x1000000), 0xFFFFFFFFu);  // past the decoded 16 MB
  // The last byte of the 32 MB region is still mapped, so it reads all ones and does not throw.
  EXPECT_EQ(MmioRead8(aperture + 0x1FFFFFF), 0xFF);
  // The low byte comes first, so 0x13011111 has its 0x13 at offset 3.
  EXPECT_EQ(MmioRead8(aperture + sim::NvPmcEnableOffset + 3), 0x13);

  EXPECT_TRUE(sim::PromPinsEnabled(card));
  EXPECT_EQ(MmioRead8(aperture + sim::PromWindowOffset + 0x10), PageOf(0x3C)[0x10]);
  // A wide read of the window is four byte cycles.
  sim::Counters before = machine.counters;
  std::uint32_t wide = MmioRead32(aperture + sim::PromWindowOffset);
  EXPECT_EQ(machine.counters.windowReads - before.windowReads, 4u);
  // The lowest address gives the lowest byte of the wide value.
  EXPECT_EQ(wide & 0xFF, PageOf(0x3C)[0]);
  EXPECT_EQ(wide >> 24, PageOf(0x3C)[3]);

  // Writing 1 turns the pins off and 0 turns them on. With the pins off the window reads FFh
  // whatever the part holds.
  MmioWrite32(aperture + sim::PromPinsControlOffset, 1);
  EXPECT_FALSE(sim::PromPinsEnabled(card));
  EXPECT_EQ(MmioRead8(aperture + sim::PromWindowOffset + 0x10), 0xFF);
  Command(0x90);  // ignored with the pins off
  MmioWrite32(aperture + sim::PromPinsControlOffset, 0);
  // If the part had taken the 90h, it would answer with its ID codes here and not with the first
  // byte of the page.
  EXPECT_EQ(Read(0), PageOf(0x3C)[0]);
}

TEST_F(Machine, WithMemoryDecodingOffTheCardAnswersAllOnes) {
  sim::Adapter& card = OpenCard("39SF010");
  // Clears the memory space bit. The mapping stays, so accesses now read all ones and do not throw
  // UnmappedAccess.
  PciWriteConfigWord(0x0100, 0x04, 0x0000);
  EXPECT_EQ(MmioRead32(aperture + sim::NvPmcEnableOffset), 0xFFFFFFFFu);
  // This write is lost and the pins stay on, so the FFh read below comes from the decoding being
  // off and not from the pins.
  MmioWrite32(aperture + sim::PromPinsControlOffset, 1);
  EXPECT_TRUE(sim::PromPinsEnabled(card));
  EXPECT_EQ(Read(0), 0xFF);
}

struct PinsCase {
  const char* name;
  bool stuckOff, stuckOn;
  // What the register reads after 0 and then after 1 is written. 0 means that the pins are on, so
  // StuckOff reads 1 both times and StuckOn reads 0 both times.
  std::uint32_t afterEnable, afterDisable;
};

class Pins : public Machine, public ::testing::WithParamInterface<PinsCase> {};

TEST_P(Pins, ThePinsRegisterReadsBackWhatTheFaultLets) {
  // Set before OpenCard, because that already writes to the pins register.
  machine.faults.pinsStuckOff = GetParam().stuckOff;
  machine.faults.pinsStuckOn = GetParam().stuckOn;
  sim::Adapter& card = OpenCard("39SF010", PageOf(0x01, 0x10));  // writes 0 to the register
  EXPECT_EQ(MmioRead32(aperture + sim::PromPinsControlOffset), GetParam().afterEnable);
  EXPECT_EQ(sim::PromPinsEnabled(card), GetParam().afterEnable == 0);
  // The window has to follow the state read back, not the value written.
  EXPECT_EQ(Read(0), GetParam().afterEnable == 0 ? PageOf(0x01)[0] : 0xFF);
  MmioWrite32(aperture + sim::PromPinsControlOffset, 1);
  EXPECT_EQ(MmioRead32(aperture + sim::PromPinsControlOffset), GetParam().afterDisable);
  EXPECT_EQ(sim::PromPinsEnabled(card), GetParam().afterDisable == 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, Pins,
                         ::testing::Values(PinsCase{"Sound", false, false, 0, 1},
                                           PinsCase{"StuckOff", true, false, 1, 1},
                                           PinsCase{"StuckOn", false, true, 0, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Machine, CountersCountEachKindOfAccess) {
  OpenCard("39SF010");
  // Copied after OpenCard, so that accesses made while opening do not enter the differences below.
  sim::Counters before = machine.counters;
  Read(0);
  Write(0, 0);
  Write(1, 0);
  MmioRead32(aperture + sim::NvPmcEnableOffset);
  MmioWrite32(aperture + sim::NvPmcEnableOffset, 0);
  ReadPort(0x61);
  std::uint16_t value;
  PciReadConfigWord(0x0100, 0, value);
  EXPECT_EQ(machine.counters.windowReads - before.windowReads, 1u);
  EXPECT_EQ(machine.counters.windowWrites - before.windowWrites, 2u);
  EXPECT_EQ(machine.counters.registerReads - before.registerReads, 1u);
  EXPECT_EQ(machine.counters.registerWrites - before.registerWrites, 1u);
  EXPECT_EQ(machine.counters.portReads - before.portReads, 1u);
  EXPECT_EQ(machine.counters.configReads - before.configReads, 1u);
}

// ---------------------------------------------------------------------------
// Port 61h and the clock.

TEST_F(Machine, RefreshBitFlipsEvery15085Nanoseconds) {
  std::vector<std::uint64_t> flips;
  std::uint8_t last = ReadPort(0x61) & 0x10;
  // The loop needs no delay, since a port read itself moves the virtual clock.
  while (flips.size() < 200) {
    std::uint8_t bit = ReadPort(0x61) & 0x10;
    if (bit != last) flips.push_back(machine.nowNs);
    last = bit;
  }
  // 199 periods between the first and the last flip seen, within a read.
  std::uint64_t span = flips.back() - flips.front();
  // 199 * 15085 ns is 3001915 ns. Both ends are seen by reads that come a little after the flip,
  // so the span may be off by one read in either direction.
  EXPECT_GE(span + sim::PortReadNs, 199 * sim::RefreshToggleNs);
  EXPECT_LE(span, 199 * sim::RefreshToggleNs + sim::PortReadNs);
  EXPECT_EQ(ReadPort(0x60), 0xFF);  // nothing else is there
}

TEST_F(Machine, AStuckRefreshBitNeverChanges) {
  machine.faults.refreshStuck = true;
  std::uint8_t first = ReadPort(0x61) & 0x10;
  // A sound bit would flip about 66 times in each millisecond, so it could not stay the same
  // through all these samples.
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(ReadPort(0x61) & 0x10, first);
    DelayMs(1);
  }
}

TEST_F(Machine, HostCallsCostVirtualTime) {
  std::uint64_t start = machine.nowNs;
  DelayMs(1234);
  EXPECT_EQ(machine.nowNs - start, 1234 * Ms);
  start = machine.nowNs;
  ReadPort(0x61);
  EXPECT_EQ(machine.nowNs - start, sim::PortReadNs);
  start = machine.nowNs;
  std::uint16_t value;
  // No card is present yet; a configuration read costs its time all the same.
  PciReadConfigWord(0x0100, 0, value);
  EXPECT_EQ(machine.nowNs - start, sim::ConfigAccessNs);
  OpenCard("39SF010");
  // Taken again, so that the time spent on opening the card is left out.
  start = machine.nowNs;
  Read(0);
  EXPECT_EQ(machine.nowNs - start, sim::MmioAccessNs);
  EXPECT_LT(sim::MmioAccessNs, 1 * Us);
}

// ---------------------------------------------------------------------------
// Keyboard, line input, speaker, reboot.

TEST_F(Machine, KeysComeInOrderAndAPendingKeyStaysPending) {
  machine.keys = {'2', 0x00, 0x48, 0x1B};
  // Asked twice, because looking for a key must not take it from the queue.
  EXPECT_TRUE(KeyAvailable());
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadKey(), '2');
  EXPECT_EQ(ReadKey(), 0x00);  // an extended key: 0, then its code
  EXPECT_EQ(ReadKey(), 0x48);
  EXPECT_EQ(ReadKey(), 0x1B);
  EXPECT_FALSE(KeyAvailable());
  // With no key left the read throws and does not wait, so a script that is too short ends the
  // test and cannot hang it.
  EXPECT_THROW(ReadKey(), sim::NoKeyLeft);
}

TEST_F(Machine, PollingForAKeyThatNeverComesEndsTheRun) {
  // Polls with other host calls between them, as the LED code makes, go on.
  for (int i = 0; i < 3 * static_cast<int>(sim::KeyPollLimit); ++i) {
    ASSERT_FALSE(KeyAvailable());
    WriteKeyboardFlags(0x20);
  }
  // The loop above ended with a flag write, so the count starts at zero: one poll fewer than the
  // limit returns false, and the next one reaches the limit and throws.
  for (std::uint32_t i = 1; i < sim::KeyPollLimit; ++i) ASSERT_FALSE(KeyAvailable());
  EXPECT_THROW(KeyAvailable(), sim::NoKeyLeft);
}

TEST_F(Machine, KeyboardFlagByteReadsBackWhatWasWritten) {
  EXPECT_EQ(ReadKeyboardFlags(), 0x20);
  WriteKeyboardFlags(0x70);
  EXPECT_EQ(ReadKeyboardFlags(), 0x70);
  EXPECT_EQ(machine.keyboardFlags, 0x70);
}

struct LineCase {
  const char* name;
  std::vector<std::string> lines;
  // Counts the closing zero, as the size of a C buffer does: 4 leaves room for three characters.
  std::size_t capacity;
  // One ReadLine call is made for each reply. EndOfInput asks twice and gets an empty string both
  // times.
  std::vector<std::string> replies;
};

class Lines : public Machine, public ::testing::WithParamInterface<LineCase> {};

TEST_P(Lines, ReadLineHandsOutAtMostCapacityLessOneCharacters) {
  machine.lines.assign(GetParam().lines.begin(), GetParam().lines.end());
  for (const std::string& expected : GetParam().replies) {
    // One byte longer than ReadLine is told, and filled with #, so that a write just past the
    // capacity changes the last byte.
    std::vector<char> buffer(GetParam().capacity + 1, '#');
    ReadLine(buffer.data(), GetParam().capacity);
    EXPECT_STREQ(buffer.data(), expected.c_str());
    EXPECT_EQ(buffer[GetParam().capacity], '#');  // nothing past the capacity
  }
}

INSTANTIATE_TEST_SUITE_P(Replies, Lines,
                         ::testing::Values(LineCase{"Short", {"YES", "no"}, 80, {"YES", "no"}},
                                           LineCase{"LongLineIsCutAndItsRestDropped",
                                                    {"YESYESYES", "YES"},
                                                    4,
                                                    {"YES", "YES"}},
                                           LineCase{"ExactFit", {"abc"}, 4, {"abc"}},
                                           LineCase{"EndOfInput", {}, 10, {"", ""}},
                                           LineCase{"CapacityOne", {"YES"}, 1, {""}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Machine, ReadLineTakesStandardInputWhenAsked) {
  std::filesystem::path path = std::filesystem::temp_directory_path() / "txprom-sim-readline.txt";
  {
    std::ofstream out(path, std::ios::binary);
    // Three kinds of line: one ended by CR LF, one of 300 characters that is far longer than the
    // buffer, and one with no line end.
    out << "YES\r\n" << std::string(300, 'x') << "\nlast";
  }
  // Points the standard input of the whole process at the file, not just that of this test.
  ASSERT_NE(std::freopen(path.string().c_str(), "rb", stdin), nullptr);
  machine.linesFromStdin = true;
  // Has to be ignored while linesFromStdin is set.
  machine.lines = {"not this"};
  char buffer[16];
  ReadLine(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "YES");
  ReadLine(buffer, sizeof buffer);
  // Fifteen characters and the closing zero fill the buffer. The other 285 are dropped up to the
  // line end, which is why the next call gets the third line.
  EXPECT_EQ(std::string(buffer), std::string(15, 'x'));
  ReadLine(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "last");  // a partial line at the end of input
  ReadLine(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");
  std::filesystem::remove(path);
}

TEST_F(Machine, SpeakerLogsTonesWithTheirVirtualStartAndLength) {
  // Moves the clock on, so the first tone's start is tested against a time that is not zero.
  DelayMs(5);
  std::uint64_t start = machine.nowNs;
  SpeakerOn(4000);
  DelayMs(10);
  SpeakerOff();
  SpeakerOff();  // a second off is no tone
  DelayMs(300);
  SpeakerOn(4000);
  // A tone enters the list when it ends; until then this flag stands for it.
  EXPECT_TRUE(machine.speakerSounding);
  DelayMs(60);
  SpeakerOff();
  ASSERT_EQ(machine.tones.size(), 2u);
  EXPECT_EQ(machine.tones[0].hertz, 4000u);
  // SpeakerOn spends its own time before the tone starts.
  EXPECT_EQ(machine.tones[0].startNs, start + sim::SpeakerCallNs);
  // The tone lasts until SpeakerOff has spent its time, so the length is the delay plus the cost
  // of one call.
  EXPECT_EQ(machine.tones[0].lengthNs, 10 * Ms + sim::SpeakerCallNs);
  EXPECT_EQ(machine.tones[1].lengthNs, 60 * Ms + sim::SpeakerCallNs);
  EXPECT_FALSE(machine.speakerSounding);
}

TEST_F(Machine, RebootSetsTheFlagAndReturns) {
  EXPECT_FALSE(machine.rebooted);
  // Returns to its caller, so code placed after a reboot call does run in the simulation.
  RebootMachine();
  EXPECT_TRUE(machine.rebooted);
}

}  // namespace
}  // namespace sim_test
