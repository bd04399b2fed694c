// The bench's option parser as a unit: what each good option text fills in,
// and that every malformed one is refused with a reason.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/bench_options.h"
#include "platform/sim/bench_text.h"

namespace {

using Args = std::vector<std::string>;

struct GoodCase {
  const char* name;
  Args arguments;
  // Runs on the record after a successful parse and looks at just the fields its case is about.
  std::function<void(const BenchOptions&)> check;
};

// at() throws when there is no adapter, so a case that skips the size check fails instead of
// reading past the vector.
const sim::AdapterSpec& FirstSpec(const BenchOptions& o) { return o.adapters.at(0).fields; }

// One option text per row, with the record it must produce. Values not mentioned by the arguments
// keep the defaults that the first row pins down, so a changed default shows up there.
const GoodCase GoodCases[] = {
    {"NoOptionsIsTheDefaultCard",
     {},
     [](const BenchOptions& o) {
       // A fatal assertion leaves just this lambda, which is enough here: nothing after the check
       // depends on it.
       ASSERT_EQ(o.adapters.size(), 1u);
       const sim::AdapterSpec& s = FirstSpec(o);
       EXPECT_EQ(s.deviceId, 0x0110);
       // The default place is bus 1, device 0, function 0. Adapters given without a location start
       // from the same place.
       EXPECT_EQ(s.bus, 1);
       EXPECT_EQ(s.device, 0);
       EXPECT_EQ(s.function, 0);
       EXPECT_TRUE(s.agp);
       EXPECT_EQ(s.eeprom, "BF:B5");
       EXPECT_EQ(s.pmcEnable, 0x00100000u);
       // Tests whether a file was named at all, which is not the same as an empty name: --rom= is
       // refused.
       EXPECT_FALSE(o.adapters[0].romFile);
       EXPECT_EQ(o.keyboardFlags, 0x20);
       EXPECT_FALSE(o.summary);
       EXPECT_FALSE(o.help);
       EXPECT_FALSE(o.saveFile);
       EXPECT_FALSE(o.traceFile);
       EXPECT_TRUE(o.keys.empty());
       EXPECT_TRUE(o.utilityArguments.empty());
     }},
    {"FirstNonOptionEndsTheBenchOptions",
     {"--summary", "-c", "--bogus=x", "--"},
     [](const BenchOptions& o) {
       // The first argument that does not begin with two dashes ends the bench's part. From there
       // on the text is passed through in order, including a later -- and an option the bench
       // would refuse if it came earlier.
       EXPECT_TRUE(o.summary);
       EXPECT_EQ(o.utilityArguments, (Args{"-c", "--bogus=x", "--"}));
       EXPECT_FALSE(o.adapters[0].romFile);
     }},
    {"LoneDoubleDashIsDroppedAndEnds",
     {"--summary", "--", "--bogus=x", "-c"},
     [](const BenchOptions& o) {
       // Here -- itself ends the bench's part, so it is removed; compare the case above, where it
       // comes after -c and stays.
       EXPECT_EQ(o.utilityArguments, (Args{"--bogus=x", "-c"}));
     }},
    {"SingleDashArgumentGoesToTheUtility",
     {"-", "--summary"},
     [](const BenchOptions& o) {
       // A lone dash counts as the utility's argument, so the --summary behind it is passed on and
       // does not set the bench's flag.
       EXPECT_FALSE(o.summary);
       EXPECT_EQ(o.utilityArguments, (Args{"-", "--summary"}));
     }},
    {"BareFileNameGoesToTheUtility",
     {"BIOS.ROM"},
     [](const BenchOptions& o) { EXPECT_EQ(o.utilityArguments, (Args{"BIOS.ROM"})); }},
    {"AdapterWithEveryKey",
     {"--adapter=0150,subsys=1A2b,subvendor=107d,bus=3,device=31,function=7,pci,pmc=0000ABCD,"
      "eeprom=29C010A,rom=card.rom"},
     [](const BenchOptions& o) {
       // The first item is the device ID and has no key, while device= is the PCI device number.
       // IDs and pmc are read as hex, bus, device and function as decimal: 31 is the largest
       // device number and 7 the largest function, and 32 and 8 are refused among the bad cases.
       ASSERT_EQ(o.adapters.size(), 1u);
       const sim::AdapterSpec& s = FirstSpec(o);
       EXPECT_EQ(s.deviceId, 0x0150);
       EXPECT_EQ(s.subsystemId, 0x1A2B);
       EXPECT_EQ(s.subsystemVendorId, 0x107D);
       EXPECT_EQ(s.bus, 3);
       EXPECT_EQ(s.device, 31);
       EXPECT_EQ(s.function, 7);
       // pci is a key without a value; it turns off the agp flag that is on by default.
       EXPECT_FALSE(s.agp);
       EXPECT_EQ(s.pmcEnable, 0x0000ABCDu);
       EXPECT_EQ(s.eeprom, "29C010A");
       EXPECT_EQ(o.adapters[0].romFile, "card.rom");
     }},
    {"AdaptersKeepTheirOrderAndOwnParts",
     {"--adapter=0110,eeprom=39SF010", "--adapter=0150,eeprom=1F:D5,bus=0,device=4"},
     [](const BenchOptions& o) {
       // Keys belong to the adapter whose option they stand in: the second one's bus and device
       // leave the first alone.
       ASSERT_EQ(o.adapters.size(), 2u);
       EXPECT_EQ(o.adapters[0].fields.deviceId, 0x0110);
       EXPECT_EQ(o.adapters[0].fields.eeprom, "39SF010");
       EXPECT_EQ(o.adapters[1].fields.deviceId, 0x0150);
       EXPECT_EQ(o.adapters[1].fields.eeprom, "1F:D5");
       EXPECT_EQ(o.adapters[1].fields.bus, 0);
       EXPECT_EQ(o.adapters[1].fields.device, 4);
     }},
    {"AdaptersWithoutBusTakeOneBusEach",
     {"--adapter=0110", "--adapter=0110", "--adapter=0028"},
     [](const BenchOptions& o) {
       // The bus comes from the adapter's position, 1 for the first, so that several cards can be
       // given without naming a place for each.
       ASSERT_EQ(o.adapters.size(), 3u);
       EXPECT_EQ(o.adapters[0].fields.bus, 1);
       EXPECT_EQ(o.adapters[1].fields.bus, 2);
       EXPECT_EQ(o.adapters[2].fields.bus, 3);
     }},
    {"EepromAndRomDescribeTheDefaultCard",
     {"--eeprom=none", "--rom=a.rom"},
     [](const BenchOptions& o) {
       // With no --adapter these two options change the default card instead of adding one.
       ASSERT_EQ(o.adapters.size(), 1u);
       EXPECT_EQ(FirstSpec(o).deviceId, 0x0110);
       EXPECT_EQ(FirstSpec(o).eeprom, "none");
       EXPECT_EQ(o.adapters[0].romFile, "a.rom");
     }},
    {"EepromAndRomOverrideTheFirstAdapterOnly",
     {"--rom=b.rom", "--adapter=0110,eeprom=29EE010,rom=a.rom", "--eeprom=DA:C8",
      "--adapter=0150,eeprom=29C512,rom=c.rom"},
     [](const BenchOptions& o) {
       // --rom stands before the first --adapter and still wins over its rom=a.rom, so the result
       // does not depend on the order of the options. The second adapter keeps its own part and
       // file.
       ASSERT_EQ(o.adapters.size(), 2u);
       EXPECT_EQ(o.adapters[0].fields.eeprom, "DA:C8");
       EXPECT_EQ(o.adapters[0].romFile, "b.rom");
       EXPECT_EQ(o.adapters[1].fields.eeprom, "29C512");
       EXPECT_EQ(o.adapters[1].romFile, "c.rom");
     }},
    {"PartNamesWithPunctuation",
     {"--eeprom=49(H)BV/LV010"},
     [](const BenchOptions& o) { EXPECT_EQ(FirstSpec(o).eeprom, "49(H)BV/LV010"); }},
    {"UnknownCodesAreAPart",
     {"--eeprom=12:34"},
     [](const BenchOptions& o) { EXPECT_EQ(FirstSpec(o).eeprom, "12:34"); }},
    // What a user types is taken as the part table or the model spells it.
    {"PartNameInAnyCase",
     {"--eeprom=39sf010"},
     [](const BenchOptions& o) { EXPECT_EQ(FirstSpec(o).eeprom, "39SF010"); }},
    {"CodesWithPrefixesAndOneDigit",
     {"--eeprom=0xbf:5"},
     [](const BenchOptions& o) { EXPECT_EQ(FirstSpec(o).eeprom, "BF:05"); }},
    {"NoneInCapitals",
     {"--eeprom=NONE"},
     [](const BenchOptions& o) { EXPECT_EQ(FirstSpec(o).eeprom, "none"); }},
    {"HexWithPrefixes",
     {"--adapter=0x0150,subsys=0X2801,subvendor=0x107d,pmc=0x00100000", "--kbflags=0x20"},
     [](const BenchOptions& o) {
       // Both 0x and 0X are taken in front of a hex value, and the digits mean the same with or
       // without them.
       EXPECT_EQ(FirstSpec(o).deviceId, 0x0150);
       EXPECT_EQ(FirstSpec(o).subsystemId, 0x2801);
       EXPECT_EQ(FirstSpec(o).subsystemVendorId, 0x107D);
       EXPECT_EQ(o.keyboardFlags, 0x20);
       EXPECT_TRUE(o.adapterGiven);
     }},
    {"FilesSummaryKbflags",
     {"--save=out.bin", "--trace=t.txt", "--summary", "--kbflags=7f"},
     [](const BenchOptions& o) {
       EXPECT_EQ(o.saveFile, "out.bin");
       EXPECT_EQ(o.traceFile, "t.txt");
       EXPECT_TRUE(o.summary);
       // Hex without a prefix: 7f is 7Fh, and 100 would be 256, one too many for a byte.
       EXPECT_EQ(o.keyboardFlags, 0x7F);
     }},
    {"KeysAreDecoded",
     {"--keys=1\\e\\x00\\xfF\\\\a"},
     [](const BenchOptions& o) {
       // After C++ unescaping the text is 1\e\x00\xfF\\a. It decodes to six bytes: \e is 1Bh, \x
       // takes exactly two hex digits in either case, and a doubled backslash is one. The 00h in
       // the middle must not end the list.
       EXPECT_EQ(o.keys, (std::vector<std::uint8_t>{'1', 0x1B, 0x00, 0xFF, '\\', 'a'}));
     }},
    {"EmptyKeys", {"--keys="}, [](const BenchOptions& o) { EXPECT_TRUE(o.keys.empty()); }},
    {"FaultsWithoutValues",
     {"--fault=pins-stuck-off", "--fault=pins-stuck-on", "--fault=map-fails",
      "--fault=ignore-commands", "--fault=sdp-on"},
     [](const BenchOptions& o) {
       // Faults add up: each --fault sets its own field, even two that seem to contradict each
       // other, such as pins stuck off and stuck on.
       EXPECT_TRUE(o.faults.pinsStuckOff);
       EXPECT_TRUE(o.faults.pinsStuckOn);
       EXPECT_TRUE(o.faults.mapFails);
       EXPECT_TRUE(o.faults.ignoreCommands);
       EXPECT_TRUE(o.faults.sdpOn);
       // This fault needs an offset, so it stays unset until one is given.
       EXPECT_FALSE(o.faults.configReadFails);
     }},
    {"FaultsWithCNumbers",
     {"--fault=config-read-fails=0x2E", "--fault=stuck-byte=46", "--fault=stuck-byte=0X1ffff",
      "--fault=page-timeout=0", "--fault=page-flaky=010", "--fault=page-miscompare=0x80"},
     [](const BenchOptions& o) {
       // A single offset into configuration space, where 256 is already too large and a second one
       // is refused as given twice.
       EXPECT_EQ(o.faults.configReadFails, 0x2E);
       // Repeated addresses are collected in the order given. The number follows C rules, so 46 is
       // decimal and 0X1ffff is hex; 1FFFFh is also the last address accepted, as 0x20000 is
       // refused.
       EXPECT_EQ(o.faults.stuckBytes, (std::vector<std::uint32_t>{46, 0x1FFFF}));
       EXPECT_EQ(o.faults.pageTimeouts, (std::vector<std::uint32_t>{0}));
       EXPECT_EQ(o.faults.pageFlaky, (std::vector<std::uint32_t>{8}));  // octal, as in C
       EXPECT_EQ(o.faults.pageMiscompares, (std::vector<std::uint32_t>{0x80}));
     }},
    {"Help", {"--help"}, [](const BenchOptions& o) { EXPECT_TRUE(o.help); }},
};

class GoodOptions : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodOptions, FillTheRecord) {
  BenchOptions options;
  std::string error;
  // A failed parse stops the test with the parser's reason, so the check never looks at a record
  // that was not filled in.
  ASSERT_TRUE(ParseBenchOptions(GetParam().arguments, options, error)) << error;
  GetParam().check(options);
}

