// The command-line parse on its own: request bits, values, settings, and the
// refusals with their exact messages and exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/option_table.h"
#include "host/console_output.h"

namespace {

const std::string UsageText =
    "Example of use: tx_prom BIOS.ROM \n"
    "                tx_prom -s4 -f BIOS.ROM -l\n\n"
    " -f<filename>  Flash the ROM using <filename>, then do compare and ~CRC32.\n"
    " <filename>    Same as -f, but forces confirmation.\n"
    " -b<filename>  Read ROM and save to <filename>.\n"
    " -k<filename>  Read ROM and compare with <filename>.\n"
    " -c            Check for supported EEPROM.\n"
    " -l            Don't light keyboard LEDs.\n"
    " -h            Reboot the PC after other tasks completed.\n"
    " -w            Write protect ROM (only works on some ROMs).\n"
    " -r            Remove ROM Write protect. (only works on some ROMs).\n"
    " -s#           Silence level:\n"
    "   #=1           No progress messages, no beeps.\n"
    "   #=2           No progress messages, no progress beeps.\n"
    "   #=3           No progress messages.\n"
    "   #=4           No progress beeps.\n"
    "   #=5           No beeps.\n";

// Printed ahead of the usage when an argument is not understood, so such rows expect CmdlineError
// + UsageText; the newline at its end separates the two.
const std::string CmdlineError = "Error: processing cmdline.\n";

const std::string LongHelpText =
    UsageText +
    "\nLong options:\n"
    " --help        Show this text.\n"
    " --version     Show the program's name and version.\n"
    " --dump=FILE   Save every cell of the EEPROM part to FILE, whatever it\n"
    "               holds, before any other operation.\n"
    " --accept-board=IMAGE:CARD\n"
    "               Take an image for board IMAGE (its subsystem ID) for a card\n"
    "               of its chip that reports CARD, with -f, a bare name or -k;\n"
    "               a flash also needs --dump=FILE. A board's memory and\n"
    "               outputs may differ: see man tx_prom.\n"
    " --pci=[DOMAIN:]BB:DD.F\n"
    "               The supported card at that PCI location (as tx_prom-info\n"
    "               --cards prints it), chosen without asking.\n"
    "See man tx_prom for the whole manual.\n";

// Runs the parse over arguments (argument 0 is added); keeps the argument
// storage alive so the borrowed file names can be checked afterwards.
struct Parse {
  // Owns the characters that argv and the file names in run point at. It must not change once the
  // constructor is done: growing it could move the strings and leave those pointers dangling.
  std::vector<std::string> storage;
  // One entry longer than storage, because of the closing null pointer.
  std::vector<char*> argv;
  // The capture is given the address of this member, so it has to exist for as long as the capture
  // is on.
  std::string output;
  // Empty when the line is accepted and the run may go on; otherwise it holds the exit code to
  // stop with.
  Stop result;

  // Belongs to this one parse, so the settings a test sees come from its own arguments and not
  // from an earlier test.
  RunState run;

