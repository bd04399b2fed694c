/*
 * Tests the reading of an EEPROM's maker and device codes and their lookup in the part table.
 * OpenCard puts a card with a chosen part on the simulated machine, opens it as detection does,
 * and only then starts capturing text and counting window traffic, so the checks see the
 * identification alone. The tests call IdentifyEeprom and look at its result, the row that the
 * part pointer is left at, the printed text or the traffic. They go from known codes through codes
 * without a row, with and without the override, to silence levels and faults.
 */
#include "eeprom/identify.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/aperture.h"
#include "adapter/detection.h"
#include "cli/command_line.h"
#include "eeprom/part_table.h"
#include "host/console_output.h"
#include "platform/sim/image_builder.h"
#include "platform/sim/machine.h"
#include "support/expected_output.h"
#include "support/program_run.h"
#include "support/silence_levels.h"
#include "support/table_rows.h"

namespace {

constexpr PciLocation CardLocation = 0x0100;
constexpr std::int16_t GeForce2MxRow = ChipRow(0x0110);

const std::string NotFound = "Supported EEPROM not found.\n";
const std::string Overriding = "Overriding EEPROM detection.\n";

// A card with the given part, opened as detection opens it.
class Identification : public ProgramRun {
 protected:
  // The part is given as its codes in hex, maker first, or as "none" for an empty socket. The
  // capture and the marked counters start after the adapter is open, so what opening it sends is
  // not counted. An ASSERT here returns only from this helper, so the test body goes on even after
  // a failed opening.
  void OpenCard(const std::string& eeprom) {
    sim::AdapterSpec fields;
    fields.eeprom = eeprom;
    AddAdapter(fields);
    std::uint16_t subsystemId = 0;
    ASSERT_TRUE(OpenAdapter(run.aperture, CardLocation, GeForce2MxRow, true, subsystemId));
    CaptureConsoleOutput(&output);
    marked = machine.counters;
  }

  sim::Adapter& Card() { return machine.adapters.back(); }
  std::uint64_t WindowWrites() const { return machine.counters.windowWrites - marked.windowWrites; }
  std::uint64_t WindowReads() const { return machine.counters.windowReads - marked.windowReads; }
  // One command takes three window writes, so a complete identification shows 6 writes but 2
  // commands.
  std::uint64_t Commands() const {
    return machine.counters.commandsDecoded - marked.commandsDecoded;
  }

  // The part answers with its contents again, not with its ID codes.
  void ExpectPartBackInReadMode() {
    // The check can tell the two modes apart as long as the codes differ from the first two cells,
    // for example BFh, B5h against 55h, AAh.
    const std::vector<std::uint8_t>& cells = sim::EepromContents(Card());
    ASSERT_GE(cells.size(), 2u);
    // The part can be read only with the PROM pins on, so they are switched on here and off again
    // at the end. These reads add to WindowReads, so a test has to check its counts before it
    // calls this.
    ASSERT_TRUE(run.aperture.EnablePromPins());
    EXPECT_EQ(run.aperture.ReadPromByte(0), cells[0]);
    EXPECT_EQ(run.aperture.ReadPromByte(1), cells[1]);
    ASSERT_TRUE(run.aperture.DisablePromPins());
  }