// The case name becomes part of the test name, so it must be unique in its table and hold no
// blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Bench, GoodOptions, ::testing::ValuesIn(GoodCases),
                         [](const auto& test) { return std::string(test.param.name); });

struct BadCase {
  const char* name;
  Args arguments;
  const char* reasonPart;  // the reason names what was wrong
};

// Where the expected part is in quotes, the reason must quote the offending value itself, so that
// a user can find it in a long option. Repeats are refused even when both values agree, as with
// --save=a twice. In TwoAdaptersOneLocation the second card has no bus and takes bus 2 by its
// position, which the first has already been given.
const BadCase BadCases[] = {
    {"UnknownOption", {"--bogus"}, "'--bogus'"},
    {"UnknownOptionAfterAGoodOne", {"--summary", "--sumary"}, "'--sumary'"},
    {"TripleDash", {"---summary"}, "'---summary'"},
    {"OptionNeedsAValue", {"--rom"}, "--rom"},
    {"FlagTakesNoValue", {"--summary=yes"}, "--summary"},
    {"HelpTakesNoValue", {"--help=1"}, "--help"},
    {"EmptyFileName", {"--save="}, "--save"},
    {"EmptyRomFileName", {"--rom="}, "--rom"},
    {"EmptyTraceFileName", {"--trace="}, "--trace"},
    {"RepeatedRom", {"--rom=a", "--rom=b"}, "twice"},
    {"RepeatedSave", {"--save=a", "--save=a"}, "twice"},
    {"KbflagsNotHex", {"--kbflags=2G"}, "'2G'"},
    {"KbflagsTooLarge", {"--kbflags=100"}, "'100'"},
    {"KbflagsOnlyAPrefix", {"--kbflags=0x"}, "'0x'"},
    {"KbflagsEmpty", {"--kbflags="}, "--kbflags"},
    {"KbflagsSigned", {"--kbflags=-1"}, "'-1'"},
    {"AdapterEmpty", {"--adapter="}, "--adapter"},
    {"AdapterDeviceNotHex", {"--adapter=01G0"}, "'01G0'"},
    {"AdapterDeviceTooLarge", {"--adapter=10110"}, "'10110'"},
    {"AdapterDeviceDoublePrefix", {"--adapter=0x0x110"}, "'0x0x110'"},
    {"AdapterUnknownKey", {"--adapter=0110,colour=red"}, "colour"},
    {"AdapterEmptyKey", {"--adapter=0110,,bus=2"}, "empty key"},
    {"AdapterTrailingComma", {"--adapter=0110,"}, "empty key"},
    {"AdapterRepeatedKey", {"--adapter=0110,bus=1,bus=2"}, "twice"},
    {"AdapterSubsysTooLarge", {"--adapter=0110,subsys=12345"}, "'12345'"},
    {"AdapterSubsysMissingValue", {"--adapter=0110,subsys"}, "subsys"},
    {"AdapterSubvendorNotHex", {"--adapter=0110,subvendor=xyz"}, "'xyz'"},
    {"AdapterBusTooLarge", {"--adapter=0110,bus=256"}, "'256'"},
    {"AdapterBusHex", {"--adapter=0110,bus=0x1"}, "'0x1'"},
    {"AdapterDeviceNumberTooLarge", {"--adapter=0110,device=32"}, "'32'"},
    {"AdapterFunctionTooLarge", {"--adapter=0110,function=8"}, "'8'"},
    {"AdapterFunctionSigned", {"--adapter=0110,function=+1"}, "'+1'"},
    {"AdapterPciWithValue", {"--adapter=0110,pci=yes"}, "pci"},
    {"AdapterPmcTooLong", {"--adapter=0110,pmc=100000000"}, "'100000000'"},
    {"AdapterBadEeprom", {"--adapter=0110,eeprom=27C512"}, "'27C512'"},
    {"AdapterEmptyRom", {"--adapter=0110,rom="}, "rom"},
    {"TwoAdaptersOneLocation", {"--adapter=0110,bus=2", "--adapter=0150"}, "two adapters"},
    {"EepromUnknownName", {"--eeprom=39SF020"}, "'39SF020'"},
    {"EepromNameMisspelt", {"--eeprom=39SF01"}, "'39SF01'"},
    {"EepromRowThatIsNoPart", {"--eeprom=Overridden"}, "'Overridden'"},
    {"EepromCodesTooLarge", {"--eeprom=1BF:B5"}, "'1BF:B5'"},
    {"EepromCodesNotHex", {"--eeprom=BF:G5"}, "'BF:G5'"},
    {"EepromCodesThree", {"--eeprom=BF:B5:01"}, "'BF:B5:01'"},
    {"EepromEmpty", {"--eeprom="}, "--eeprom"},
    {"KeysLoneBackslash", {"--keys=1\\"}, "backslash"},
    {"KeysUnknownEscape", {"--keys=\\n"}, "\\n"},
    {"KeysShortHex", {"--keys=\\x4"}, "\\x"},
    {"KeysBadHex", {"--keys=\\xg0"}, "\\x"},
    {"FaultUnknown", {"--fault=pins-stuck"}, "'pins-stuck'"},
    {"FaultEmpty", {"--fault="}, "fault"},
    {"FaultNeedsValue", {"--fault=stuck-byte"}, "--fault=stuck-byte wants =ADDR"},
    {"FaultNeedsOffset", {"--fault=config-read-fails"}, "--fault=config-read-fails wants =OFF"},
    {"FaultTakesNoValue", {"--fault=sdp-on=1"}, "sdp-on"},
    {"FaultAddressBeyondLargestPart", {"--fault=page-timeout=0x20000"}, "'0x20000'"},
    {"FaultAddressEmptyHex", {"--fault=stuck-byte=0x"}, "'0x'"},
    {"FaultAddressBadOctal", {"--fault=stuck-byte=08"}, "'08'"},
    {"FaultAddressTrailingText", {"--fault=page-flaky=12k"}, "'12k'"},
    {"FaultAddressNegative", {"--fault=page-miscompare=-1"}, "'-1'"},
    {"FaultOffsetBeyondConfigSpace", {"--fault=config-read-fails=256"}, "'256'"},
    {"FaultOffsetTwice", {"--fault=config-read-fails=4", "--fault=config-read-fails=6"}, "twice"},
};

class BadOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, AreRefusedWithAReasonOnOneLine) {
  BenchOptions options;
  // The default is false, so a parser that cleared or replaced the record before failing would be
  // caught by the last check.
  options.summary = true;  // a refused parse leaves the record alone
  std::string error;
  EXPECT_FALSE(ParseBenchOptions(GetParam().arguments, options, error));
  // One line of reason; a second only names the option meant.
  const std::string reason = error.substr(0, error.find('\n'));
  // Searched in the first line alone, so a suggestion on the second cannot stand in for a reason
  // that fails to name the mistake.
  EXPECT_NE(reason.find(GetParam().reasonPart), std::string::npos) << error;
  if (reason.size() < error.size()) {
    // The second line must start right where the reason ends and be a suggestion; the next check
    // rules out a third line.
    EXPECT_EQ(error.find("\ndid you mean --"), reason.size()) << error;
    EXPECT_EQ(error.find('\n', reason.size() + 1), std::string::npos) << error;
  }
  EXPECT_TRUE(options.summary);
}

INSTANTIATE_TEST_SUITE_P(Bench, BadOptions, ::testing::ValuesIn(BadCases),
                         [](const auto& test) { return std::string(test.param.name); });

// An option that is not the bench's: tx_prom's, or one mistyped.
struct MisplacedCase {
  const char* name;
  Args arguments;
  // Compared whole, unlike a BadCase, as the wording and the line break are what these cases are
  // about.
  std::string error;
};

