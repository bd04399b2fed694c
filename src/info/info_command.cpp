/*
 * Parses the whole command line first, then prints the help, the version or the adapter list, or
 * judges the named files in the order given. A bad option therefore ends the run before any file
 * is opened. Each file's bytes pass from the reader to InspectImage, and the report is written at
 * once as text or gathered into one JSON array that is written after the last file. An unreadable
 * file does not end the loop, and the exit status keeps the gravest outcome met.
 */
#include "info/info_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "host/version.h"
#include "info/card_list.h"
#include "info/card_spec.h"
#include "info/image_report.h"
#include "platform/linux/display_functions.h"
#include "platform/linux/lockdown_mode.h"
#include "platform/linux/pci_sysfs.h"
#include "text/nearest_name.h"

// ParseInfoOptions compares against its own literals, so a new option needs a branch there, an
// entry in InfoLongOptions for the spelling hint, and its lines here. The exit statuses told at
// the end must agree with the constants in the header.
const char* const InfoHelpText =
    "Usage: tx_prom-info [--json] [--card=DEV[,subsys=HHHH][,subvendor=HHHH][,eeprom=PART]]\n"
    "                    [--accept-board=IMAGE:CARD] FILE...\n"
    "       tx_prom-info --cards [--json]\n"
    "\n"
    "Describes video BIOS image files without touching any card: the ROM they\n"
    "declare, the chip they are for, the BIOS version and ~CRC32 that tx_prom\n"
    "reports after flashing them, and whether tx_prom would flash them, in the\n"
    "words of its own checks.\n"
    "\n"
    "  --json        one JSON array, an object per file; with --cards, an\n"
    "                object with the lockdown mode and the cards\n"
    "  --card=DEV    also judge each file for that card as a flash would: DEV\n"
    "                its PCI device ID, subsys= and subvendor= its subsystem IDs\n"
    "                (hex, with or without 0x); without subsys= the subsystem\n"
    "                ID is not judged; subvendor= is accepted but not judged, as\n"
    "                the flash does not judge it; eeprom=PART the card's EEPROM\n"
    "                part (a name of the part table or MM:DD codes, as sudo\n"
    "                tx_prom -c reports it), which the image must then fit\n"
    "  --accept-board=IMAGE:CARD\n"
    "                with --card: take an image for board IMAGE (its subsystem\n"
    "                ID) for the card's board CARD, as tx_prom's option does\n"
    "  --cards       list the display adapters of this PC and how to rehearse\n"
    "                each on tx_prom-sim\n"
    "  --help        this text\n"
    "  --version     the program's name and version\n"
    "\n"
    "Exit status: 0 when every file would be flashed, 1 when one would not,\n"
    "2 for a bad command line or a file that cannot be read, 10 when standard\n"
    "output cannot be written.\n"
    "See man tx_prom-info for more.\n";

namespace {

constexpr std::size_t ReadCapacity = LoadedImageCapacity;  // as much as tx_prom reads

struct InfoOptions {
  bool json = false;
  bool cards = false;
  bool help = false;
  bool version = false;
  // Empty without --card; RunInfo then passes nullptr and the files are judged for no particular
  // card.
  std::optional<CardSpec> card;
  // Held apart from card because --accept-board may come before --card; the two are joined once
  // all arguments are read.
  std::optional<AcceptedBoard> acceptedBoard;
  std::vector<std::string> files;
};

// The result is false in every case, so a parser can print its reason and fail in one return
// statement.
bool Refuse(std::ostream& err, const std::string& reason) {
  err << "tx_prom-info: " << reason << " (see tx_prom-info --help)\n";
  return false;
}

// After a mistyped long option: the one it is nearest to, if any.
void SuggestLongOption(std::string_view argument, std::ostream& err) {
  // A single-dash argument such as -x gets no suggestion.
  if (argument.rfind("--", 0) != 0) return;
  std::vector<std::string_view> names;
  for (const InfoLongOption& option : InfoLongOptions) names.push_back(option.name);
  // Cuts out the bare name: in --jsn=1 the = is at 5, so 3 characters from position 2 give jsn.
  // Without a = the count is still huge after the subtraction, and substr stops at the end of the
  // argument.
  const std::string_view nearest = NearestName(argument.substr(2, argument.find('=') - 2), names);
  if (!nearest.empty()) err << "tx_prom-info: did you mean --" << nearest << "?\n";
}

bool ParseInfoOptions(const std::vector<std::string>& arguments, InfoOptions& options,
                      std::ostream& err) {
  bool filesOnly = false;
  for (const std::string& argument : arguments) {
    // After -- even --json is a file name. A lone - is also taken as a name and opened as such,
    // not read as standard input.
    if (filesOnly || argument.empty() || argument[0] != '-' || argument == "-") {
      options.files.push_back(argument);
    } else if (argument == "--") {
      filesOnly = true;
    } else if (argument == "--json") {
      options.json = true;
    } else if (argument == "--cards") {
      options.cards = true;
    } else if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument.rfind("--card=", 0) == 0) {
      // Parsed into a fresh CardSpec, so a repeated --card replaces the earlier one whole instead
      // of mixing with its fields.
      CardSpec card;
      std::string error;
      if (!ParseCardSpec(std::string_view(argument).substr(7), card, error)) {
        return Refuse(err, error);
      }
      options.card = card;
    } else if (argument.rfind("--accept-board=", 0) == 0) {
      AcceptedBoard board;
      if (!ParseAcceptedBoard(std::string_view(argument).substr(15), board)) {
        return Refuse(err,
                      "--accept-board wants IMAGE:CARD, two groups of four hex digits "
                      "without 0x (as 1234:00FF)");
      }
      options.acceptedBoard = board;
    } else {
      if (argument == "-h") {
        err << "tx_prom-info: -h is no option of tx_prom-info: the usage is tx_prom-info --help\n";
        return false;
      }
      // Refuse runs first so that the suggestion follows the error line it belongs to.
      const bool refused = Refuse(err, "unknown option '" + argument + "'");
      SuggestLongOption(argument, err);
      return refused;
    }
  }
  // Help and version need no file, so they skip the checks of how options combine; an unknown
  // option has already failed in the loop.
  if (options.help || options.version) return true;
  // --cards with --accept-board passes this test but is refused below, since no --card can be
  // present by then.
  if (options.cards && (!options.files.empty() || options.card)) {
    return Refuse(err, "--cards lists this PC's adapters and takes no file or --card");
  }
  if (!options.cards && options.files.empty()) return Refuse(err, "no image file given");
  if (options.acceptedBoard) {
    if (!options.card) return Refuse(err, "--accept-board goes with --card, whose board it names");
    // InspectImage receives just the CardSpec, so the accepted board has to travel inside it.
    options.card->accepted = options.acceptedBoard;
  }
  return true;
}

