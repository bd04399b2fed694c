#include "info/image_report.h"

#include <cstdarg>
#include <cstdio>

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[512];
  std::va_list values;
  va_start(values, format);
  std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  return text;
}

std::string Hex4(std::uint16_t value) { return Format("%04X", static_cast<unsigned>(value)); }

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
  const ChipEntry& chip = SupportedChipTable[static_cast<std::size_t>(card.chipRow)];
  // Without subsys= the card's subsystem ID is not known: the chip alone is
  // judged.
  const std::uint16_t subsystem = card.subsystemGiven ? card.subsystemId : ids.subsystemId;
  const IdentityVerdict verdict = JudgeIdentity(ids, {chip.vendorId, chip.deviceId, subsystem});
  if (verdict == IdentityVerdict::OtherChip) {
    problems.push_back(Format(
        "ROMfile PCI Vendor, Device ID (%04Xh,%04Xh), doesn't match chip PCI Vendor, Device ID "
        "(%04Xh,%04Xh): the binary wasn't written for this graphics chip",
        static_cast<unsigned>(ids.vendorId), static_cast<unsigned>(ids.deviceId),
        static_cast<unsigned>(chip.vendorId), static_cast<unsigned>(chip.deviceId)));
    return;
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
    case ChecksumOutcome::Sound:
      return Format(
          "checksum: %02Xh over %u bytes (byte 02h x 512)%s", static_cast<unsigned>(checksum.sum),
          static_cast<unsigned>(checksum.length),
          checksum.sum == 0 ? "" : "; not 00h, so a system BIOS would not start the card");
    case ChecksumOutcome::NoLength:
      return "checksum: none (byte 02h declares a length of 0)";
    case ChecksumOutcome::FileShorter:
      if (checksum.length == 0) return "checksum: none (the file ends before byte 02h)";
      return Format("checksum: none (the file ends before the %u bytes byte 02h declares)",
                    static_cast<unsigned>(checksum.length));
  }
  return {};
}

nlohmann::ordered_json HexOrNull(bool present, std::uint16_t value) {
  return present ? nlohmann::ordered_json(Hex4(value)) : nlohmann::ordered_json(nullptr);
}

}  // namespace

ImageReport InspectImage(const std::string& file, const std::vector<std::uint8_t>& bytes,
                         bool longerStill, const CardSpec* card) {
  ImageReport report;
  report.file = file;
  report.facts = DescribeImage(bytes.data(), static_cast<std::uint32_t>(bytes.size()), longerStill);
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
  // The flash asks before it writes such an image; only a typed YES goes on.
  if (facts.check.problem == ImageProblem::None && facts.checksum && !facts.checksum->Starts()) {
    report.problems.push_back(DescribeChecksumProblem(*facts.checksum, file) +
                              ", so a system BIOS would not start the card");
  }
  return report;
}

std::string ReportText(const ImageReport& report) {
  const ImageFacts& f = report.facts;
  std::string text = report.file + ": " + FileLengthText(f.check) + "\n";
  auto line = [&text](const std::string& item) { text += "  " + item + "\n"; };
  if (f.size == 0) {
    line("empty");
  } else if (f.size == 1) {
    line(Format("ROM signature 55h AAh: missing (the one byte is %02Xh)",
                static_cast<unsigned>(f.check.firstBytes[0])));
  } else {
    line(f.signature ? "ROM signature 55h AAh: present" : "ROM signature 55h AAh: missing");
  }
  if (f.signature) {
    if (f.pciData) {
      line(Format("PCI data structure: at %04Xh, code type %u%s", static_cast<unsigned>(*f.pciData),
                  static_cast<unsigned>(*f.codeType), *f.codeType == 0 ? " (x86)" : ""));
    } else {
      line("PCI data structure: missing");
    }
    line(f.displayBlock ? Format("display configuration block: at %04Xh, %u bytes",
                                 static_cast<unsigned>(f.displayBlock->offset),
                                 static_cast<unsigned>(f.displayBlock->length))
                        : std::string("display configuration block: none"));
  }
  if (f.romSize != 0) {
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
    line(Format("subsystem vendor %04Xh, subsystem %04Xh",
                static_cast<unsigned>(f.ids->subsystemVendorId),
                static_cast<unsigned>(f.ids->subsystemId)));
  }
  if (f.bmpOffset) {
    line(Format("BMP structure: at %04Xh; BIOS version %s", static_cast<unsigned>(*f.bmpOffset),
                f.biosVersion ? f.biosVersion->c_str() : "unavailable (Control Block version 0)"));
  } else if (f.romSize != 0 && f.size >= f.romSize) {
    line("BMP structure: not found");
  }
  if (f.crc32) {
    line(Format("~CRC32: %08Xh (as tx_prom reports it after flashing this file)",
                static_cast<unsigned>(*f.crc32)));
  }
  if (f.checksum) line(ChecksumLine(*f.checksum));
  if (f.minPartKb) line(Format("fits a %u KB EEPROM part", static_cast<unsigned>(*f.minPartKb)));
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
  if (report.Flashable()) {
    line(report.checkedAgainstCard ? "verdict: tx_prom would flash it onto that card"
                                   : "verdict: tx_prom would flash it onto a card of its chip");
  } else {
    line("verdict: tx_prom would not flash it:");
    for (const std::string& problem : report.problems) line("  " + problem);
    if (!report.advice.empty()) line("  " + report.advice);
  }
  return text;
}

nlohmann::ordered_json ReportJson(const ImageReport& report) {
  const ImageFacts& f = report.facts;
  const bool ids = f.ids.has_value();
  nlohmann::ordered_json object;
  object["file"] = report.file;
  object["size"] = f.size;
  object["rom_size"] = f.romSize != 0 ? nlohmann::ordered_json(f.romSize) : nullptr;
  object["vendor_id"] = HexOrNull(ids, ids ? f.ids->vendorId : 0);
  object["device_id"] = HexOrNull(ids, ids ? f.ids->deviceId : 0);
  object["chip"] = report.chip != nullptr ? nlohmann::ordered_json(report.chip->name) : nullptr;
  object["supported"] = report.chip != nullptr && report.chip->supported;
  object["subsystem_vendor_id"] = HexOrNull(ids, ids ? f.ids->subsystemVendorId : 0);
  object["subsystem_id"] = HexOrNull(ids, ids ? f.ids->subsystemId : 0);
  object["bios_version"] = f.biosVersion ? nlohmann::ordered_json(*f.biosVersion) : nullptr;
  object["crc32"] =
      f.crc32 ? nlohmann::ordered_json(Format("%08X", static_cast<unsigned>(*f.crc32))) : nullptr;
  object["checksum_ok"] = f.checksum ? nlohmann::ordered_json(f.checksum->Starts()) : nullptr;
  object["min_part_kb"] = f.minPartKb ? nlohmann::ordered_json(*f.minPartKb) : nullptr;
  object["flashable"] = report.Flashable();
  object["subsystem_judged"] =
      report.checkedAgainstCard ? nlohmann::ordered_json(report.subsystemJudged) : nullptr;
  object["problems"] = report.problems;
  return object;
}