  sim::Counters marked;
};

// ---------------------------------------------------------------------------
// Every supported part, from its codes

struct PartCase {
  const char* codes;
  const char* name;  // as the part table spells it
  // The complete output expected, so an extra line fails the test too.
  const char* line;
};

const std::vector<PartCase> PartCases = {
    {"BF:5D", "29EE512", "EEPROM man.ID,devcode (BF,5D) : SST 29EE512 5.0V 64Kx8, page mode\n"},
    {"BF:3D", "29LE/VE512",
     "EEPROM man.ID,devcode (BF,3D) : SST 29LE/VE512 2.9,2.7V 64Kx8, page mode\n"},
    {"BF:07", "29EE010", "EEPROM man.ID,devcode (BF,07) : SST 29EE010 5.0V 128Kx8, page mode\n"},
    {"BF:08", "29LE/VE010",
     "EEPROM man.ID,devcode (BF,08) : SST 29LE/VE010 2.9,2.7V 128Kx8, page mode\n"},
    {"BF:D4", "39VF512", "EEPROM man.ID,devcode (BF,D4) : SST 39VF512 2.7-3.6V 64Kx8, byte mode\n"},
    {"BF:D5", "39VF010",
     "EEPROM man.ID,devcode (BF,D5) : SST 39VF010 2.7-3.6V 128Kx8, byte mode\n"},
    {"BF:B5", "39SF010", "EEPROM man.ID,devcode (BF,B5) : SST 39SF010 5.0V 128Kx8, byte mode\n"},
    {"1F:5D", "29C512", "EEPROM man.ID,devcode (1F,5D) : Atmel 29C512 5.0V 64Kx8, page mode\n"},
    {"1F:D5", "29C010A", "EEPROM man.ID,devcode (1F,D5) : Atmel 29C010A 5.0V 128Kx8, page mode\n"},
    {"1F:3D", "29LV512", "EEPROM man.ID,devcode (1F,3D) : Atmel 29LV512 3.0V 64Kx8, page mode\n"},
    {"1F:35", "29LV/BV010A",
     "EEPROM man.ID,devcode (1F,35) : Atmel 29LV/BV010A 3.0V 128Kx8, page mode\n"},
    {"1F:03", "49F512",
     "EEPROM man.ID,devcode (1F,03) : Atmel 49F512 5.0,3.0,2.7V 64Kx8, byte mode\n"},
    {"1F:05", "49F001", "EEPROM man.ID,devcode (1F,05) : Atmel 49F001 5.0V 128Kx8, byte mode\n"},
    {"1F:04", "49F001T", "EEPROM man.ID,devcode (1F,04) : Atmel 49F001T 5.0V 128Kx8, byte mode\n"},
    {"1F:87", "49F010", "EEPROM man.ID,devcode (1F,87) : Atmel 49F010 5.0V 128Kx8, byte mode\n"},
    {"1F:17", "49(H)BV/LV010",
     "EEPROM man.ID,devcode (1F,17) : Atmel 49(H)BV/LV010 2.7-3.6V 128Kx8, byte mode\n"},
    {"01:6E", "29LV010", "EEPROM man.ID,devcode (01,6E) : AMD 29LV010 2.7vV 128Kx8, byte mode\n"},
    {"01:ED", "29LV001T", "EEPROM man.ID,devcode (01,ED) : AMD 29LV001T 2.7vV 128Kx8, byte mode\n"},
    {"01:6D", "29LV001B", "EEPROM man.ID,devcode (01,6D) : AMD 29LV001B 2.7vV 128Kx8, byte mode\n"},
    {"C2:18", "29F001T", "EEPROM man.ID,devcode (C2,18) : MX 29F001T 5.0V 128Kx8, byte mode\n"},
    {"C2:19", "29F001B", "EEPROM man.ID,devcode (C2,19) : MX 29F001B 5.0V 128Kx8, byte mode\n"},
    {"20:27", "M29W512B",
     "EEPROM man.ID,devcode (20,27) : ST M29W512B 2.7-3.6V 64Kx8, byte mode\n"},
    {"DA:C8", "W29EE512", "EEPROM man.ID,devcode (DA,C8) : WBond W29EE512 5.0V 64Kx8, page mode\n"},
};

class SupportedPart : public Identification, public ::testing::WithParamInterface<PartCase> {};

TEST_P(SupportedPart, IsIdentifiedWithItsDescription) {
  OpenCard(GetParam().codes);
  const EepromPart* part = nullptr;
  EXPECT_EQ(IdentifyEeprom(run.aperture, run.feedback, part, false), Identified);
  // The addresses are compared, so the result must be the row in the table itself and not a copy
  // with the same values.
  EXPECT_EQ(part, &PartRow(GetParam().name));
  EXPECT_EQ(output, GetParam().line);
  // Entry and exit and nothing else: two commands, two code reads.
  EXPECT_EQ(WindowWrites(), 6u);
  EXPECT_EQ(WindowReads(), 2u);
  EXPECT_EQ(Commands(), 2u);
  EXPECT_FALSE(sim::PromPinsEnabled(Card()));
  ExpectPartBackInReadMode();
}

// Cases named by codes and part, so that a part added among its maker's
// rows renames none of the others.
std::string CaseName(const PartCase& c) {
  // Test names may hold only letters, digits and underscores, so other characters are replaced:
  // "1F:17" with "49(H)BV/LV010" becomes "1F_17_49_H_BV_LV010".
  std::string name = std::string(c.codes) + "_" + c.name;
  for (char& ch : name) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // have.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// Codes without a case mark the test as failed and return the first case, so that the caller still
// gets a valid reference.
const PartCase& CaseOf(std::string_view codes) {
  for (const PartCase& c : PartCases) {
    if (c.codes == codes) return c;
  }
  ADD_FAILURE() << "no case for " << codes;
  return PartCases.front();
}

INSTANTIATE_TEST_SUITE_P(Table, SupportedPart, ::testing::ValuesIn(PartCases),
                         [](const auto& test) { return CaseName(test.param); });

// The override has no say when the part is known.
TEST_F(Identification, OverrideIsIgnoredForAKnownPart) {
  OpenCard("BF:B5");
  const EepromPart* part = nullptr;
  EXPECT_EQ(IdentifyEeprom(run.aperture, run.feedback, part, true), Identified);
  EXPECT_EQ(part, &PartRow("39SF010"));
  EXPECT_EQ(output, CaseOf("BF:B5").line);
}

// ---------------------------------------------------------------------------
// Codes that match no row

struct UnmatchedCase {
  const char* name;
  // An empty socket reads as FFh, FFh, so "none" prints the same codes as a part that really
  // answers with them.
  const char* eeprom;
  const char* codes;  // as printed
};

// The last two rows show that both codes must match in the same table row. B5h is a device code of
// maker BFh, so 1Fh with B5h finds nothing, although each code is in the table.
const std::vector<UnmatchedCase> UnmatchedCases = {
    {"Unlisted", "12:34", "(12,34) : "},
    // Rows 0 and 1 hold codes 00h, 00h and are never candidates.
    {"ZeroCodes", "00:00", "(00,00) : "},
    {"EmptySocket", "none", "(FF,FF) : "},
    {"AllOnesCodes", "FF:FF", "(FF,FF) : "},
    {"KnownMakerOnly", "BF:01", "(BF,01) : "},
    {"KnownDeviceOfAnotherMaker", "1F:B5", "(1F,B5) : "},
};

class UnmatchedPart : public Identification, public ::testing::WithParamInterface<UnmatchedCase> {};

TEST_P(UnmatchedPart, IsNotSupported) {
  OpenCard(GetParam().eeprom);
  // Starts at a real row, to show that a failed lookup moves the pointer to the unknown row
  // instead of leaving it alone.
  const EepromPart* part = &PartRow("39SF010");
  EXPECT_EQ(IdentifyEeprom(run.aperture, run.feedback, part, false), NotSupported);
  EXPECT_EQ(part, &EepromPartTable[UnknownPartRow]);
  // The code line has no line end of its own; the not-found message completes it.
  EXPECT_EQ(output, std::string("EEPROM man.ID,devcode ") + GetParam().codes + NotFound);
  EXPECT_FALSE(sim::PromPinsEnabled(Card()));
}

TEST_P(UnmatchedPart, WithTheOverrideIsTheOverriddenRow) {
  OpenCard(GetParam().eeprom);
  const EepromPart* part = nullptr;
  EXPECT_EQ(IdentifyEeprom(run.aperture, run.feedback, part, true), Identified);
  ASSERT_EQ(part, &EepromPartTable[OverriddenPartRow]);
  EXPECT_EQ(part->kind, PartOverridden);
  EXPECT_EQ(part->writeUnit, 0);
  EXPECT_FALSE(part->eraseBeforeWrite);
  EXPECT_EQ(output,
            std::string("EEPROM man.ID,devcode ") + GetParam().codes + NotFound + Overriding);
}

INSTANTIATE_TEST_SUITE_P(Codes, UnmatchedPart, ::testing::ValuesIn(UnmatchedCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A part that ignores commands shows its first two ROM bytes as its codes.
TEST_F(Identification, APartThatDoesNotAnswerShowsItsContents) {
  OpenCard("BF:B5");
  const std::vector<std::uint8_t>& cells = sim::EepromContents(Card());
  // Fixes the codes expected below: 55h, AAh is the signature that starts an option ROM image. No
  // row has this pair, so the part comes out as not supported although it is a listed one.
  ASSERT_EQ(cells[0], 0x55);
  ASSERT_EQ(cells[1], 0xAA);
  machine.faults.ignoreCommands = true;
  const EepromPart* part = nullptr;
  EXPECT_EQ(IdentifyEeprom(run.aperture, run.feedback, part, false), NotSupported);
  EXPECT_EQ(output, "EEPROM man.ID,devcode (55,AA) : " + NotFound);
}

// ---------------------------------------------------------------------------
// Silence levels

class IdentificationSilence : public Identification,
                              public ::testing::WithParamInterface<SilenceLevel> {};

TEST_P(IdentificationSilence, HoldsBackOnlyTheCodeAndPartLines) {
  // A level without messages drops only this beginning of the line. The not-found and overriding
  // messages are expected at each level.
  const std::string prefix = GetParam().messages ? "EEPROM man.ID,devcode (12,34) : " : "";
  OpenCard("12:34");
  run.feedback.SilenceLevel = GetParam().level;
  const EepromPart* part = nullptr;

  EXPECT_EQ(IdentifyEeprom(run.aperture, run.feedback, part, false), NotSupported);
  EXPECT_EQ(output, prefix + NotFound);

  output.clear();
  EXPECT_EQ(IdentifyEeprom(run.aperture, run.feedback, part, true), Identified);
  EXPECT_EQ(output, prefix + NotFound + Overriding);
}

TEST_P(IdentificationSilence, KnownPartLine) {
  OpenCard("DA:C8");
  run.feedback.SilenceLevel = GetParam().level;
  const EepromPart* part = nullptr;
  EXPECT_EQ(IdentifyEeprom(run.aperture, run.feedback, part, false), Identified);
  EXPECT_EQ(output, GetParam().messages ? CaseOf("DA:C8").line : "");
}

INSTANTIATE_TEST_SUITE_P(Levels, IdentificationSilence, ::testing::ValuesIn(SilenceLevels),
                         [](const auto& test) { return LevelName(test.param); });

// ---------------------------------------------------------------------------
// Access failures: row 0 whatever the part pointed at before

TEST_F(Identification, PinsThatStayOffSendNothing) {
  OpenCard("BF:B5");
  machine.faults.pinsStuckOff = true;
  const EepromPart* part = &PartRow("39SF010");
  // The override is asked for, yet it does not turn the failure into success. It applies to codes
  // that match no row, not to a part that could not be reached.
  EXPECT_EQ(IdentifyEeprom(run.aperture, run.feedback, part, true), AccessFailed);
  EXPECT_EQ(part, &EepromPartTable[UnknownPartRow]);
  EXPECT_EQ(output, expected::PinsNotEnabled);
  EXPECT_EQ(WindowWrites(), 0u);
  EXPECT_EQ(WindowReads(), 0u);
}

// The codes were read, but are not looked up.
TEST_F(Identification, PinsThatStayOnFailWithoutTheCodeLine) {
  OpenCard("BF:B5");
  machine.faults.pinsStuckOn = true;
  const EepromPart* part = &PartRow("39SF010");
  EXPECT_EQ(IdentifyEeprom(run.aperture, run.feedback, part, true), AccessFailed);
  EXPECT_EQ(part, &EepromPartTable[UnknownPartRow]);
  EXPECT_EQ(output, "Error: Could not disable the PROM pins.\n");
  // Entry and exit were both decoded, so the part has left ID mode even though the call fails and
  // prints no codes.
  EXPECT_EQ(Commands(), 2u);
}

// With the refresh clock stopped the exit command still goes out and the
// pins still go off, so the part is left in read mode.
TEST_F(Identification, AStoppedRefreshClockStillLeavesThePartInReadMode) {
  OpenCard("BF:B5");
  machine.faults.refreshStuck = true;
  const EepromPart* part = &PartRow("39SF010");
  EXPECT_EQ(IdentifyEeprom(run.aperture, run.feedback, part, false), AccessFailed);
  EXPECT_EQ(part, &EepromPartTable[UnknownPartRow]);
  EXPECT_EQ(output, "Error: The refresh timer (port 61h) is not running.\n");
  EXPECT_EQ(WindowWrites(), 6u);
  EXPECT_EQ(Commands(), 2u);
  EXPECT_FALSE(sim::PromPinsEnabled(Card()));
  // This works with the clock still stopped, since switching the pins and reading bytes do not
  // depend on it.
  ExpectPartBackInReadMode();
}

// Nothing is kept between calls: each identification reads the part afresh.
TEST_F(Identification, EachCallReadsThePartAgain) {
  OpenCard("BF:B5");
  const EepromPart* part = nullptr;
  EXPECT_EQ(IdentifyEeprom(run.aperture, run.feedback, part, false), Identified);
  // From here on the same part answers with its contents, so a remembered first result would show
  // up as Identified.
  machine.faults.ignoreCommands = true;
  EXPECT_EQ(IdentifyEeprom(run.aperture, run.feedback, part, false), NotSupported);
  EXPECT_EQ(part, &EepromPartTable[UnknownPartRow]);
}

}  // namespace
