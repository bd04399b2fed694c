/*
 * Turns the command line into one record describing the simulated PC, and builds the help and
 * version texts. Leading arguments are looked up in the option table and handed to a small parser
 * for their kind of value, and what follows them is kept for tx_prom. A parser that fails puts its
 * reason in the shared error string and returns false, which its callers pass straight up. Results
 * gather in a local record that replaces the caller's only once every check has passed. Values
 * that address the first adapter are held back until the adapters are all known.
 */
#include "platform/sim/bench_options.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <set>
#include <tuple>

#include "cli/option_table.h"
#include "eeprom/part_table.h"
#include "host/version.h"
#include "platform/sim/bench_option_table.h"
#include "platform/sim/bench_text.h"
#include "text/nearest_name.h"
#include "text/shell_quote.h"

namespace {

using sim::DecodeKeys;
using sim::ParseCNumber;
using sim::ParseDecimalNumber;
using sim::ParseHexNumber;

// How each kind of --fault value is checked.
struct FaultValueRule {
  // The kind this row serves. It must equal the row's position in the table, because RuleFor finds
  // rows by index.
  sim::FaultValue value;
  // Inclusive limit handed to the number parser. The row for None has 0 here, and ParseFault does
  // not read it for such a kind.
  std::uint32_t maximum;
  const char* wanted;  // what a bad value should have been
};

// The largest part the bench simulates is 128 KB; a fault address beyond it
// could never be reached.
constexpr auto FaultValueRules = std::to_array<FaultValueRule>({
    {sim::FaultValue::None, 0, ""},
    {sim::FaultValue::ConfigOffset, 0xFF, "a configuration offset from 0 to 0xFF (0x2E or 46)"},
    {sim::FaultValue::EepromAddress, 0x1FFFF, "an EEPROM address from 0 to 0x1FFFF (0x2E or 46)"},
});

// A row for every kind of value, in the enum's order, so a kind is its row.
constexpr bool RulesInEnumOrder() {
  for (std::size_t i = 0; i < FaultValueRules.size(); ++i) {
    // The check walks the rows, not the enumerators, so a kind added at the end of the enum needs
    // its row added by hand.
    if (FaultValueRules[i].value != static_cast<sim::FaultValue>(i)) return false;
  }
  return true;
}
// Rows put in another order stop the build here, instead of giving a fault the limit and wording
// of a different kind.
static_assert(RulesInEnumOrder());

// Plain indexing with no search and no bounds check: the kind must have a row in the table.
constexpr const FaultValueRule& RuleFor(sim::FaultValue value) {
  return FaultValueRules[static_cast<std::size_t>(value)];
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Returns false every time, so a parser can store its reason and leave in a single return
// statement.
bool Fail(std::string& error, std::string reason) {
  error = std::move(reason);
  return false;
}

// Wraps the pieces into one sentence: where "--adapter key bus" and value "300" give "bad value
// '300' for --adapter key bus: a decimal number from 0 to 255 wanted". The wanted text must
// therefore read well before the word "wanted".
bool BadValue(std::string& error, std::string_view where, std::string_view value,
              std::string_view wanted) {
  return Fail(error, "bad value " + Quoted(value) + " for " + std::string(where) + ": " +
                         std::string(wanted) + " wanted");
}

// "none", "MM:DD" codes in hex, or a name the part table spells (in any
// case), written as the part model reads it: "none", "BF:B5" or the table's
// spelling. False for anything else.
bool CanonicalPartText(std::string_view text, std::string& part) {
  // Tested first, so this word means an empty socket before the part table is asked about it.
  if (PartNamesEqual(text, "none")) {
    part = "none";
    return true;
  }
  // A colon settles the form: such text is either a valid pair of codes or refused, and is not
  // looked up as a part name.
  if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    std::uint32_t maker = 0;
    std::uint32_t device = 0;
    // Each half is limited to one byte, which also guarantees that it prints as two digits below.
    if (!ParseHexNumber(text.substr(0, colon), 0xFF, maker) ||
        !ParseHexNumber(text.substr(colon + 1), 0xFF, device)) {
      return false;
    }
    // Two digits, a colon, two digits and the terminating null take six of these eight bytes.
    char codes[8];
    std::snprintf(codes, sizeof codes, "%02X:%02X", static_cast<unsigned>(maker),
                  static_cast<unsigned>(device));
    part = codes;
    return true;
  }
  // The table's own spelling is stored in place of the user's, so later comparisons need not care
  // how it was typed.
  if (const EepromPart* row = FindPartNamed(text)) {
    part = row->partName;
    return true;
  }
  return false;
}

// Shared by --eeprom and the eeprom= key; only the where text differs. On failure part keeps its
// earlier value.
bool ParsePart(std::string_view where, std::string_view text, std::string& part,
               std::string& error) {
  if (!CanonicalPartText(text, part)) {
    return BadValue(error, where, text,
                    "MM:DD JEDEC codes in hex, a part name of the part table, or none");
  }
  return true;
}

// An empty name, as in --save= with nothing after it, is refused here, so an optional that holds a
// value holds a name with at least one character. Whether the file exists is not looked at.
bool ParseFileName(std::string_view where, std::string_view text, std::optional<std::string>& file,
                   std::string& error) {
  if (text.empty()) return Fail(error, std::string(where) + " wants a file name");
  file = std::string(text);
  return true;
}

// Applies one key to the adapter. A key without "=" arrives with no value, while "key=" arrives
// with an empty one, and the two can get different messages. The adapter is changed in place, so
// after a failure it may be half filled and must be dropped.
bool ParseAdapterKey(std::string_view key, std::optional<std::string_view> value,
                     BenchAdapter& adapter, bool& busGiven, std::string& error) {
  std::string where = "--adapter key " + std::string(key);
  std::uint32_t number = 0;
  // Catches only a missing "=". An empty value passes and is left to the parser of that key.
  // Callers must test this before they dereference value.
  auto need = [&](std::string_view wanted) {
    if (!value) return Fail(error, where + " wants a value (" + std::string(wanted) + ")");
    return true;
  };
  // The one key that is a bare switch; even "pci=" with nothing after it is refused.
  if (key == "pci") {
    if (value) return Fail(error, "--adapter key pci takes no value");
    adapter.fields.agp = false;
    return true;
  }
  if (key == "subsys" || key == "subvendor") {
    if (!need("HHHH")) return false;
    // The limit of 0xFFFF means that the cast to 16 bits below loses nothing.
    if (!ParseHexNumber(*value, 0xFFFF, number))
      return BadValue(error, where, *value, "HHHH (hex)");
    (key == "subsys" ? adapter.fields.subsystemId : adapter.fields.subsystemVendorId) =
        static_cast<std::uint16_t>(number);
    return true;
  }
  if (key == "bus" || key == "device" || key == "function") {
    // PCI gives a location 8 bits of bus, 5 of device and 3 of function, hence 255, 31 and 7.
    std::uint32_t maximum = key == "bus" ? 255 : key == "device" ? 31 : 7;
    if (!need("a decimal number")) return false;
    if (!ParseDecimalNumber(*value, maximum, number)) {
      return BadValue(error, where, *value,
                      "a decimal number from 0 to " + std::to_string(maximum));
    }
    // The largest limit above is 255, so one byte holds the number for all three keys.
    std::uint8_t n = static_cast<std::uint8_t>(number);
    if (key == "bus") {
      adapter.fields.bus = n;
      // A flag is needed because bus=0 is a valid choice, and the number alone could not show
      // whether the user gave it.
      busGiven = true;
    } else if (key == "device") {
      adapter.fields.device = n;
    } else {
      adapter.fields.function = n;
    }
    return true;
  }
  if (key == "pmc") {
    if (!need("HHHHHHHH")) return false;
    // The limit is the full 32-bit range, so the number is stored without a cast.
    if (!ParseHexNumber(*value, 0xFFFFFFFF, number)) {
      return BadValue(error, where, *value, "HHHHHHHH (hex)");
    }
    adapter.fields.pmcEnable = number;
    return true;
  }
  if (key == "eeprom") {
    if (!need("PART")) return false;
    // Set before the part is checked, which does no harm: a bad part makes the whole parse fail
    // and the adapter is discarded.
    adapter.eepromGiven = true;
    return ParsePart(where, *value, adapter.fields.eeprom, error);
  }
  if (key == "rom") {
    // Worded like the refusal in ParseFileName, so "rom" and "rom=" get the same message.
    if (!value) return Fail(error, where + " wants a file name");
    return ParseFileName(where, *value, adapter.romFile, error);
  }
  if (key == "save") {
    if (!value) return Fail(error, where + " wants a file name");
    return ParseFileName(where, *value, adapter.saveFile, error);
  }
  return Fail(error, "unknown --adapter key " + Quoted(key));
}

}  // namespace