// Three outcomes: a known option of tx_prom is sent behind --, a near miss gets the closest name
// as a second line, and a name close to nothing gets the plain reason. The nearest name may itself
// be tx_prom's, and then the suggestion says where it goes. An argument with a blank is quoted, so
// that its end can be seen.
const MisplacedCase MisplacedCases[] = {
    {"TxPromsOptionBeforeTheDashes",
     {"--rom=card.part", "--accept-board=1234:5678", "-f", "new.rom"},
     "--accept-board=1234:5678 is an option of tx_prom: put it after --"},
    {"TxPromsDump", {"--dump=x.part"}, "--dump=x.part is an option of tx_prom: put it after --"},
    {"TxPromsPciWithABlank",
     {"--pci=01:00.0 x"},
     "'--pci=01:00.0 x' is an option of tx_prom: put it after --"},
    {"MistypedNamesTheNearest",
     {"--sumary"},
     "unknown bench option '--sumary' (--help lists them)\ndid you mean --summary?"},
    {"MistypedWithAValue",
     {"--eepron=39SF010"},
     "unknown bench option '--eepron=39SF010' (--help lists them)\ndid you mean --eeprom?"},
    {"MistypedOptionOfTxProm",
     {"--acept-board=1234:5678"},
     "unknown bench option '--acept-board=1234:5678' (--help lists them)\ndid you mean "
     "--accept-board? It is an option of tx_prom: put it after --"},
    {"NothingNear", {"--colour=red"}, "unknown bench option '--colour=red' (--help lists them)"},
};

