#include "info/image_report.h"

#include <cstdarg>
#include <cstdio>

namespace {

// GCC takes this attribute on a declaration but not after the declarator of a definition, hence
// the separate line. It lets the compiler check the values, from argument 2 on, against the format
// in argument 1.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[512];
  std::va_list values;
  va_start(values, format);
  // A longer result is cut at 511 characters, so text of unbounded length, such as a file name, is
  // better joined as std::string.
  std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  return text;
}

std::string Hex4(std::uint16_t value) { return Format("%04X", static_cast<unsigned>(value)); }

// Meant for an unknown or unsupported chip; the null case has to return before chip->name is read.
std::string ChipProblem(const ImageIds& ids, const ChipEntry* chip) {
  if (chip == nullptr) {
    return Format("vendor %04Xh, device %04Xh is no chip that tx_prom knows",
                  static_cast<unsigned>(ids.vendorId), static_cast<unsigned>(ids.deviceId));
  }
  return Format("the %s (vendor %04Xh, device %04Xh) is a chip that tx_prom does not support",
                chip->name, static_cast<unsigned>(ids.vendorId),
                static_cast<unsigned>(ids.deviceId));
}

// The identity check of a flash on that card, in its words.
void CheckAgainstCard(const ImageIds& ids, const CardSpec& card,
                      std::vector<std::string>& problems) {
  // chipRow is an index into this same table, set when ParseCardSpec succeeds. Its default of 0 is
  // a valid row as well, so an unparsed CardSpec would be judged as the first chip.
  const ChipEntry& chip = SupportedChipTable[static_cast<std::size_t>(card.chipRow)];
  // Without subsys= the card's subsystem ID is not known: the chip alone is
  // judged.
  const std::uint16_t subsystem = card.subsystemGiven ? card.subsystemId : ids.subsystemId;
  // When the image's own subsystem ID stands in for the card's, both sides hold the same value, so
  // that ID cannot tell them apart.
  const CardIds cardIds{chip.vendorId, chip.deviceId, subsystem};
  const IdentityVerdict verdict = JudgeIdentity(ids, cardIds);
  // A wrong chip ends the check here, before the accepted board is looked at, so --accept-board
  // cannot excuse it.
  if (verdict == IdentityVerdict::OtherChip) {
    problems.push_back(Format(
        "ROMfile PCI Vendor, Device ID (%04Xh,%04Xh), doesn't match chip PCI Vendor, Device ID "
        "(%04Xh,%04Xh): the binary wasn't written for this graphics chip",
        static_cast<unsigned>(ids.vendorId), static_cast<unsigned>(ids.deviceId),
        static_cast<unsigned>(chip.vendorId), static_cast<unsigned>(chip.deviceId)));
    return;
  }
  // This has to come before the plain OtherAdapter case, which would record the problem. The
  // accepted board is read only once it is known to be present.
  if (verdict == IdentityVerdict::OtherAdapter && card.accepted &&
      BoardAccepted(ids, cardIds, *card.accepted)) {
    return;  // the flash takes it with --accept-board, as it says
  }
  if (verdict == IdentityVerdict::OtherAdapter) {
    problems.push_back(
        Format("ROMfile PCI Subsystem ID (%04Xh), doesn't match chip PCI Subsystem ID (%04Xh): the "
               "binary wasn't written for this graphics adapter",
               static_cast<unsigned>(ids.subsystemId), static_cast<unsigned>(card.subsystemId)));
  }
}

std::string ChecksumLine(const RomChecksum& checksum) {
  switch (checksum.outcome) {
    // Sound means that the sum could be computed, not that it is zero. A byte 02h of 80h gives 128
    // x 512 = 65,536 bytes to sum.
    case ChecksumOutcome::Sound:
      return Format(
          "checksum: %02Xh over %u bytes (byte 02h x 512)%s", static_cast<unsigned>(checksum.sum),
          static_cast<unsigned>(checksum.length),
          checksum.sum == 0 ? "" : "; not 00h, so a system BIOS would not start the card");
    case ChecksumOutcome::NoLength:
      return "checksum: none (byte 02h declares a length of 0)";
    case ChecksumOutcome::FileShorter:
      // A length of 0 here means that the file ended before the length byte itself, so there is no
      // declared size to print.
      if (checksum.length == 0) return "checksum: none (the file ends before byte 02h)";
      return Format("checksum: none (the file ends before the %u bytes byte 02h declares)",
                    static_cast<unsigned>(checksum.length));
  }
  return {};
}