// Without bus=, the n-th adapter sits on bus n (from 1), so that several
// cards can be described without spelling out locations.
bool ParseAdapterOption(std::string_view text, std::size_t index, BenchAdapter& adapter,
                        std::string& error) {
  // With "0110,bus=3,pci" the comma is at 4, so the device is "0110". The loop then takes "bus=3"
  // from 5 up to the comma at 10, and "pci" from 11 to the end.
  std::size_t comma = text.find(',');
  std::string_view dev = text.substr(0, comma);
  std::uint32_t deviceId = 0;
  if (!ParseHexNumber(dev, 0xFFFF, deviceId)) {
    return BadValue(error, "--adapter", dev, "a PCI device ID DEV in hex (e.g. 0110)");
  }
  adapter.fields.deviceId = static_cast<std::uint16_t>(deviceId);
  bool busGiven = false;
  // The views point into text, which outlives this set. Names go in before they are checked, so a
  // repeated key is reported as given twice before its second value is read.
  std::set<std::string_view> keysSeen;
  while (comma != std::string_view::npos) {
    std::size_t start = comma + 1;
    comma = text.find(',', start);
    // When no comma is left, npos is passed as the length and the item runs to the end of the
    // text. A comma always splits, which is why a file name given here cannot contain one.
    std::string_view item =
        text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    // Splits at the first "=", so later ones stay in the value: "rom=a=b.rom" names the file
    // a=b.rom.
    std::size_t equals = item.find('=');
    std::string_view key = item.substr(0, equals);
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = item.substr(equals + 1);
    // Reached by a trailing or doubled comma, as in "0110,", and by an item that starts with "=".
    if (key.empty()) return Fail(error, "empty key in --adapter=" + std::string(text));
    if (!keysSeen.insert(key).second) {
      return Fail(error, "--adapter key " + std::string(key) + " given twice");
    }
    if (!ParseAdapterKey(key, value, adapter, busGiven, error)) return false;
  }
  // Has to wait until the loop is over, since bus= may be any of the keys. The count includes
  // adapters that chose their own bus: the second adapter gets bus 2 whatever the first one asked
  // for.
  if (!busGiven) adapter.fields.bus = static_cast<std::uint8_t>(1 + index);
  return true;
}