// The file's first bytes, up to what tx_prom would read of it; false after
// a line on err when it cannot be read, with the system's reason in `reason`.
bool ReadImageFile(const std::string& name, std::vector<std::uint8_t>& bytes, bool& longerStill,
                   std::string& reason, std::ostream& err) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    reason = std::strerror(errno);
    err << "tx_prom-info: cannot open " << name << ": " << reason << "\n";
    return false;
  }
  // The one byte beyond the capacity tells a file that exactly fills it from a longer one: a count
  // of ReadCapacity is the whole file, ReadCapacity + 1 means more follows.
  bytes.resize(ReadCapacity + 1);
  const std::size_t count = std::fread(bytes.data(), 1, bytes.size(), file);
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may overwrite errno and so lose the reason for the read failure.
  const int error = errno;
  std::fclose(file);
  if (failed) {
    reason = std::strerror(error);
    err << "tx_prom-info: cannot read " << name << ": " << reason << "\n";
    return false;
  }
  longerStill = count > ReadCapacity;
  // Drops the probe byte or the unread tail. An empty file gives an empty vector and still
  // succeeds, leaving the verdict to InspectImage.
  bytes.resize(longerStill ? ReadCapacity : count);
  return true;
}

}  // namespace

int RunInfo(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  InfoOptions options;
  if (!ParseInfoOptions(arguments, options, err)) return InfoBadCommandLine;
  if (options.help) {
    out << InfoHelpText;
    return InfoAllFlashable;
  }
  if (options.version) {
    out << "tx_prom-info, of the " << UtilityTitle << "\n";
    return InfoAllFlashable;
  }
  if (options.cards && options.json) {
    out << CardListJson(ListDisplayFunctions(), ReadLockdownMode()).dump(2) << "\n";
    return InfoAllFlashable;
  }
  if (options.cards) {
    out << CardListText(ListDisplayFunctions(), ReadLockdownMode());
    return InfoAllFlashable;
  }

  // Only ever gets graver: a file that would not be flashed lifts 0 to 1, an unreadable one sets
  // 2. Files that are unflashable, unreadable and unflashable again give 1, 2, 2.
  int status = InfoAllFlashable;
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const std::string& name : options.files) {
    std::vector<std::uint8_t> bytes;
    bool longerStill = false;
    std::string reason;
    if (!ReadImageFile(name, bytes, longerStill, reason, err)) {
      status = InfoBadCommandLine;
      // One object per file named, in order: this one says why it has no facts.
      if (options.json) array.push_back({{"file", name}, {"error", reason}});
      // Without --json the line already written to err is all that is said of this file.
      continue;
    }
    // The pointer refers into options, which outlives the loop; the same card serves each file.
    const ImageReport report =
        InspectImage(name, bytes, longerStill, options.card ? &*options.card : nullptr);
    if (!report.Flashable() && status == InfoAllFlashable) status = InfoNotFlashable;
    if (options.json) {
      array.push_back(ReportJson(report));
    } else {
      out << ReportText(report);
    }
  }
  if (options.json) {
    // File names that are not UTF-8 are written with replacement characters,
    // so that the output is JSON whatever the names.
    out << array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  }
  return status;
}