std::string ChainEndText(const ImageChain& chain) {
  switch (chain.end) {
    case ChainEnd::LastImageFlag:
      return "at the last-image flag";
    case ChainEnd::ZeroLength:
      return "at an image that declares a length of 0";
    case ChainEnd::FileEnd:
      return "at the file's end";
    // This case leaves the switch because its text needs endOffset, which the last return formats.
    case ChainEnd::NoImageHeader:
      break;
  }
  return Format("at %06Xh, where no 55h AAh and PCIR begin an image",
                static_cast<unsigned>(chain.endOffset));
}

// Each image of the file, and where the walk through them ended.
std::vector<std::string> ChainLines(const ImageChain& chain) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < chain.images.size(); ++i) {
    const ChainedImage& image = chain.images[i];
    const char* name = CodeTypeName(image.codeType);
    // A code type without a name prints as the bare number: name is null then, and the three %s
    // around it get empty strings, as a null pointer must not reach %s.
    lines.push_back(
        Format("image %u: at %06Xh, %u bytes, code type %u%s%s%s, class %06Xh, vendor "
               "%04Xh, device %04Xh%s",
               static_cast<unsigned>(i + 1), static_cast<unsigned>(image.offset),
               static_cast<unsigned>(image.length), static_cast<unsigned>(image.codeType),
               name != nullptr ? " (" : "", name != nullptr ? name : "", name != nullptr ? ")" : "",
               static_cast<unsigned>(image.classCode), static_cast<unsigned>(image.vendorId),
               static_cast<unsigned>(image.deviceId), image.last ? ", the last" : ""));
  }
  lines.push_back("images: " + std::to_string(chain.images.size()) + ", the walk ending " +
                  ChainEndText(chain) +
                  (chain.images.size() > 1 ? "; tx_prom flashes the first" : ""));
  return lines;
}

// Both branches are built as JSON values because the conditional operator needs a common type. The
// value is evaluated even when present is false, so callers pass 0 and do not read an absent
// field.
nlohmann::ordered_json HexOrNull(bool present, std::uint16_t value) {
  return present ? nlohmann::ordered_json(Hex4(value)) : nlohmann::ordered_json(nullptr);
}

}  // namespace

ImageReport InspectImage(const std::string& file, const std::vector<std::uint8_t>& bytes,
                         bool longerStill, const CardSpec* card) {
  ImageReport report;
  report.file = file;
  report.facts = DescribeImage(bytes.data(), static_cast<std::uint32_t>(bytes.size()), longerStill);
  report.fileKind = RecognizeFileKind(bytes.data(), bytes.size());
  const ImageFacts& facts = report.facts;
  if (facts.ids) report.chip = FindChip(facts.ids->vendorId, facts.ids->deviceId);

  // In the order the flash decides: the card's identity, then the image.
  if (card != nullptr) {
    report.checkedAgainstCard = true;
    report.subsystemJudged = card->subsystemGiven;
    CheckAgainstCard(ReadIdentityIds(bytes.data(), static_cast<std::uint32_t>(bytes.size())), *card,
                     report.problems);
  }
  // The card's own part, when --card names it, decides the fit as the
  // flash would.
  ImageCheck check = facts.check;
  if (card != nullptr && card->partCapacity != 0 && check.problem == ImageProblem::None) {
    check = CheckImageForFlash(bytes.data(), static_cast<std::uint32_t>(bytes.size()), longerStill,
                               card->partCapacity);
  }
  if (card != nullptr) report.partGiven = card->partCapacity != 0;
  if (check.problem != ImageProblem::None) {
    report.problems.push_back(DescribeImageProblem(check, file));
    report.advice = AdviseOnImageProblem(check, file);
  }
  if (facts.ids && (report.chip == nullptr || !report.chip->supported)) {
    report.problems.push_back(ChipProblem(*facts.ids, report.chip));
  }
  // The flash asks before it writes such an image; a typed YES goes on. An
  // image refused for another reason (a padded dump) is told of it too, as
  // cutting it to its ROM would not mend it.
  if (facts.checksum && !facts.checksum->Starts()) {
    const std::string problem = DescribeChecksumProblem(*facts.checksum, file) +
                                ", so a system BIOS would not start the card";
    if (facts.check.problem == ImageProblem::None) {
      report.askForYes = problem;
    } else if (facts.checksum->outcome == ChecksumOutcome::Sound) {
      report.problems.push_back(problem);
    }
  }
  return report;
}