namespace {

// The name picks the fault kind, the kind picks the rule, and the rule limits the value. Switching
// the fault on comes last, so a bad value leaves faults unchanged.
bool ParseFault(std::string_view text, sim::Faults& faults, std::string& error) {
  std::size_t equals = text.find('=');
  std::string_view name = text.substr(0, equals);
  const sim::FaultKind* kind = sim::FindFaultKind(name);
  if (kind == nullptr) return Fail(error, "unknown fault " + Quoted(name));
  const FaultValueRule& rule = RuleFor(kind->value);
  std::string where = "--fault=" + std::string(name);
  std::uint32_t number = 0;
  // For a kind without a value, number stays 0 and is passed to switchOn as it is.
  if (kind->value == sim::FaultValue::None) {
    if (equals != std::string_view::npos) return Fail(error, where + " takes no value");
  } else {
    if (equals == std::string_view::npos)
      return Fail(error, where + " wants =" + std::string(sim::FaultValueWord(kind->value)));
    std::string_view value = text.substr(equals + 1);
    // Takes C notation, unlike the hex-only adapter IDs: 0x2E and 46 are the same address. The
    // highest EEPROM address, 0x1FFFF, is 128 * 1024 - 1.
    if (!ParseCNumber(value, rule.maximum, number))
      return BadValue(error, where, value, rule.wanted);
  }
  // --fault is repeatable, so the duplicate check in ParseBenchOptions passes over it. The repeat
  // of a single fault shows up here, when switchOn returns false.
  if (!kind->switchOn(faults, number)) return Fail(error, where + " given twice");
  return true;
}

// The fault kinds for --help, as NAME or NAME=VALUE, after the option's own
// words and wrapped under the help's second column.
std::string FaultHelpLines() {
  // Longest line allowed, counted without its line end. The first line starts with 35 characters
  // of fixed text, so a first word of up to 41, with its comma, still fits after the space.
  constexpr std::size_t Width = 77;
  const std::string indent(21, ' ');
  std::string lines = "  --fault=NAME[=VALUE]  repeatable:";
  // Index in lines where the current line begins; the difference from lines.size() is that line's
  // length so far.
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < sim::FaultKinds.size(); ++i) {
    const sim::FaultKind& kind = sim::FaultKinds[i];
    std::string word(kind.name);
    if (kind.value != sim::FaultValue::None)
      word += "=" + std::string(sim::FaultValueWord(kind.value));
    // The comma joins the word before the width is tested, so it cannot stick out past the limit.
    // The last word gets none.
    if (i + 1 < sim::FaultKinds.size()) word += ',';
    if (lines.size() - lineStart + 1 + word.size() > Width) {
      lines += "\n" + indent;
      // Steps back over the indent just added, so that its 21 spaces count towards the new line's
      // width.
      lineStart = lines.size() - indent.size();
    } else {
      lines += ' ';
    }
    lines += word;
  }
  return lines + '\n';
}

