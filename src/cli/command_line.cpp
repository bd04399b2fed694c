// The command line: one scan over the arguments sets request bits and takes
// the option values; the settings are converted and applied after the scan.
#include "cli/command_line.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "adapter/pci_config.h"
#include "cli/option_table.h"
#include "files/same_file.h"
#include "host/console_output.h"
#include "operations/operation_table.h"
#include "romimage/image_check.h"
#include "text/nearest_name.h"
#include "text/shell_quote.h"

namespace {

char FoldLetter(char c) {
  if (c >= 'A' && c <= 'Z') {
    return static_cast<char>(c - 'A' + 'a');
  }
  return c;
}

const LetterOption* FindOption(char letter) {
  for (const LetterOption& entry : LetterOptions) {
    if (entry.letter == letter) {
      return &entry;
    }
  }
  return nullptr;
}

// The white space the standard conversion skips before a number.
bool IsConversionSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The long option named after the prefix, and where its value begins (the
// end of the argument when it takes none). A name written without its value
// (--dump, --dump=) is found with an empty value.
const LongOption* FindLongOption(const char* afterPrefix, const char*& value) {
  for (const LongOption& option : LongOptions) {
    std::size_t i = 0;
    while (i < option.name.size() && FoldLetter(afterPrefix[i]) == option.name[i]) ++i;
    if (i != option.name.size()) continue;
    if (afterPrefix[i] == '\0') {
      value = afterPrefix + i;
      return &option;
    }
    if (option.value != nullptr && afterPrefix[i] == '=') {
      value = afterPrefix + i + 1;
      return &option;
    }
  }
  return nullptr;
}

// Why an argument was refused, for the line after the usage.
enum class Refusal { None, NotAnOption, ValueMissing, PathAsOption };

// Applies one option argument at argv[index]; index may move onto its value.
Refusal ApplyOption(char** argv, int& index, int argc, RunOptions& options) {
  const char* argument = argv[index];
  // On Linux every absolute path begins with the option prefix /: one that
  // goes on to another / is a path (/root/new.rom would be read as -r).
  if (argument[0] == '/' && std::string_view(argument + 1).find('/') != std::string_view::npos) {
    return Refusal::PathAsOption;
  }
  const char* longValue = nullptr;
  if (const LongOption* option = FindLongOption(argument + 1, longValue)) {
    // A value must be there: --dump= names no file.
    if (option->value != nullptr && *longValue == '\0') return Refusal::ValueMissing;
    options.Requests |= option->bit;
    if (option->value != nullptr) options.*option->value = longValue;
    return Refusal::None;
  }
  const char letter = FoldLetter(argument[1]);
  const LetterOption* entry = FindOption(letter);
  // -h restarts the PC: anything that merely begins with it (-hello) is a
  // mistake, not a request to restart.
  if (entry == nullptr || (letter == 'h' && argument[2] != '\0')) return Refusal::NotAnOption;
  options.Requests |= entry->bit;
  // Anything after a letter that takes no value is ignored: -cw is -c.
  if (entry->value != nullptr) options.*entry->value = TakeOptionValue(argv, index, argc);
  return Refusal::None;
}

// After a mistyped long option: the one of the table it is nearest to.
void SuggestLongOption(const char* argument) {
  const std::string_view typed(argument);
  if (typed.rfind("--", 0) != 0) return;
  std::vector<std::string_view> names;
  for (const LongOption& option : LongOptions) {
    if (option.name.front() == '-') names.push_back(option.name.substr(1));
  }
  const std::string_view nearest = NearestName(typed.substr(2, typed.find('=') - 2), names);
  if (nearest.empty()) return;
  ConsoleErrorPrintf("did you mean --%.*s?", static_cast<int>(nearest.size()), nearest.data());
}

// After the usage: the word refused and why, where the usage names neither.
void ExplainRefusal(const char* argument, Refusal refusal) {
  const std::string word = ShellQuoted(argument);
  switch (refusal) {
    case Refusal::None:
      return;
    case Refusal::NotAnOption:
      ConsoleErrorPrintf("%s is not an option of tx_prom; tx_prom --help lists the long options.",
                         word.c_str());
      SuggestLongOption(argument);
      return;
    case Refusal::ValueMissing:
      ConsoleErrorPrintf(
          "%s needs a value, as in --dump=FILE; tx_prom --help lists the long options.",
          word.c_str());
      return;
    case Refusal::PathAsOption:
      ConsoleErrorPrintf(
          "%s is a path, not an option: give it after -f, -b or -k, or as a path relative to "
          "this folder; tx_prom --help lists the long options.",
          word.c_str());
      return;
  }
}

// Two operations that may not name one file, and why.
struct SameFileRule {
  std::uint32_t first;
  const char* RunOptions::*firstFile;
  std::uint32_t second;
  const char* RunOptions::*secondFile;
  const char* message;  // with the two names
};

constexpr auto SameFileRules = std::to_array<SameFileRule>({
    {RequestBackup, &RunOptions::BackupFile, RequestFlash, &RunOptions::FlashFile,
     "the backup file %s and the image to flash %s are the same file; the backup would "
     "overwrite the image before it is read. Give -b another name."},
    {RequestDump, &RunOptions::dumpFile, RequestFlash, &RunOptions::FlashFile,
     "the dump file %s and the image to flash %s are the same file; the dump would overwrite "
     "the image before it is read. Give --dump another name."},
    {RequestDump, &RunOptions::dumpFile, RequestBackup, &RunOptions::BackupFile,
     "the dump file %s and the backup file %s are the same file; the backup would overwrite "
     "the dump. Give them two names."},
});

Stop RefuseWithUsage() {
  PrintUsage();
  return ExitCommandLine;
}

// --accept-board: a value of the right form, an operation that judges an
// image, and for a flash the dump that keeps the part as it was.
const char* AcceptBoardProblem(RunOptions& options) {
  if (options.acceptBoardText == nullptr) return nullptr;
  AcceptedBoard board;
  if (!ParseAcceptedBoard(options.acceptBoardText, board)) {
    return "wants IMAGE:CARD, two groups of four hex digits without 0x (as 1234:00FF)";
  }
  if ((options.Requests & (RequestFlash | RequestCompare)) == 0) {
    return "goes with -f, a bare file name or -k: it relaxes their check of the image's board";
  }
  if ((options.Requests & RequestFlash) != 0 && (options.Requests & RequestDump) == 0) {
    return "with a flash needs --dump=FILE too, so that every cell of the part is kept first";
  }
  options.acceptedBoard = board;
  return nullptr;
}

// --pci: a PCI location of domain 0 (the only one tx_prom reaches), as
// tx_prom-info --cards and the kernel write it.
const char* PciLocationProblem(RunOptions& options) {
  if (options.pciText == nullptr) return nullptr;
  std::uint32_t domain = 0;
  PciLocation location = 0;
  if (!ParsePciLocationText(options.pciText, domain, location)) {
    return "wants [DOMAIN:]BB:DD.F in hex, a PCI location as tx_prom-info --cards prints it (as "
           "01:00.0)";
  }
  if (domain != 0) return "names a PCI domain other than 0000, which tx_prom does not reach";
  options.chosenLocation = location;
  return nullptr;
}

}  // namespace

const char* TakeOptionValue(char** argv, int& index, int argc) {
  const char* argument = argv[index];
  if (argument[0] != '\0' && argument[1] != '\0' && argument[2] != '\0') {
    return argument + 2;  // -fBIOS.ROM: kept exactly as written
  }
  if (index + 1 < argc) {
    ++index;
    const char* next = argv[index];
    while (*next == ' ' || *next == '\t') {
      ++next;
    }
    return next;
  }
  return "";
}

bool ConvertNumber(const char* text, std::int32_t& value) {
  const char* cursor = text;
  while (IsConversionSpace(*cursor)) {
    ++cursor;
  }
  bool negative = false;
  if (*cursor == '+' || *cursor == '-') {
    negative = *cursor == '-';
    ++cursor;
  }
  const char* digits = cursor;
  // Accumulated as a magnitude in 64 bits and clamped, so the result does
  // not depend on how wide long is on this host.
  constexpr std::int64_t Limit = std::int64_t{INT32_MAX} + 1;
  std::int64_t magnitude = 0;
  while (*cursor >= '0' && *cursor <= '9') {
    if (magnitude <= Limit) {
      magnitude = magnitude * 10 + (*cursor - '0');
    }
    ++cursor;
  }
  if (cursor == digits) {
    // No digits: nothing was converted, the whole text is left over.
    value = 0;
    return *text == '\0';
  }
  if (negative) {
    value = magnitude >= Limit ? INT32_MIN : static_cast<std::int32_t>(-magnitude);
  } else {
    value = magnitude > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(magnitude);
  }
  return *cursor == '\0';
}

void PrintUsage() {
  for (const char* line : UsageLines) {
    ConsoleWrite(line);
  }
}

void PrintLongHelp() {
  PrintUsage();
  for (const char* line : LongHelpLines) {
    ConsoleWrite(line);
  }
}

Stop ParseCommandLine(int argc, char** argv, RunState& run) {
  RunOptions& options = run.options;
  for (int index = 1; index < argc; ++index) {
    const char* argument = argv[index];
    Refusal refusal = Refusal::None;
    if (argument[0] == '-' || argument[0] == '/') {
      refusal = ApplyOption(argv, index, argc, options);
      if (refusal != Refusal::None) options.Requests |= RequestError;
    } else {
      options.Requests |= RequestFlash;
      options.FlashFile = argument;
      run.ForceConfirmation = true;
    }
    if ((options.Requests & RequestError) != 0) {
      ConsoleWrite("Error: processing cmdline.\n");
      const Stop stop = RefuseWithUsage();
      ExplainRefusal(argument, refusal);
      return stop;
    }
  }

  if ((options.Requests & RequestLongHelp) != 0) {
    PrintLongHelp();
    return ExitSuccess;
  }
  if ((options.Requests & RequestVersion) != 0) {
    return ExitSuccess;  // the banner has said it
  }
  if (argc < 2 || (options.Requests & RequestHelp) != 0) {
    PrintUsage();
    return ExitUsageShown;
  }

  if ((options.Requests & RequestNoLeds) != 0) {
    run.feedback.LedsEnabled = false;
    options.Requests &= ~std::uint32_t{RequestNoLeds};
  }

  for (const LevelOption& option : LevelOptions) {
    if ((options.Requests & option.bit) == 0) continue;
    const char* text = options.*option.text;
    std::int32_t level = 0;
    if (!ConvertNumber(text, level)) {
      ConsolePrintf("Error: Cannot extract %s level from '%s'.\n", option.name, text);
      return RefuseWithUsage();
    }
    if (level < 1 || level > option.highest) {
      ConsolePrintf("Error: %s level must be 1 through %d.\n", option.name,
                    static_cast<int>(option.highest));
      return RefuseWithUsage();
    }
    option.apply(run, level);
    options.Requests &= ~option.bit;
  }

  if (const char* problem = AcceptBoardProblem(options)) {
    ConsoleWrite("Error: processing cmdline.\n");
    const Stop stop = RefuseWithUsage();
    ConsoleErrorPrintf("--accept-board=%s %s.", options.acceptBoardText, problem);
    return stop;
  }
  if (const char* problem = PciLocationProblem(options)) {
    ConsoleWrite("Error: processing cmdline.\n");
    const Stop stop = RefuseWithUsage();
    ConsoleErrorPrintf("--pci=%s %s.", ShownName(options.pciText).c_str(), problem);
    return stop;
  }

  if ((options.Requests & OperationBits) == 0) {
    ConsoleWrite("Please use - or / to start command line parameters.");
    return ExitCommandLine;
  }

  // The dump and the backup run first: onto the image to flash, either would
  // replace the new image with the card's own before the flash reads it; and
  // the backup would replace the dump.
  for (const SameFileRule& rule : SameFileRules) {
    if ((options.Requests & rule.first) == 0 || (options.Requests & rule.second) == 0) continue;
    const char* first = options.*rule.firstFile;
    const char* second = options.*rule.secondFile;
    if (NameSameFile(first, second)) {
      ConsoleErrorPrintf(rule.message, first, second);
      return ExitCommandLine;
    }
  }
  // Allowed, but seldom what is meant: the compare runs first, on the card
  // as it is before the flash.
  if ((options.Requests & RequestCompare) != 0 && (options.Requests & RequestFlash) != 0 &&
      NameSameFile(options.CompareFile, options.FlashFile)) {
    ConsoleErrorPrintf(
        "-k %s runs before the flash, so it compares the card as it is now; the flash compares "
        "the whole ROM with %s by itself once it is written.",
        options.CompareFile, options.FlashFile);
  }
  return GoOn;
}