std::string ReportText(const ImageReport& report) {
  const ImageFacts& f = report.facts;
  std::string text = report.file + ": " + FileLengthText(f.check) + "\n";
  // Each item is indented by two spaces; callers that pass two more get the deeper level used
  // under the verdict.
  auto line = [&text](const std::string& item) { text += "  " + item + "\n"; };
  // The sizes 0 and 1 are split off first: an empty file has no first byte to print, and a single
  // byte cannot hold the two-byte signature.
  if (f.size == 0) {
    line("empty");
  } else if (f.size == 1) {
    line(Format("ROM signature 55h AAh: missing (the one byte is %02Xh)",
                static_cast<unsigned>(f.check.firstBytes[0])));
  } else {
    line(f.signature ? "ROM signature 55h AAh: present" : "ROM signature 55h AAh: missing");
  }
  if (!f.signature && f.size > 0) {
    if (report.fileKind != nullptr) {
      line(Format("file kind: %s; %s", report.fileKind->what, report.fileKind->advice));
    }
  }
  if (f.signature) {
    if (f.pciData) {
      // codeType is read on the strength of pciData alone, so DescribeImage has to set the two
      // together.
      line(Format("PCI data structure: at %04Xh, code type %u%s", static_cast<unsigned>(*f.pciData),
                  static_cast<unsigned>(*f.codeType), *f.codeType == 0 ? " (x86)" : ""));
    } else {
      line("PCI data structure: missing");
    }
    line(f.displayBlock ? Format("display configuration block: at %04Xh, %u bytes",
                                 static_cast<unsigned>(f.displayBlock->offset),
                                 static_cast<unsigned>(f.displayBlock->length))
                        : std::string("display configuration block: none"));
    if (!f.chain.images.empty()) {
      for (const std::string& item : ChainLines(f.chain)) line(item);
    }
  }
  if (f.romSize != 0) {
    // The size counts only the bytes that were read. With a ROM size of 65,536 and as many bytes
    // read, longerStill makes the answer "longer" and not "as long".
    const char* match = f.size == f.romSize && !f.longerStill ? "the file is as long"
                        : f.size < f.romSize                  ? "the file is shorter"
                                                              : "the file is longer";
    line(Format("ROM size: %u bytes; %s", static_cast<unsigned>(f.romSize), match));
  }
  if (f.ids) {
    const std::string chip = report.chip == nullptr
                                 ? "a chip tx_prom does not know"
                                 : std::string(report.chip->name) +
                                       (report.chip->supported ? ", supported by tx_prom"
                                                               : ", not supported by tx_prom");
    line(Format("vendor %04Xh, device %04Xh: %s", static_cast<unsigned>(f.ids->vendorId),
                static_cast<unsigned>(f.ids->deviceId), chip.c_str()));
    if (f.nvImage) {
      line(Format("subsystem vendor %04Xh, subsystem %04Xh",
                  static_cast<unsigned>(f.ids->subsystemVendorId),
                  static_cast<unsigned>(f.ids->subsystemId)));
    } else {
      line("subsystem IDs: none, not an NV image (another vendor's words at 54h are no IDs)");
    }
  }
  if (f.bmpOffset) {
    line(Format("BMP structure: at %04Xh; BIOS version %s", static_cast<unsigned>(*f.bmpOffset),
                f.biosVersion ? f.biosVersion->c_str() : "unavailable (Control Block version 0)"));
  } else if (f.ids && !f.nvImage) {
    // These cases go from the found structure to the reasons for its absence. "Not found" is said
    // only when the file holds the whole ROM size; for a shorter file nothing is said, as the
    // structure could lie in the part that is cut off.
    line("BMP structure: none, not an NV image");
  } else if (f.romSize != 0 && f.size >= f.romSize) {
    line("BMP structure: not found");
  }
  if (f.crc32) {
    line(Format("~CRC32: %08Xh (as tx_prom reports it after flashing this file)",
                static_cast<unsigned>(*f.crc32)));
  }
  if (f.checksum) line(ChecksumLine(*f.checksum));
  if (f.minPartKb) line(Format("fits a %u KB EEPROM part", static_cast<unsigned>(*f.minPartKb)));
  // minPartKb is tested as well because the line quotes it; without it there is no size to name.
  if (report.checkedAgainstCard && !report.partGiven && f.minPartKb) {
    line(
        Format("part: not judged, as --card gave no eeprom=; the image needs a part of at least "
               "%u KB (sudo tx_prom -c names the card's)",
               static_cast<unsigned>(*f.minPartKb)));
  }
  if (report.checkedAgainstCard && !report.subsystemJudged) {
    line(
        "subsystem: not judged, as --card gave no subsys= (tx_prom-info --cards shows the "
        "card's)");
  }
  // Flashable() comes first because askForYes may be set beside a problem, and a refusal outranks
  // the question.
  if (report.Flashable() && !report.askForYes.empty()) {
    line(std::string("verdict: tx_prom would ask for a typed YES before it flashes it onto ") +
         (report.checkedAgainstCard ? "that card" : "a card of its chip") + ":");
    line("  " + report.askForYes);
  } else if (report.Flashable()) {
    line(report.checkedAgainstCard ? "verdict: tx_prom would flash it onto that card"
                                   : "verdict: tx_prom would flash it onto a card of its chip");
  } else {
    line("verdict: tx_prom would not flash it:");
    // Every reason is listed, in the order InspectImage found them, and the advice follows last.
    for (const std::string& problem : report.problems) line("  " + problem);
    if (!report.advice.empty()) line("  " + report.advice);
  }
  return text;
}