class MisplacedOptions : public ::testing::TestWithParam<MisplacedCase> {};

TEST_P(MisplacedOptions, SayWhereTheyBelong) {
  BenchOptions options;
  std::string error;
  EXPECT_FALSE(ParseBenchOptions(GetParam().arguments, options, error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Bench, MisplacedOptions, ::testing::ValuesIn(MisplacedCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(BenchOptionsAfterTheUtilitysArguments, AreNotParsed) {
  // What is no bench option after the first utility argument is the
  // utility's business, not the bench's.
  BenchOptions options;
  std::string error;
  // --bogus passes since the bench does not know it, and --kbflags=zz passes when it stands right
  // after -f. The same text right after -c is refused below.
  ASSERT_TRUE(ParseBenchOptions({"-c", "--bogus", "-f", "--kbflags=zz"}, options, error)) << error;
  EXPECT_EQ(options.utilityArguments, (Args{"-c", "--bogus", "-f", "--kbflags=zz"}));
  // One with its value was meant for the bench: it says where it belongs.
  EXPECT_FALSE(ParseBenchOptions({"-c", "--kbflags=zz"}, options, error));
  // The complaint is about the place and not the value, although zz is no hex number either.
  EXPECT_EQ(error, "--kbflags=zz is a bench option: put it before --");
}

// The fault kinds in --help come from their table, each with the word of
// its value, wrapped under the second column as the help has always been.
TEST(BenchHelp, ListsEveryFaultKindWrappedUnderItsColumn) {
  // Pins the order of the kinds and each line break. The --summary line at the end of the expected
  // text proves that nothing follows sdp-on.
  const std::string help = BenchHelpText();
  EXPECT_NE(
      help.find("  --fault=NAME[=VALUE]  repeatable: pins-stuck-off, pins-stuck-on, map-fails,\n"
                "                     config-read-fails=OFF, stuck-byte=ADDR,\n"
                "                     page-timeout=ADDR, page-flaky=ADDR,\n"
                "                     page-miscompare=ADDR, ignore-commands, sdp-on\n"
                "  --summary "),
      std::string::npos)
      << help;
}

// Each form has its own verdict, and its value counts only if that verdict is true. For example,
// 056 is 56h as hex, 5 * 8 + 6 = 46 as C octal and 56 as decimal, while 100 is too large for FFh
// as hex but fits in the other two.
struct NumberCase {
  const char* text;
  std::uint32_t maximum;
  bool hexOk;
  std::uint32_t hexValue;
  bool cOk;
  std::uint32_t cValue;
  bool decimalOk;
  std::uint32_t decimalValue;
};

// One text through the three number forms, each against the same maximum.
const NumberCase NumberCases[] = {
    {"0", 0xFF, true, 0, true, 0, true, 0},
    {"46", 0xFF, true, 0x46, true, 46, true, 46},
    {"0x2E", 0xFF, true, 0x2E, true, 0x2E, false, 0},
    {"0X2e", 0xFF, true, 0x2E, true, 0x2E, false, 0},
    {"056", 0xFF, true, 0x56, true, 46, true, 56},
    {"2E", 0xFF, true, 0x2E, false, 0, false, 0},
    {"ff", 0xFF, true, 0xFF, false, 0, false, 0},
    {"100", 0xFF, false, 0, true, 100, true, 100},
    {"256", 0xFF, false, 0, false, 0, false, 0},
    {"FFFFFFFF", 0xFFFFFFFF, true, 0xFFFFFFFF, false, 0, false, 0},
    {"100000000", 0xFFFFFFFF, false, 0, true, 100000000, true, 100000000},
    {"4294967296", 0xFFFFFFFF, false, 0, false, 0, false, 0},
    {"99999999999999999999999", 0xFFFFFFFF, false, 0, false, 0, false, 0},
    {"", 0xFF, false, 0, false, 0, false, 0},
    {" 1", 0xFF, false, 0, false, 0, false, 0},
    {"1 ", 0xFF, false, 0, false, 0, false, 0},
    {"+1", 0xFF, false, 0, false, 0, false, 0},
    {"0x", 0xFF, false, 0, false, 0, false, 0},
    {"09", 0xFF, true, 0x09, false, 0, true, 9},
};

class Numbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, AreReadWholeAndWithinRange) {
  const NumberCase& c = GetParam();
  // No row expects 12345, so a parser that accepts a text without storing its number fails. It is
  // set again before each form, or the result of the form before could pass for the next one's.
  std::uint32_t value = 12345;
  EXPECT_EQ(sim::ParseHexNumber(c.text, c.maximum, value), c.hexOk);
  if (c.hexOk) {
    EXPECT_EQ(value, c.hexValue);
  }
  value = 12345;
  EXPECT_EQ(sim::ParseCNumber(c.text, c.maximum, value), c.cOk);
  if (c.cOk) {
    EXPECT_EQ(value, c.cValue);
  }
  value = 12345;
  EXPECT_EQ(sim::ParseDecimalNumber(c.text, c.maximum, value), c.decimalOk);
  if (c.decimalOk) {
    EXPECT_EQ(value, c.decimalValue);
  }
}

// No name function here: texts such as the empty one or those with blanks cannot be test names, so
// the rows go by their index.
INSTANTIATE_TEST_SUITE_P(Bench, Numbers, ::testing::ValuesIn(NumberCases));

}  // namespace
