#include "adapter/detection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "adapter/adapter_fixture.h"
#include "adapter/aperture.h"
#include "adapter/chip_table.h"
#include "support/expected_output.h"

namespace adapter_test {
namespace {

// Rows are looked up by device ID at compile time, so these expectations follow the chip table if
// its rows move.
constexpr std::int16_t TntRow = ChipRow(0x0020);
constexpr std::int16_t GeForce2GtsRow = ChipRow(0x0150);
constexpr std::int16_t Nv20Row203h = ChipRow(0x0203);

const std::string& NoDeviceList = expected::NoDeviceList;

// Offset 04h is the low byte of the PCI command register, and bit 1 turns on decoding of memory
// space. Until it is set, the card does not answer at its BAR addresses.
bool MemoryDecodingOn(const sim::Adapter& adapter) { return (adapter.config[0x04] & 0x02) != 0; }

using Detection = AdapterBench;

// ---------------------------------------------------------------------------
// Nothing supported on the bus

struct NoDeviceCase {
  const char* name;
  // These are put on buses 1, 2, 3 and so on, one card for each ID. An empty list leaves the bus
  // empty.
  std::vector<std::uint16_t> deviceIds;
};

class NoSupportedDevice : public AdapterBench,
                          public ::testing::WithParamInterface<NoDeviceCase> {};

TEST_P(NoSupportedDevice, ListsTheSupportedChipsAndFails) {
  std::uint8_t bus = 1;
  for (std::uint16_t deviceId : GetParam().deviceIds) AddCard(deviceId, bus++);
  AdapterInfo info;
  Mark();
  EXPECT_FALSE(DetectAdapter(false, true, run.aperture, info));
  EXPECT_EQ(output, NoDeviceList);
  // A failed detection must leave the bus as it was: no command register written and no aperture
  // mapped.
  EXPECT_EQ(ConfigWrites(), 0u);
  EXPECT_EQ(run.aperture.RegisterAperture, 0u);
}

// Chips that are listed but not supported are never scanned for.
INSTANTIATE_TEST_SUITE_P(
    Buses, NoSupportedDevice,
    ::testing::Values(NoDeviceCase{"EmptyBus", {}}, NoDeviceCase{"ListedButUnsupported", {0x002A}},
                      NoDeviceCase{"SeveralUnsupported", {0x002B, 0x00A0, 0x002F}}),
    [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------
// The scan

TEST_F(Detection, ScanListsInTableRowOrderWhateverTheBus) {
  AddCard(0x0110, 1);  // GeForce2 MX
  AddCard(0x0020, 2);  // TNT, rows before it
  AddCard(0x0110, 3);
  AddCard(0x0203, 4);  // NV20 (203h), rows after it

  // The scan goes through the table rows first and the bus second. The TNT on bus 2 therefore
  // comes before the GeForce2 MX on bus 1, while the two GeForce2 MX cards keep their bus order, 1
  // then 3.
  EXPECT_EQ(ScanSupportedChips(scan), 4);
  const std::vector<FoundDevice> expected = {
      {TntRow, MakePciLocation(2, 0, 0)},
      {GeForce2MxRow, MakePciLocation(1, 0, 0)},
      {GeForce2MxRow, MakePciLocation(3, 0, 0)},
      {Nv20Row203h, MakePciLocation(4, 0, 0)},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(scan.FoundDeviceList[i].chipIndex, expected[i].chipIndex) << "entry " << i;
    EXPECT_EQ(scan.FoundDeviceList[i].location, expected[i].location) << "entry " << i;
  }
  // A chipIndex of 0 marks the end of the list. Row 0 is the Overridden entry, which is not
  // supported and so is never a scan result.
  EXPECT_EQ(scan.FoundDeviceList[4].chipIndex, 0);  // the list ends here
  // foundCount is indexed by chip table row, not by position in the list, and counts the cards
  // found for that chip.
  EXPECT_EQ(scan.foundCount[TntRow], 1);
  EXPECT_EQ(scan.foundCount[GeForce2MxRow], 2);
  EXPECT_EQ(scan.foundCount[Nv20Row203h], 1);
  EXPECT_EQ(output, "");
}

struct ManyCase {
  const char* name;
  int cards;
  // The expected return value of the scan, which is the number of entries recorded and not the
  // number of cards on the bus.
  int listed;
  std::string message;
};

class ManyAdapters : public AdapterBench, public ::testing::WithParamInterface<ManyCase> {};

// The list holds 9 and the dialogue takes one digit: never more than 9.
TEST_P(ManyAdapters, RecordsAtMostNine) {
  // The cards go on buses 1 upwards, so with twelve cards the nine recorded ones must be those on
  // buses 1 to 9.
  for (int i = 0; i < GetParam().cards; ++i) AddCard(0x0110, static_cast<std::uint8_t>(i + 1));
  EXPECT_EQ(ScanSupportedChips(scan), GetParam().listed);
  EXPECT_EQ(output, GetParam().message);
  for (int i = 0; i < GetParam().listed; ++i) {
    EXPECT_EQ(scan.FoundDeviceList[i].location, MakePciLocation(i + 1, 0, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ManyAdapters,
    ::testing::Values(
        ManyCase{"Nine", 9, 9, ""},
        ManyCase{"Ten", 10, 9,
                 "More than 9 supported devices found; only the first 9 can be chosen.\n"},
        ManyCase{"Twelve", 12, 9,
                 "More than 9 supported devices found; only the first 9 can be chosen.\n"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Detection, TenAdaptersOfDifferentChipsStopAtTheNinth) {
  // This card has the lowest bus number and was added first, yet it is the one dropped, because
  // the nine TNT cards on buses 2 to 10 belong to an earlier table row.
  AddCard(0x0110, 1);
  for (int i = 0; i < 9; ++i) AddCard(0x0020, static_cast<std::uint8_t>(i + 2));
  EXPECT_EQ(ScanSupportedChips(scan), 9);
  // All nine TNT cards come first in table-row order; the GeForce2 MX is the
  // one left out.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(scan.FoundDeviceList[i].chipIndex, TntRow);
  EXPECT_EQ(output, "More than 9 supported devices found; only the first 9 can be chosen.\n");
}

// ---------------------------------------------------------------------------
// Detection with one adapter

TEST_F(Detection, OneAdapterOpensSilently) {
  sim::AdapterSpec fields;
  fields.subsystemId = 0x4D21;
  sim::Adapter& card = AddAdapter(fields);
  AdapterInfo info;
  EXPECT_TRUE(DetectAdapter(false, true, run.aperture, info));
  EXPECT_EQ(output, "");
  EXPECT_EQ(info.chipIndex, GeForce2MxRow);
  EXPECT_EQ(info.subsystemId, 0x4D21);
  // The card starts without an aperture mapped, so these last two checks show that detection went
  // on to open the card and did not stop at identifying it.
  EXPECT_TRUE(MemoryDecodingOn(card));
  EXPECT_NE(run.aperture.RegisterAperture, 0u);
}

// An override changes nothing when a supported adapter is found.
TEST_F(Detection, OverrideWithASupportedAdapterDetectsIt) {
  AddCard(0x0150, 1);
  AdapterInfo info;
  EXPECT_TRUE(DetectAdapter(true, true, run.aperture, info));
  EXPECT_EQ(output, "");
  EXPECT_EQ(info.chipIndex, GeForce2GtsRow);
}

TEST_F(Detection, OverrideOpensTheFirstNvDisplayFunction) {
  sim::Adapter& bridge = AddCard(0x002A, 0);
  // Offset 0Bh holds the PCI base class code, and 06h means a bridge. The function sits on bus 0,
  // so the search meets it first and must pass over it.
  bridge.config[0x0B] = 0x06;  // an NV function that is not a display
  AddCard(0x002B, 1);
  sim::Adapter& display = machine.adapters.back();
  // Configuration words are little-endian, so 22h at 2Eh and 11h at 2Fh make the subsystem ID
  // 1122h.
  display.config[0x2E] = 0x22;
  display.config[0x2F] = 0x11;

  AdapterInfo info;
  // A starting value other than 0 shows that detection itself sets the index to row 0, the
  // Overridden entry.
  info.chipIndex = 7;
  EXPECT_TRUE(DetectAdapter(true, true, run.aperture, info));
  EXPECT_EQ(output, "NV chip detect overridden.\n");
  EXPECT_EQ(info.chipIndex, 0);
  EXPECT_EQ(info.subsystemId, 0x1122);
  // Only the function that was picked may have its command register changed, so the bridge must
  // still have memory decoding off.
  EXPECT_FALSE(MemoryDecodingOn(machine.adapters[0]));
  EXPECT_TRUE(MemoryDecodingOn(machine.adapters[1]));
}

TEST_F(Detection, OverrideWithNoNvDisplayFails) {
  sim::Adapter& card = AddCard(0x002A, 3);
  // The only NV function is not of the display class, so the override has nothing to open and must
  // fail without mapping an aperture.
  card.config[0x0B] = 0x04;  // multimedia
  AdapterInfo info;
  EXPECT_FALSE(DetectAdapter(true, true, run.aperture, info));
  EXPECT_EQ(output,
            "NV chip detect overridden.\nError: No NV display adapter found to override.\n");
  EXPECT_EQ(run.aperture.RegisterAperture, 0u);
}

TEST_F(Detection, OverrideOnAnEmptyBusFails) {
  AdapterInfo info;
  EXPECT_FALSE(DetectAdapter(true, true, run.aperture, info));
  EXPECT_EQ(output,
            "NV chip detect overridden.\nError: No NV display adapter found to override.\n");
}

// ---------------------------------------------------------------------------
// The dialogue for several adapters

class Dialogue : public AdapterBench {
 protected:
  void SetUp() override {
    AdapterBench::SetUp();
    AddCard(0x0110, 0x1A, true);
    sim::AdapterSpec tnt;
    tnt.deviceId = 0x0020;
    tnt.bus = 0x2B;
    tnt.device = 3;
    tnt.function = 1;
    tnt.agp = false;
    tnt.subsystemId = 0x0777;
    AddAdapter(tnt);
  }
  // The numbers here follow the order in which the cards were added, which is the reverse of the
  // dialogue. The list is in table-row order, so the TNT is entry 0 on screen but adapters[1] in
  // the machine.
  sim::Adapter& GeForce() { return machine.adapters[0]; }
  sim::Adapter& Tnt() { return machine.adapters[1]; }
};

// The text printed before the first key is read. Bus numbers are in hexadecimal, and the AGP or
// PCI tag comes from each card's capability list.
const std::string DialogueHead =
    "Found multiple supported devices...\n"
    "<0> TNT              Bus=2bh PCI, Device=03h, Function=01h\n"
    "<1> GeForce2 MX      Bus=1ah AGP, Device=00h, Function=00h\n"
    "Select a number, or ESC to quit ";

TEST_F(Dialogue, RefusesWhatIsNotAListedNumberThenTakesOne) {
  // Digits outside the list are refused in braces and other keys in angle brackets. Key 1 can't be
  // printed and shows as a dot. Key 200 loses its top bit, 200 - 128 = 72, and shows as H. The
  // pair 0, 3Bh is one extended key, shown by its second code as a semicolon. That makes six
  // refusals before the final 1 is taken.
  machine.keys = {'2', 'x', 1, 200, 0, 0x3B, '9', '1'};
  AdapterInfo info;
  EXPECT_TRUE(DetectAdapter(false, true, run.aperture, info));
  const std::string prompt = "Select a number, or ESC to quit ";
  EXPECT_EQ(output, DialogueHead + " {2} is not valid\n" + prompt + " <x> is not valid\n" + prompt +
                        " <.> is not valid\n" + prompt + " <H> is not valid\n" + prompt +
                        " <;> is not valid\n" + prompt + " {9} is not valid\n" + prompt +
                        "\nSelected <1> : GeForce2 MX      Bus=1ah, Device=00h, Function=00h\n");
  // An empty queue shows that each refusal used up just its own key, with the extended key taking
  // two codes.
  EXPECT_TRUE(machine.keys.empty());
  EXPECT_EQ(info.chipIndex, GeForce2MxRow);
  EXPECT_TRUE(MemoryDecodingOn(GeForce()));
  EXPECT_FALSE(MemoryDecodingOn(Tnt()));
}

TEST_F(Dialogue, TheChosenEntryIsTheOneOpened) {
  // Entry 0 is the card added second. Opening by position in the machine instead of through the
  // found list would turn on the GeForce2 MX.
  machine.keys = {'0'};
  AdapterInfo info;
  EXPECT_TRUE(DetectAdapter(false, true, run.aperture, info));
  EXPECT_EQ(output,
            DialogueHead + "\nSelected <0> : TNT              Bus=2bh, Device=03h, Function=01h\n");
  EXPECT_EQ(info.chipIndex, TntRow);
  EXPECT_EQ(info.subsystemId, 0x0777);
  EXPECT_TRUE(MemoryDecodingOn(Tnt()));
  EXPECT_FALSE(MemoryDecodingOn(GeForce()));
}

struct QuitCase {
  const char* name;
  std::vector<std::uint8_t> keys;
  // The text expected after the first prompt. The prompt ends with a space and the quit message
  // starts with one, which is why two spaces meet there.
  std::string afterPrompt;
};

class DialogueQuit : public Dialogue, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(DialogueQuit, EscapeEndsDetection) {
  machine.keys.assign(GetParam().keys.begin(), GetParam().keys.end());
  AdapterInfo info;
  Mark();
  EXPECT_FALSE(DetectAdapter(false, true, run.aperture, info));
  EXPECT_EQ(output, DialogueHead + GetParam().afterPrompt);
  // Listing the cards only reads configuration space, so leaving with ESC must not have changed
  // either card or mapped an aperture.
  EXPECT_EQ(ConfigWrites(), 0u);
  EXPECT_EQ(run.aperture.RegisterAperture, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogueQuit,
    ::testing::Values(QuitCase{"AtOnce", {27}, " Quitting\n"},
                      QuitCase{"AfterARefusal",
                               {'5', 27},
                               " {5} is not valid\nSelect a number, or ESC to quit  Quitting\n"},
                      // An extended key is judged by its second code alone.
                      QuitCase{"ExtendedCodeOfEscape", {0, 27}, " Quitting\n"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Dialogue, AFailedCapabilityReadTagsTheAdapterPci) {
  // Offset 34h holds the capability pointer. When it can't be read, the walk reports the card as
  // not AGP, so even the GeForce2 MX, built as AGP, is listed as PCI.
  machine.faults.configReadFails = 0x34;
  machine.keys = {27};
  AdapterInfo info;
  EXPECT_FALSE(DetectAdapter(false, true, run.aperture, info));
  // The read comes after the start of the line, so its message breaks it.
  EXPECT_EQ(output,
            "Found multiple supported devices...\n"
            "<0> TNT              Bus=2bh Reading PCI config lsw failed\n"
            "PCI, Device=03h, Function=01h\n"
            "<1> GeForce2 MX      Bus=1ah Reading PCI config lsw failed\n"
            "PCI, Device=00h, Function=00h\n"
            "Select a number, or ESC to quit  Quitting\n");
}

// ---------------------------------------------------------------------------
// OpenAdapter

TEST_F(Detection, OpenSetsMemoryDecodingAndReturnsTheSubsystem) {
  sim::AdapterSpec fields;
  fields.subsystemId = 0xBEEF;
  sim::Adapter& card = AddAdapter(fields);
  std::uint16_t subsystemId = 0;
  Mark();
  EXPECT_TRUE(OpenAdapter(run.aperture, DefaultLocation, GeForce2MxRow, true, subsystemId));
  EXPECT_EQ(subsystemId, 0xBEEF);
  EXPECT_TRUE(MemoryDecodingOn(card));
  // The one configuration write is the command register.
  EXPECT_EQ(ConfigWrites(), 1u);
  EXPECT_EQ(RegisterWrites(), 0u);  // PFB was already on
  EXPECT_EQ(output, "");
  // The aperture reaches this card's registers.
  EXPECT_EQ(run.aperture.ReadRegister(NV_PMC_ENABLE), card.pmcEnable);
}

TEST_F(Detection, CommandRegisterIsWrittenEvenWhenDecodingIsOn) {
  sim::Adapter& card = AddCard(0x0110, 1);
  // Memory decoding is already on before the open. The open still writes the command register once
  // instead of skipping the write, and the bit must stay set.
  card.config[0x04] = 0x02;
  std::uint16_t subsystemId = 0;
  Mark();
  EXPECT_TRUE(OpenAdapter(run.aperture, DefaultLocation, GeForce2MxRow, true, subsystemId));
  EXPECT_EQ(ConfigWrites(), 1u);
  EXPECT_TRUE(MemoryDecodingOn(card));
}

struct PfbCase {
  const char* name;
  // The value of NV_PMC_ENABLE before the open and the value expected after it. The PFB enable is
  // bit 20, 00100000h.
  std::uint32_t before;
  std::uint32_t after;
  std::string output;
};

class PfbEnable : public AdapterBench, public ::testing::WithParamInterface<PfbCase> {};

TEST_P(PfbEnable, SetsOnlyThePfbBit) {
  sim::AdapterSpec fields;
  fields.pmcEnable = GetParam().before;
  sim::Adapter& card = AddAdapter(fields);
  std::uint16_t subsystemId = 0;
  Mark();
  EXPECT_TRUE(OpenAdapter(run.aperture, DefaultLocation, GeForce2MxRow, true, subsystemId));
  EXPECT_EQ(card.pmcEnable, GetParam().after);
  EXPECT_EQ(output, GetParam().output);
  // The register is written only when the bit was clear. For OtherBitsStay, F0E01011h | 00100000h
  // = F0F01011h takes one write and prints the new value. When the bit is already set there is
  // neither a write nor a message.
  EXPECT_EQ(RegisterWrites(), GetParam().before == GetParam().after ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PfbEnable,
    ::testing::Values(
        PfbCase{"AllClear", 0x00000000, 0x00100000,
                " *** Enabling the NV_PMC_ENABLE_PFB ***.\n00000200 NV_PMC_ENABLE -> 00100000\n"},
        PfbCase{"OtherBitsStay", 0xF0E01011, 0xF0F01011,
                " *** Enabling the NV_PMC_ENABLE_PFB ***.\n00000200 NV_PMC_ENABLE -> f0f01011\n"},
        PfbCase{"AlreadyOn", 0x00100000, 0x00100000, ""},
        PfbCase{"AllSet", 0xFFFFFFFF, 0xFFFFFFFF, ""}),
    [](const auto& test) { return std::string(test.param.name); });

struct OpenReadFailureCase {
  const char* name;
  // The offset of the 16-bit word whose read fails. A dword is read as two words, so an offset
  // such as 2Ch fails in the low half and 2Eh in the high half, each with its own message.
  std::uint16_t failingOffset;
  std::string message;
  // This shows how far the open got. The subsystem and command reads come before the command
  // register is written, so a failure there leaves 0 writes. The BAR0 read comes after it, so a
  // failure there leaves 1.
  std::uint64_t configWrites;
};

class OpenReadFailure : public AdapterBench,
                        public ::testing::WithParamInterface<OpenReadFailureCase> {};

TEST_P(OpenReadFailure, StopsAtTheFailedRead) {
  AddCard(0x0110, 1);
  machine.faults.configReadFails = GetParam().failingOffset;
  std::uint16_t subsystemId = 0x5555;
  Mark();
  EXPECT_FALSE(OpenAdapter(run.aperture, DefaultLocation, GeForce2MxRow, true, subsystemId));
  EXPECT_EQ(output, GetParam().message);
  EXPECT_EQ(ConfigWrites(), GetParam().configWrites);
  // No mapping may be left behind, whichever read failed.
  EXPECT_EQ(run.aperture.RegisterAperture, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, OpenReadFailure,
    ::testing::Values(OpenReadFailureCase{"SubsystemVendor", 0x2C,
                                          "Reading PCI config lsw failed\n", 0},
                      OpenReadFailureCase{"Subsystem", 0x2E, "Reading PCI config msw failed\n", 0},
                      OpenReadFailureCase{"Command", 0x04, "Reading PCI config lsw failed\n", 0},
                      OpenReadFailureCase{"Status", 0x06, "Reading PCI config msw failed\n", 0},
                      OpenReadFailureCase{"Bar0Low", 0x10, "Reading PCI config lsw failed\n", 1},
                      OpenReadFailureCase{"Bar0High", 0x12, "Reading PCI config msw failed\n", 1}),
    [](const auto& test) { return std::string(test.param.name); });

struct MapFailureCase {
  const char* name;
  std::uint16_t deviceId;
  // The table row handed to OpenAdapter. The name and device ID in the message come from this row
  // and not from the card: the Overridden case has a card with ID 002Ah, but the message says
  // 0x00.
  std::int16_t row;
  std::string message;
};

class MapFailure : public AdapterBench, public ::testing::WithParamInterface<MapFailureCase> {};

// "%02x" is a minimum width: three hex digits print in full.
TEST_P(MapFailure, NamesTheChipRow) {
  AddCard(GetParam().deviceId, 1);
  machine.faults.mapFails = true;
  std::uint16_t subsystemId = 0;
  Mark();
  EXPECT_FALSE(OpenAdapter(run.aperture, DefaultLocation, GetParam().row, true, subsystemId));
  // The mapping layer prints its own line first and OpenAdapter then adds the line that names the
  // chip, so both must appear in this order.
  EXPECT_EQ(output, "DPMI mapping physical address failed.\n" + GetParam().message);
  EXPECT_EQ(run.aperture.RegisterAperture, 0u);
  // Registers can only be reached through the aperture, so a failed mapping must end the open
  // before the PFB check.
  EXPECT_EQ(RegisterWrites(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Chips, MapFailure,
    ::testing::Values(MapFailureCase{"GeForce2Gts", 0x0150, GeForce2GtsRow,
                                     "ERROR: Cannot map GeForce2 GTS, PCI DeviceID=0x150.\n"},
                      MapFailureCase{"Tnt", 0x0020, TntRow,
                                     "ERROR: Cannot map TNT, PCI DeviceID=0x20.\n"},
                      MapFailureCase{"Overridden", 0x002A, 0,
                                     "ERROR: Cannot map Overridden, PCI DeviceID=0x00.\n"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Detection, DetectionFailsWhenTheOpenFails) {
  AddCard(0x0150, 1);
  machine.faults.mapFails = true;
  AdapterInfo info;
  // A card was found here, so the false result has to come from OpenAdapter being passed on by
  // DetectAdapter.
  EXPECT_FALSE(DetectAdapter(false, true, run.aperture, info));
  EXPECT_EQ(output,
            "DPMI mapping physical address failed.\n"
            "ERROR: Cannot map GeForce2 GTS, PCI DeviceID=0x150.\n");
}

// ---------------------------------------------------------------------------
// PrintChipInfo

struct ChipInfoCase {
  const char* name;
  // The index is signed, so it can be wrong in both directions. Negative values and the row count
  // itself must give the error line and not a read outside the table.
  std::int16_t index;
  std::string line;
};

class ChipInfo : public AdapterBench, public ::testing::WithParamInterface<ChipInfoCase> {};

TEST_P(ChipInfo, DescribesTheRow) {
  PrintChipInfo(GetParam().index);
  EXPECT_EQ(output, GetParam().line);
}

const std::string BadIndex = "INTERNAL ERROR: bad index while displaying PCI device info.\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, ChipInfo,
    ::testing::Values(
        ChipInfoCase{"Overridden", OverriddenChipIndex,
                     "Chip name=Overridden, VendorID=10DEh, DeviceID=0000h\n"},
        ChipInfoCase{"Nv0", ChipRowNamed("NV0"), "Chip name=NV0, VendorID=0000h, DeviceID=0000h\n"},
        ChipInfoCase{"Vanta", ChipRow(0x002C), "Chip name=Vanta, VendorID=10DEh, DeviceID=002Ch\n"},
        ChipInfoCase{"Nv20With203h", Nv20Row203h,
                     "Chip name=NV20 (203h), VendorID=10DEh, DeviceID=0203h\n"},
        ChipInfoCase{"PastTheEnd", ChipTableRows, BadIndex}, ChipInfoCase{"Negative", -1, BadIndex},
        ChipInfoCase{"MostNegative", -32768, BadIndex}),
    [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------
// --pci: the card the dialogue takes, named by its location

// The two cards of the dialogue: whole runs of -c, which read no key (the
// bench's empty key script would end a run that waited for one).
struct NamedCase {
  const char* name;
  std::string pci;
  int status;
  std::string afterBanner;  // standard output after the banner and the flicker lines
  std::string error;        // standard error, all of it
};

const std::string TntChecked =
    "Chip name=TNT, VendorID=10DEh, DeviceID=0020h\n"
    "Checking for EEPROM.\n"
    "EEPROM man.ID,devcode (BF,B5) : SST 39SF010 5.0V 128Kx8, byte mode\n";

// The list of both cards, then the TNT taken without a key, and checked.
const std::string TntSelected =
    "Found multiple supported devices...\n"
    "<0> TNT              Bus=2bh PCI, Device=03h, Function=01h\n"
    "<1> GeForce2 MX      Bus=1ah AGP, Device=00h, Function=00h\n"
    "\nSelected <0> : TNT              Bus=2bh, Device=03h, Function=01h\n" +
    TntChecked;

const NamedCase NamedCases[] = {
    {"TheSecondOfTwo", "2b:03.1", 0, TntSelected, ""},
    {"WithItsDomain", "0000:2B:03.1", 0, TntSelected, ""},
    {"NothingThere", "05:00.0", 4, NoDeviceList,
     "tx_prom: --pci=05:00.0 names no supported card: no PCI function is there; tx_prom-info "
     "--cards lists the display adapters and where they are.\n"},
    {"AChipTxPromKnowsButDoesNotSupport", "03:00.0", 4, NoDeviceList,
     "tx_prom: --pci=03:00.0 names no supported card: its chip, the TNT2(Unk) (10DE:002A), is "
     "one tx_prom knows but does not work with.\n"},
    {"AnotherVendorsCard", "04:00.0", 4, NoDeviceList,
     "tx_prom: --pci=04:00.0 names no supported card: the function there is of vendor 1002, "
     "device 5159, no chip of tx_prom's; tx_prom-info --cards lists the display adapters.\n"},
};

class NamedAdapter : public Dialogue, public ::testing::WithParamInterface<NamedCase> {};

TEST_P(NamedAdapter, AnswersTheDialogueWithoutAKey) {
  AddCard(0x002A, 3);
  sim::AdapterSpec other;
  other.vendorId = 0x1002;
  other.deviceId = 0x5159;
  other.bus = 4;
  AddAdapter(other);
  const NamedCase& c = GetParam();
  EXPECT_EQ(Run({"--pci=" + c.pci, "-c"}), c.status) << output << errors;
  EXPECT_EQ(output, expected::Banner + expected::FlickerWarning + c.afterBanner);
  EXPECT_EQ(errors, c.error);
  EXPECT_EQ(machine.tones.size(), c.status == 0 ? 0u : 3u) << "the failure beeps";
}

INSTANTIATE_TEST_SUITE_P(Locations, NamedAdapter, ::testing::ValuesIn(NamedCases),
                         [](const auto& test) { return std::string(test.param.name); });

// With one supported card that the option names, nothing more is printed.
TEST_F(Detection, TheOneCardNamedOpensSilently) {
  AddCard(0x0110, 1);
  EXPECT_EQ(Run({"--pci=01:00.0", "-c"}), 0) << output << errors;
  EXPECT_EQ(output, expected::Banner + expected::FlickerWarning +
                        "Chip name=GeForce2 MX, VendorID=10DEh, DeviceID=0110h\n"
                        "Checking for EEPROM.\n"
                        "EEPROM man.ID,devcode (BF,B5) : SST 39SF010 5.0V 128Kx8, byte mode\n");
  EXPECT_EQ(errors, "");
}

struct MalformedPci {
  const char* name;
  const char* value;
  const char* problem;
};

const char* const WantsALocation =
    "wants [DOMAIN:]BB:DD.F in hex, a PCI location as tx_prom-info --cards prints it (as "
    "01:00.0)";

const MalformedPci MalformedPcis[] = {
    {"OneDigitBus", "1:00.0", WantsALocation},
    {"DeviceBeyond1Fh", "01:20.0", WantsALocation},
    {"FunctionBeyond7", "01:00.8", WantsALocation},
    {"TrailingText", "01:00.0x", WantsALocation},
    {"AnotherDomain", "0001:01:00.0",
     "names a PCI domain other than 0000, which tx_prom does not reach"},
};

class MalformedPciValue : public Detection, public ::testing::WithParamInterface<MalformedPci> {};

TEST_P(MalformedPciValue, IsACommandLineError) {
  AddCard(0x0110, 1);
  EXPECT_EQ(Run({std::string("--pci=") + GetParam().value, "-c"}), 2) << output << errors;
  EXPECT_NE(output.find("Error: processing cmdline.\n"), std::string::npos) << output;
  EXPECT_EQ(errors,
            "tx_prom: --pci=" + std::string(GetParam().value) + " " + GetParam().problem + ".\n");
  EXPECT_EQ(machine.counters.configWrites, 0u);
}

INSTANTIATE_TEST_SUITE_P(Values, MalformedPciValue, ::testing::ValuesIn(MalformedPcis),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace adapter_test