// A bench option with its value among tx_prom's arguments was meant for the
// bench; the value of an option of tx_prom's that takes one is not.
bool NoBenchOptionAmong(const std::vector<std::string>& arguments, std::string& error) {
  // The letters of tx_prom's short options that are followed by a value. An option of that sort
  // added to tx_prom needs its letter here, or its value could be taken for a misplaced bench
  // option.
  constexpr std::string_view OptionsWithValues = "fbkso";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.size() == 2 && (argument[0] == '-' || argument[0] == '/') &&
        OptionsWithValues.find(argument[1]) != std::string_view::npos) {
      // Together with the loop's own step this passes over the value: in "-f --rom=x" the second
      // argument is a file name and is let through.
      ++i;
      continue;
    }
    for (const OptionRow& row : OptionTable) {
      // Searching backwards from position 0 can only match at the start, so this is a prefix test.
      // The "=" is part of it, so "--rom" alone passes, and so do options without a value, such as
      // --help.
      if (row.takesValue && argument.rfind("--" + std::string(row.name) + "=", 0) == 0) {
        return Fail(error, argument + " is a bench option: put it before --");
      }
    }
  }
  return true;
}

const OptionRow* FindBenchOption(std::string_view name) {
  for (const OptionRow& row : OptionTable) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// A long option that is not the bench's: one of tx_prom's, put on the wrong
// side of --, or a mistyped one, with the option it is nearest to (the
// bench's or tx_prom's) on a second line.
bool RefuseUnknownOption(const std::string& argument, std::string_view name, std::string& error) {
  // Collects the candidates for the suggestion. The bench's names go in first, then tx_prom's long
  // ones as the loop checks them.
  std::vector<std::string_view> names;
  for (const OptionRow& row : OptionTable) names.push_back(row.name);
  for (const LongOption& option : LongOptions) {
    // Only table names that begin with a dash take part, and that dash is dropped to compare with
    // a name already stripped of both. Calling front() needs each table name to be non-empty.
    if (option.name.front() != '-') continue;
    const std::string_view utility = option.name.substr(1);
    // An exact match needs no guess, so the user is told only where the option belongs.
    if (utility == name) {
      return Fail(error, ShellQuoted(argument) + " is an option of tx_prom: put it after --");
    }
    names.push_back(utility);
  }
  std::string reason = "unknown bench option " + Quoted(argument) + " (--help lists them)";
  const std::string_view nearest = NearestName(name, names);
  // An empty result means there is no suggestion to make, and the reason stays on one line.
  if (!nearest.empty()) {
    reason += "\ndid you mean --" + std::string(nearest) + "?";
    // A name found in both tables counts as the bench's and gets no advice about moving it.
    if (FindBenchOption(nearest) == nullptr)
      reason += " It is an option of tx_prom: put it after --";
  }
  return Fail(error, reason);
}

}  // namespace