  // The order matters: first the strings are copied, then pointers to them are taken, and the
  // capture is on just for the call of the parse.
  explicit Parse(const std::vector<std::string>& arguments) {
    // Because of this entry the first argument of a test is argv[1], not argv[0].
    storage.push_back("tx_prom");
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    // Pointers are taken after the last insertion. A short string may keep its characters inside
    // the string object, so an insertion that moved the objects would invalidate them.
    for (std::string& argument : storage) argv.push_back(argument.data());
    // A null pointer closes the vector as it does for main. For {"-c", "-s"} storage has 3 entries
    // and argv has 4; the count passed to the parse is 3, so the null is not counted as an
    // argument.
    argv.push_back(nullptr);
    CaptureConsoleOutput(&output);
    result = ParseCommandLine(static_cast<int>(storage.size()), argv.data(), run);
    // Detaches the console from output before any assertion runs, so that later writes cannot
    // reach a Parse that no longer exists.
    CaptureConsoleOutput(nullptr);
  }
};

// Building a std::string from a null pointer is undefined, so null becomes a marker text. That
// also keeps an unset name apart from an empty one: -f as the last argument gives "", a line
// without a file gives "(null)".
std::string Text(const char* borrowed) { return borrowed == nullptr ? "(null)" : borrowed; }

// ---- refusals: message, whether the usage follows, exit code ----

struct RefusalCase {
  // Becomes the last part of the test's name, so it must be unique among the rows and hold just
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  // Given without the program name, which Parse adds; an empty list is therefore a call with no
  // arguments.
  std::vector<std::string> arguments;
  // Includes the usage text where it follows the message. The Version row expects an empty text,
  // since the parse leaves no console output for --version and just returns 0.
  std::string expected;  // exact output
  // The rows use -1 when the usage is asked for or no argument is given, 2 for a mistake, and 0
  // for the long help and the version.
  int exitCode;
};

// The rows fix which refusal wins. An unknown option beats -? on either side of it: "-?", "-q"
// gives 2. Values are judged later than that: "-s9", "-?" prints the usage and gives -1. Of two
// bad values the silence level is reported first, even when -o comes first on the line.
class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, PrintsItsMessageAndStops) {
  const RefusalCase& c = GetParam();
  Parse parse(c.arguments);
  // ASSERT and not EXPECT, because the next line dereferences the optional, which is undefined
  // when it is empty.
  ASSERT_TRUE(parse.result.has_value());
  EXPECT_EQ(*parse.result, c.exitCode);
  // The whole text is compared, so a missing usage, an extra message or a lost newline fails the
  // row.
  EXPECT_EQ(parse.output, c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Refusal,
    ::testing::Values(
        RefusalCase{"NoArguments", {}, UsageText, -1},
        RefusalCase{"HelpAlone", {"-?"}, UsageText, -1},
        RefusalCase{"HelpWithOperations", {"-c", "-b", "x.rom", "/?"}, UsageText, -1},
        RefusalCase{"HelpWinsOverBadSilence", {"-s9", "-?", "-c"}, UsageText, -1},
        RefusalCase{"HelpWinsOverBadOverride", {"-oz", "-c", "-?"}, UsageText, -1},
        RefusalCase{"UnknownLetter", {"-x"}, CmdlineError + UsageText, 2},
        RefusalCase{"UnknownBeforeHelp", {"-q", "-?"}, CmdlineError + UsageText, 2},
        RefusalCase{"UnknownAfterHelp", {"-?", "-q"}, CmdlineError + UsageText, 2},
        RefusalCase{"DashAlone", {"-"}, CmdlineError + UsageText, 2},
        RefusalCase{"SlashAlone", {"/", "-c"}, CmdlineError + UsageText, 2},
        RefusalCase{"DigitAsLetter", {"-1"}, CmdlineError + UsageText, 2},
        RefusalCase{"NonAsciiNotFolded", {"-\xC3"}, CmdlineError + UsageText, 2},
        RefusalCase{"SilenceZero", {"-s0", "-c"},
                    "Error: silence level must be 1 through 5.\n" + UsageText, 2},
        RefusalCase{"SilenceSix", {"-s6", "-c"},
                    "Error: silence level must be 1 through 5.\n" + UsageText, 2},
        RefusalCase{"SilenceNegative", {"-s-1", "-c"},
                    "Error: silence level must be 1 through 5.\n" + UsageText, 2},
        RefusalCase{"Silence261", {"-s261", "-c"},
                    "Error: silence level must be 1 through 5.\n" + UsageText, 2},
        RefusalCase{"SilenceHuge", {"-s99999999999999999999", "-c"},
                    "Error: silence level must be 1 through 5.\n" + UsageText, 2},
        RefusalCase{"SilenceLastIsEmpty", {"-c", "-s"},
                    "Error: silence level must be 1 through 5.\n" + UsageText, 2},
        RefusalCase{"SilenceTrailingLetter", {"-s3x", "-c"},
                    "Error: Cannot extract silence level from '3x'.\n" + UsageText, 2},
        RefusalCase{"SilenceTakesNextOption", {"-s", "-f", "BIOS.ROM"},
                    "Error: Cannot extract silence level from '-f'.\n" + UsageText, 2},
        RefusalCase{"SilenceNextOnlyBlanksIsEmpty", {"-s", " \t ", "-c"},
                    "Error: silence level must be 1 through 5.\n" + UsageText, 2},
        RefusalCase{"SilenceBlankInsideArgument", {"-s ", "-c"},
                    "Error: Cannot extract silence level from ' '.\n" + UsageText, 2},
        RefusalCase{"SilenceSignOnly", {"-s+", "-c"},
                    "Error: Cannot extract silence level from '+'.\n" + UsageText, 2},
        RefusalCase{"OverrideZero", {"-o0", "-c"},
                    "Error: override level must be 1 through 3.\n" + UsageText, 2},
        RefusalCase{"OverrideFour", {"-o4", "-c"},
                    "Error: override level must be 1 through 3.\n" + UsageText, 2},
        RefusalCase{"OverrideNotNumber", {"-oab", "-c"},
                    "Error: Cannot extract override level from 'ab'.\n" + UsageText, 2},
        RefusalCase{"SilenceReportedBeforeOverride", {"-ox", "-sx", "-c"},
                    "Error: Cannot extract silence level from 'x'.\n" + UsageText, 2},
        RefusalCase{"NoOperation", {"-l", "-s2"},
                    "Please use - or / to start command line parameters.", 2},
        RefusalCase{"OnlyOverride", {"-o1"},
                    "Please use - or / to start command line parameters.", 2},
        // Help and version asked for by name end the run with 0; anything
        // that only begins with -h is a mistake, never a restart.
        RefusalCase{"LongHelp", {"--help"}, LongHelpText, 0},
        RefusalCase{"DashHelp", {"-help", "-c"}, LongHelpText, 0},
        RefusalCase{"HelpInCapitals", {"-HELP"}, LongHelpText, 0},
        RefusalCase{"SlashHelp", {"/help", "-h"}, LongHelpText, 0},
        RefusalCase{"LongHelpWinsOverQuestionMark", {"-?", "--help"}, LongHelpText, 0},
        RefusalCase{"Version", {"--version", "-c"}, "", 0},
        RefusalCase{"UnknownBeforeLongHelp", {"-x", "--help"}, CmdlineError + UsageText, 2},
        RefusalCase{"HelloIsNoRestart", {"-hello"}, CmdlineError + UsageText, 2},
        RefusalCase{"SlashHxIsNoRestart", {"/hx"}, CmdlineError + UsageText, 2},
        RefusalCase{"LongOptionMisspelt", {"--helps"}, CmdlineError + UsageText, 2},
        RefusalCase{"VersionWithOneDash", {"-version"}, CmdlineError + UsageText, 2}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

// The scan stops at the faulty argument: nothing after it is applied.
TEST(CommandLine, ScanStopsAtTheFaultyArgument) {
  // One option stands before the unknown -z and one after it, so the line shows where the scan
  // ended.
  Parse parse({"-c", "-z", "-b", "out.rom"});
  // Stop{2} is an engaged optional, so an accepted line fails this comparison as well as a wrong
  // code does.
  ASSERT_EQ(parse.result, Stop{2});
  // Tests the one bit that -b would set, because -c was scanned before the fault and may have left
  // its own.
  EXPECT_EQ(parse.run.options.Requests & RequestBackup, 0u);
  EXPECT_EQ(parse.run.options.BackupFile, nullptr);
}

// ---- accepted lines: requests, files, settings ----

constexpr const char* None = "(null)";

// What a line sets; a row states only what differs from a line that sets
// nothing but its requests.
struct AcceptCase {
  // Names the test, under the same rule as in RefusalCase. The rows use designated initialisers,
  // which must follow the order of these members, so moving a member means reordering the rows
  // too.
  const char* name;
  std::vector<std::string> arguments;
  // Must list each bit the line sets, since it is compared as a whole; a row that left it out
  // would expect 0.
  std::uint32_t requests;
  // An empty string is not the same as None: it means that the option was given but no name
  // followed, as in FlashLastGivesEmptyName.
  std::string flashFile = None, backupFile = None, compareFile = None;  // None when unset
  // 0 stands for a line without -s; the levels that -s accepts are 1 through 5.
  int silence = 0;
  // The override levels fall on the last two: -o1 sets eepromOverride, -o2 sets chipOverride and
  // -o3 sets both. A bare file name sets force, and -l turns leds off.
  bool leds = true, force = false, chipOverride = false, eepromOverride = false;
};

class Accept : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(Accept, FillsRunOptionsAndSettings) {
  const AcceptCase& c = GetParam();
  Parse parse(c.arguments);
  // The checks below mean nothing for a refused line, so the test ends here and shows what the
  // parse printed.
  ASSERT_FALSE(parse.result.has_value()) << parse.output;
  EXPECT_EQ(parse.output, "");
  // Equality instead of a mask catches stray bits: "-f", "-c" must give RequestFlash alone,
  // because -c was taken as the file name.
  EXPECT_EQ(parse.run.options.Requests, c.requests);
  EXPECT_EQ(Text(parse.run.options.FlashFile), c.flashFile);
  EXPECT_EQ(Text(parse.run.options.BackupFile), c.backupFile);
  EXPECT_EQ(Text(parse.run.options.CompareFile), c.compareFile);
  // Only the last level given counts: "-s9", "-s4" is accepted with 4, although -s9 with no later
  // level is refused as out of range.
  EXPECT_EQ(parse.run.feedback.SilenceLevel, c.silence);
  EXPECT_EQ(parse.run.feedback.LedsEnabled, c.leds);
  // A bare name leaves this set even when a later -f replaces the file: "B.ROM", "-fA.ROM" flashes
  // A.ROM and still has the flag.
  EXPECT_EQ(parse.run.ForceConfirmation, c.force);
  EXPECT_EQ(parse.run.ChipDetectOverride, c.chipOverride);
  EXPECT_EQ(parse.run.EepromDetectOverride, c.eepromOverride);
}

// The rows also fix how a value is cut out. Text in the same argument is kept as it is, so "-b
// \tx.rom" names a file that starts with a blank. A value from the next argument loses its leading
// blanks and tabs but keeps trailing ones. An option without a value ignores the rest of its
// argument, so -cw asks for the check alone.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Accept,
    ::testing::Values(
        AcceptCase{.name = "CheckDash", .arguments = {"-c"}, .requests = RequestCheck},
        AcceptCase{.name = "CheckSlashUpper", .arguments = {"/C"}, .requests = RequestCheck},
        AcceptCase{.name = "CheckDashUpper", .arguments = {"-C"}, .requests = RequestCheck},
        AcceptCase{.name = "RestOfOptionIgnored", .arguments = {"-cw"}, .requests = RequestCheck},
        AcceptCase{
            .name = "AllOperations",
            .arguments = {"-b", "b.rom", "-k", "k.rom", "-c", "-w", "-r", "-f", "f.rom", "-h"},
            .requests = RequestBackup | RequestCompare | RequestCheck | RequestWriteProtect |
                        RequestRemoveProtect | RequestFlash | RequestReboot,
            .flashFile = "f.rom",
            .backupFile = "b.rom",
            .compareFile = "k.rom"},
        AcceptCase{.name = "ValueInSameArgument",
                   .arguments = {"-fBIOS.ROM"},
                   .requests = RequestFlash,
                   .flashFile = "BIOS.ROM"},
        AcceptCase{.name = "ValueInSameArgumentKeepsBlanks",
                   .arguments = {"-b \tx.rom"},
                   .requests = RequestBackup,
                   .backupFile = " \tx.rom"},
        AcceptCase{.name = "NextValueLosesBlanksAndTabs",
                   .arguments = {"-k", " \t k.rom"},
                   .requests = RequestCompare,
                   .compareFile = "k.rom"},
        AcceptCase{.name = "NextValueKeepsTrailingBlank",
                   .arguments = {"-k", "k.rom "},
                   .requests = RequestCompare,
                   .compareFile = "k.rom "},
        AcceptCase{.name = "NextArgumentWithDashIsTaken",
                   .arguments = {"-f", "-c"},
                   .requests = RequestFlash,
                   .flashFile = "-c"},
        AcceptCase{.name = "FlashLastGivesEmptyName",
                   .arguments = {"-f"},
                   .requests = RequestFlash,
                   .flashFile = ""},
        AcceptCase{.name = "UpperValueOption",
                   .arguments = {"-FBIOS.ROM", "-B", "b.rom"},
                   .requests = RequestFlash | RequestBackup,
                   .flashFile = "BIOS.ROM",
                   .backupFile = "b.rom"},
        AcceptCase{.name = "BareArgumentForcesConfirmation",
                   .arguments = {"BIOS.ROM"},
                   .requests = RequestFlash,
                   .flashFile = "BIOS.ROM",
                   .force = true},
        AcceptCase{.name = "BareAfterFlashWins",
                   .arguments = {"-f", "A.ROM", "B.ROM"},
                   .requests = RequestFlash,
                   .flashFile = "B.ROM",
                   .force = true},
        AcceptCase{.name = "FlashAfterBareWinsButStillConfirms",
                   .arguments = {"B.ROM", "-fA.ROM"},
                   .requests = RequestFlash,
                   .flashFile = "A.ROM",
                   .force = true},
        AcceptCase{.name = "LastValueWins",
                   .arguments = {"-bone.rom", "-b", "two.rom", "-c", "-c"},
                   .requests = RequestBackup | RequestCheck,
                   .backupFile = "two.rom"},
        AcceptCase{.name = "SilenceInArgument",
                   .arguments = {"-s3", "-c"},
                   .requests = RequestCheck,
                   .silence = 3},
        AcceptCase{.name = "SilenceFromNextArgument",
                   .arguments = {"-s", "3", "-c"},
                   .requests = RequestCheck,
                   .silence = 3},
        AcceptCase{.name = "SilenceWithSignAndBlanks",
                   .arguments = {"-s", "\t +5", "-c"},
                   .requests = RequestCheck,
                   .silence = 5},
        AcceptCase{.name = "SilenceLeadingZeros",
                   .arguments = {"-s0001", "-c"},
                   .requests = RequestCheck,
                   .silence = 1},
        AcceptCase{.name = "LastSilenceWins",
                   .arguments = {"-s9", "-s4", "-c"},
                   .requests = RequestCheck,
                   .silence = 4},
        AcceptCase{
            .name = "NoLeds", .arguments = {"-L", "-c"}, .requests = RequestCheck, .leds = false},
        AcceptCase{.name = "OverrideOne",
                   .arguments = {"-o1", "-c"},
                   .requests = RequestCheck,
                   .eepromOverride = true},
        AcceptCase{.name = "OverrideTwo",
                   .arguments = {"/O2", "-c"},
                   .requests = RequestCheck,
                   .chipOverride = true},
        AcceptCase{.name = "OverrideThree",
                   .arguments = {"-o", "3", "-c"},
                   .requests = RequestCheck,
                   .chipOverride = true,
                   .eepromOverride = true},
        AcceptCase{.name = "RebootAlone", .arguments = {"-h"}, .requests = RequestReboot},
        AcceptCase{.name = "RebootInCapitals", .arguments = {"-H"}, .requests = RequestReboot},
        AcceptCase{.name = "RebootWithSlash", .arguments = {"/h"}, .requests = RequestReboot},
        AcceptCase{
            .name = "RebootWithSlashInCapitals", .arguments = {"/H"}, .requests = RequestReboot}),
    [](const auto& test) { return std::string(test.param.name); });

// A value taken from the next argument consumes it: the scan goes on after.
TEST(CommandLine, ConsumedValueIsNotScannedAgain) {
  // As an option -x would be refused with 2, so an accepted line proves that it was taken as the
  // file name of -b.
  Parse parse({"-b", "-x", "-c"});
  ASSERT_FALSE(parse.result.has_value()) << parse.output;
  EXPECT_EQ(Text(parse.run.options.BackupFile), "-x");
  // The check bit shows that the scan resumed right after the consumed value and did not skip -c.
  EXPECT_EQ(parse.run.options.Requests, RequestBackup | RequestCheck);
}

// The borrowed names point into the argument vector itself.
TEST(CommandLine, FileNamesAreBorrowedFromTheArguments) {
  Parse parse({"-fBIOS.ROM", "-b", "out.rom"});
  ASSERT_FALSE(parse.result.has_value());
  // EXPECT_EQ compares char pointers by address, not by text, so an equal copy would fail. argv[1]
  // is "-fBIOS.ROM", and adding 2 steps over "-f" to the B.
  EXPECT_EQ(parse.run.options.FlashFile, parse.argv[1] + 2);
  // argv[2] is "-b" and argv[3] its value. With no leading blanks to drop, the name starts at the
  // first character of the argument.
  EXPECT_EQ(parse.run.options.BackupFile, parse.argv[3]);
}

// ---- number conversion ----

struct NumberCase {
  // Signs and blanks cannot stand in a test name, so these rows keep GoogleTest's default
  // numbering and the failure message shows the text in quotes.
  const char* text;
  // False when characters are left over after the digits, or when blanks or a sign have no digits
  // after them. The empty string is the exception: it converts to 0.
  bool converts;
  // Not looked at when converts is false.
  std::int32_t value;
};

class Number : public ::testing::TestWithParam<NumberCase> {};

// Numbers beyond 32 bits convert and stop at the limit: 2147483648 gives INT32_MAX. This is why a
// huge silence level is refused as out of range and not as unreadable. Because empty text converts
// to 0, a closing -s is likewise reported as a level outside 1 through 5.
TEST_P(Number, ConvertsLikeDecimalStrtolAt32Bits) {
  const NumberCase& c = GetParam();
  // No row expects this value, so a conversion that reports success without storing a number is
  // noticed.
  std::int32_t value = 12345;
  EXPECT_EQ(ConvertNumber(c.text, value), c.converts) << '"' << c.text << '"';
  // After a failed conversion the test makes no demand on what value holds.
  if (c.converts) {
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Number,
    ::testing::Values(NumberCase{"", true, 0}, NumberCase{"3", true, 3},
                      NumberCase{"-1", true, -1}, NumberCase{"+7", true, 7},
                      NumberCase{" \t\n\v\f\r42", true, 42}, NumberCase{"261", true, 261},
                      NumberCase{"007", true, 7}, NumberCase{"2147483647", true, INT32_MAX},
                      NumberCase{"2147483648", true, INT32_MAX},
                      NumberCase{"99999999999999999999999", true, INT32_MAX},
                      NumberCase{"-2147483648", true, INT32_MIN},
                      NumberCase{"-2147483649", true, INT32_MIN},
                      NumberCase{"-99999999999999999999999", true, INT32_MIN},
                      NumberCase{"3x", false, 0}, NumberCase{"x3", false, 0},
                      NumberCase{"3 ", false, 0}, NumberCase{" ", false, 0},
                      NumberCase{"-", false, 0}, NumberCase{"+", false, 0},
                      NumberCase{"--1", false, 0}, NumberCase{"0x10", false, 0},
                      NumberCase{"1.5", false, 0}));
// clang-format on

// ---- the usage text ----

TEST(CommandLine, UsageIsTheSeventeenLinesExactly) {
  std::string output;
  CaptureConsoleOutput(&output);
  PrintUsage();
  CaptureConsoleOutput(nullptr);
  EXPECT_EQ(output, UsageText);
  // The two characters are looked for anywhere, so a usage line with a word such as read-only
  // would fail this too.
  EXPECT_EQ(output.find("-o"), std::string::npos);  // the override stays hidden
}

// Whether a help line describes the option `start` (" -f", " --dump"): it
// begins with it, and the option's name ends there.
bool Describes(const char* line, const std::string& start) {
  const std::string text(line);
  // rfind with position 0 can match at the start of the line and nowhere else, which makes it a
  // prefix test.
  if (text.rfind(start, 0) != 0) return false;
  // When the line ends right after the name, indexing at size() yields the null character, which
  // counts as an end of the name. The cast is needed because isalnum is undefined for negative
  // char values.
  const unsigned char next = static_cast<unsigned char>(text[start.size()]);
  // The hyphen is tested so that one long name cannot pass for the start of another: " --dump"
  // matches " --dump=FILE" but would not match " --dump-all".
  return !std::isalnum(next) && next != '-';
}

// A new option cannot come without its line: each letter has its usage
// line (but the hidden -o, and -?, which asks for the usage), each long
// option its --help line.
TEST(CommandLine, EveryOptionHasItsHelpLine) {
  // Walks the parser's own table, so a letter added there is checked without a change to this
  // test.
  for (const LetterOption& option : LetterOptions) {
    if (option.letter == 'o' || option.letter == '?') continue;
    // The leading space is part of the match, since the usage lines are indented by one: 'f'
    // becomes " -f", which fits " -f<filename>".
    const std::string start = std::string(" -") + option.letter;
    EXPECT_TRUE(std::any_of(UsageLines.begin(), UsageLines.end(),
                            [&](const char* line) { return Describes(line, start); }))
        << "no usage line for -" << option.letter;
  }
  for (const LongOption& option : LongOptions) {
    if (option.name.front() != '-') continue;  // "help": the spelling -help of --help
    // The table holds a long name with one of its two dashes, so "-dump" becomes " --dump" here.
    const std::string start = " -" + std::string(option.name);
    EXPECT_TRUE(std::any_of(LongHelpLines.begin(), LongHelpLines.end(),
                            [&](const char* line) { return Describes(line, start); }))
        << "no --help line for -" << option.name;
  }
}

}  // namespace