nlohmann::ordered_json ReportJson(const ImageReport& report) {
  const ImageFacts& f = report.facts;
  const bool ids = f.ids.has_value();
  // ordered_json keeps the keys in the order they are assigned here, so moving a line changes the
  // output.
  nlohmann::ordered_json object;
  object["file"] = report.file;
  object["size"] = f.size;
  // In these conditionals nullptr converts to a JSON null, which marks the field as absent; a 0
  // would read as a real size.
  object["rom_size"] = f.romSize != 0 ? nlohmann::ordered_json(f.romSize) : nullptr;
  object["vendor_id"] = HexOrNull(ids, ids ? f.ids->vendorId : 0);
  object["device_id"] = HexOrNull(ids, ids ? f.ids->deviceId : 0);
  object["chip"] = report.chip != nullptr ? nlohmann::ordered_json(report.chip->name) : nullptr;
  object["supported"] = report.chip != nullptr && report.chip->supported;
  // The subsystem IDs need both the IDs and an NV image; for another vendor's image they are null
  // while vendor_id and device_id are filled.
  const bool subsystem = ids && f.nvImage;
  object["subsystem_vendor_id"] = HexOrNull(subsystem, subsystem ? f.ids->subsystemVendorId : 0);
  object["subsystem_id"] = HexOrNull(subsystem, subsystem ? f.ids->subsystemId : 0);
  object["bios_version"] = f.biosVersion ? nlohmann::ordered_json(*f.biosVersion) : nullptr;
  object["crc32"] =
      f.crc32 ? nlohmann::ordered_json(Format("%08X", static_cast<unsigned>(*f.crc32))) : nullptr;
  // There are three states: null without a checksum result, else true or false from Starts().
  object["checksum_ok"] = f.checksum ? nlohmann::ordered_json(f.checksum->Starts()) : nullptr;
  object["min_part_kb"] = f.minPartKb ? nlohmann::ordered_json(*f.minPartKb) : nullptr;
  object["flashable"] = report.Flashable();
  object["asks_yes"] = !report.askForYes.empty();
  // Null means that no card was given, false that the card came without subsys=.
  object["subsystem_judged"] =
      report.checkedAgainstCard ? nlohmann::ordered_json(report.subsystemJudged) : nullptr;
  object["problems"] = report.problems;
  // A default JSON value is null, so the explicit array makes a file without images give [] and
  // not null.
  nlohmann::ordered_json images = nlohmann::ordered_json::array();
  for (const ChainedImage& image : f.chain.images) {
    nlohmann::ordered_json entry;
    entry["offset"] = image.offset;
    entry["length"] = image.length;
    const char* name = CodeTypeName(image.codeType);
    // A known code type is written as its name and another as its number, so a reader of the JSON
    // has to accept both a string and a number.
    entry["code_type"] =
        name != nullptr ? nlohmann::ordered_json(name) : nlohmann::ordered_json(image.codeType);
    entry["class_code"] = Format("%06X", static_cast<unsigned>(image.classCode));
    entry["vendor_id"] = Hex4(image.vendorId);
    entry["device_id"] = Hex4(image.deviceId);
    entry["last"] = image.last;
    images.push_back(entry);
  }
  object["images"] = images;
  return object;
}