// On failure options is left as it was; only error changes. The order of the bench options matters
// little, except that adapters are numbered as they come.
bool ParseBenchOptions(const std::vector<std::string>& arguments, BenchOptions& options,
                       std::string& error) {
  BenchOptions parsed;
  parsed.adapters.clear();
  // Kept apart from the record because --eeprom and --rom may come before the --adapter they apply
  // to.
  std::optional<std::string> eeprom;
  std::optional<std::string> rom;
  std::set<OptionId> seen;
  // Declared outside the loop because it also marks where tx_prom's arguments begin.
  std::size_t next = 0;
  for (; next < arguments.size(); ++next) {
    const std::string& argument = arguments[next];
    // Must be tested before the prefix below, which a lone -- would also match. The extra step
    // drops it from what tx_prom gets.
    if (argument == "--") {
      ++next;
      break;
    }
    // Here next is not advanced, so the argument that ended the bench options becomes tx_prom's
    // first.
    if (argument.rfind("--", 0) != 0) break;
    std::string_view body = std::string_view(argument).substr(2);
    std::size_t equals = body.find('=');
    std::string_view name = body.substr(0, equals);
    const OptionRow* row = FindBenchOption(name);
    if (row == nullptr) return RefuseUnknownOption(argument, name, error);
    std::string where = "--" + std::string(name);
    // The value must be in the same argument: "--rom card.rom" is refused here instead of taking
    // the next argument as the file.
    if (row->takesValue && equals == std::string_view::npos) {
      return Fail(error, where + " wants a value (" + where + "=...)");
    }
    if (!row->takesValue && equals != std::string_view::npos) {
      return Fail(error, where + " takes no value");
    }
    // Repeatable options stop at the first test and do not enter the set.
    if (!row->repeatable && !seen.insert(row->id).second) {
      return Fail(error, where + " given twice");
    }
    std::string_view value =
        equals == std::string_view::npos ? std::string_view() : body.substr(equals + 1);
    std::uint32_t number = 0;
    switch (row->id) {
      case OptionId::Adapter: {
        BenchAdapter adapter;
        // The size before the push is the number of adapters already given, so the first gets
        // index 0 and, by default, bus 1.
        if (!ParseAdapterOption(value, parsed.adapters.size(), adapter, error)) return false;
        parsed.adapters.push_back(std::move(adapter));
        break;
      }
      case OptionId::Eeprom: {
        std::string part;
        if (!ParsePart(where, value, part, error)) return false;
        eeprom = part;
        break;
      }
      case OptionId::Rom:
        if (!ParseFileName(where, value, rom, error)) return false;
        break;
      case OptionId::Save:
        if (!ParseFileName(where, value, parsed.saveFile, error)) return false;
        break;
      case OptionId::Trace:
        if (!ParseFileName(where, value, parsed.traceFile, error)) return false;
        break;
      case OptionId::Keys:
        if (!DecodeKeys(value, parsed.keys, error)) return false;
        break;
      case OptionId::KbFlags:
        // Limited to one byte, so the cast below keeps the whole number.
        if (!ParseHexNumber(value, 0xFF, number)) return BadValue(error, where, value, "HH (hex)");
        parsed.keyboardFlags = static_cast<std::uint8_t>(number);
        break;
      case OptionId::Fault:
        if (!ParseFault(value, parsed.faults, error)) return false;
        break;
      case OptionId::Summary:
        parsed.summary = true;
        break;
      // Like --help, this only sets a flag and parsing goes on, so a bad option further along
      // still makes the call fail.
      case OptionId::Version:
        parsed.version = true;
        break;
      case OptionId::Help:
        parsed.help = true;
        break;
    }
  }

  // --eeprom and --rom describe the default card, or override the first
  // --adapter's own eeprom= and rom=.
  parsed.adapterGiven = !parsed.adapters.empty();
  // Comes after adapterGiven is set, so that the default card is not mistaken for one the user
  // asked for. From here on front() is valid.
  if (parsed.adapters.empty()) parsed.adapters.push_back(BenchAdapter{});
  if (eeprom) {
    // Replaces whatever eeprom= gave, wherever the two stood on the command line.
    parsed.adapters.front().fields.eeprom = *eeprom;
    parsed.adapters.front().eepromGiven = true;
  }
  if (rom) parsed.adapters.front().romFile = *rom;
  // Records the --rom option alone: a rom= key inside --adapter fills romFile but leaves this
  // false.
  parsed.romGiven = rom.has_value();
  parsed.eepromGiven = eeprom.has_value();

  // Compared only now, when default buses are filled in, since a default can clash with a chosen
  // one: with --adapter=0110,bus=2 and then --adapter=0110, the second also lands on bus 2.
  std::set<std::tuple<int, int, int>> locations;
  for (const BenchAdapter& adapter : parsed.adapters) {
    const sim::AdapterSpec& fields = adapter.fields;
    if (!locations.insert({fields.bus, fields.device, fields.function}).second) {
      return Fail(error, "two adapters on bus " + std::to_string(fields.bus) + ", device " +
                             std::to_string(fields.device) + ", function " +
                             std::to_string(fields.function));
    }
  }

  // When the options use up all the arguments, next equals their number and the list is empty.
  parsed.utilityArguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(next),
                                 arguments.end());
  // Runs before options is assigned, so a bench option on the wrong side of -- fails the parse
  // like any other bad argument.
  if (!NoBenchOptionAmong(parsed.utilityArguments, error)) return false;
  options = std::move(parsed);
  return true;
}

// The header's extern declaration gives this constant external linkage. The title macro must
// expand to a string literal, as it is joined to its neighbours while compiling.
const char* const BenchVersionText =
    "tx_prom-sim, the simulated PC of the " TXPROM_UTILITY_TITLE "\n";

// The help before the fault kinds and after them.
constexpr const char* BenchHelpBeforeFaults =
    "Usage: tx_prom-sim [BENCH OPTION ...] [--] [ARGUMENT ...]\n"
    "\n"
    "Runs tx_prom on a simulated PC. The bench options describe that PC; the\n"
    "first argument that does not begin with --, or a lone -- (dropped), ends\n"
    "them, and every argument after goes to tx_prom unchanged. Standard input\n"
    "answers the \"YES\" confirmation. The exit status is tx_prom's. A bad bench\n"
    "option, a --rom file that cannot be read or is larger than its part, a\n"
    "--trace or --save file that cannot be written, or a key wanted when none\n"
    "is left gives one line on standard error and status 125. Only --adapter\n"
    "and --fault may be given more than once.\n"
    "\n"
    "  --adapter=DEV[,KEY=VALUE...]  an NV adapter (vendor 10DE) with PCI device\n"
    "                                ID DEV (hex, e.g. 0110); repeatable, one per\n"
    "                                card. Keys:\n"
    "      subsys=HHHH      subsystem ID (default 0000)\n"
    "      subvendor=HHHH   subsystem vendor ID (default 10DE)\n"
    "      bus=N device=N function=N\n"
    "                       its PCI location (default: the n-th adapter on bus n,\n"
    "                       device 0, function 0)\n"
    "      pci              a PCI card (no AGP capability); AGP is the default\n"
    "      pmc=HHHHHHHH     initial NV_PMC_ENABLE (default 00100000)\n"
    "      eeprom=PART      its EEPROM part, as for --eeprom\n"
    "      rom=FILE         its EEPROM contents, as for --rom (no comma in FILE)\n"
    "      save=FILE        after the run, write its whole EEPROM, as --save\n"
    "                       does the first adapter's (no comma in FILE)\n"
    "                     Default: one 0110 adapter on bus 1, device 0, function 0.\n"
    "  --eeprom=PART      the first adapter's part: MM:DD JEDEC codes in hex\n"
    "                     (BF:B5), a part name of the part table in any case\n"
    "                     (39SF010), or none (an empty socket). Unknown codes make\n"
    "                     a 64 KB part answering with them. Default BF:B5\n"
    "  --rom=FILE         the first adapter's EEPROM contents from address 0; the\n"
    "                     rest of the part is FFh. Default: a valid sample image\n"
    "                     for the adapter, with its IDs and a BMP structure\n"
    "                     (--eeprom and --rom override the first --adapter's keys).\n"
    "                     With no --adapter, the card takes its vendor, device and\n"
    "                     subsystem IDs from the image, and a line says so;\n"
    "                     without --eeprom a line names the default part\n"
    "  --save=FILE        after the run, whatever its status, write the first\n"
    "                     adapter's whole EEPROM (not after a run cut short)\n"
    "  --keys=TEXT        keys for the adapter dialogue and the restart countdown\n"
    "                     (a key left then cancels it), in order: \\e is ESC,\n"
    "                     \\xHH any code, \\\\ a backslash\n"
    "  --kbflags=HH       the keyboard flag byte at start (default 20)\n";

// Starts directly with an option line, because FaultHelpLines ends its text with a line end.
constexpr const char* BenchHelpAfterFaults =
    "  --summary          after the run, one line on standard error: time_s,\n"
    "                     window_reads, window_writes, beeps, pins, kbflags, sdp,\n"
    "                     rebooted, restart_asked (-h counted down, cancelled or\n"
    "                     not)\n"
    "  --trace=FILE       write every register and window access, with its\n"
    "                     virtual time, and every command the part decoded\n"
    "  --help             this text\n"
    "  --version          the program's name and version\n"
    "\n"
    "Numbers: DEV, HHHH, HH and HHHHHHHH are hex, with or without 0x; ADDR and OFF\n"
    "are written as in C (0x2E, 46, or 056 in octal); N is decimal.\n"
    "\n"
    "Example: tx_prom-sim --rom=card.rom --save=card.rom -- -f new.rom\n";

// The std::string in the middle is what makes both + signs work, as two plain character pointers
// cannot be added.
std::string BenchHelpText() {
  return BenchHelpBeforeFaults + FaultHelpLines() + BenchHelpAfterFaults;
}
