#include "operations/rom_transfer.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "adapter/chip_table.h"
#include "eeprom/programming.h"
#include "host/console_output.h"
#include "operations/operation_file.h"
#include "operations/rom_copy.h"
#include "operations/shared_messages.h"
#include "romimage/image_identity.h"

namespace {

constexpr RomCopyMessages BackupCopy{"Error: Getting ROM size.\n", "ROM size = %u bytes.\n",
                                     "Error: Cannot allocate memory for ROM image.\n",
                                     "Error: did not copy entire ROM.\n", false};

constexpr RomCopyMessages CompareCopy{"Error: Could not get ROM size.\n", "ROM size = %u bytes\n",
                                      "Error: Cannot allocate memory for ROM image.\n",
                                      "Error: did not copy entire ROM.\n", true};

}  // namespace

bool ReadRomToFile(const Aperture& aperture, const Feedback& feedback, const EepromPart& part,
                   std::FILE* file, const char* name) {
  std::vector<std::uint8_t> rom;
  PromPins pins(aperture);
  if (!CopyRomFromEeprom(aperture, feedback, pins, part, BackupCopy, rom)) return false;

  // The block write may only fill the stream's buffer; flushing here makes a
  // full disk show up as a write error instead of a backup that looks saved.
  std::size_t written = std::fwrite(rom.data(), 1, rom.size(), file);
  if (written != rom.size() || std::fflush(file) != 0) {
    const int error = errno;
    ConsoleWrite(FileWriteFailed);
    ReportFileError("write", name, error);
    return false;
  }
  return pins.SwitchOff();
}

bool CompareRomWithFile(const Aperture& aperture, const Feedback& feedback, const EepromPart& part,
                        const std::uint8_t* fileBytes, std::uint32_t fileLength,
                        std::int32_t& miscompareOffset) {
  std::vector<std::uint8_t> rom;
  PromPins pins(aperture);
  if (!CopyRomFromEeprom(aperture, feedback, pins, part, CompareCopy, rom)) return false;
  const std::uint32_t romSize = static_cast<std::uint32_t>(rom.size());

  // The file's bytes in order, as they were read once; a read error ended
  // them like the end of the file, so the bytes not read count as missing
  // and can never pass as a match. The first difference within both, then
  // the file's length, decide.
  miscompareOffset = -1;
  const std::uint32_t common = std::min(fileLength, romSize);
  const std::uint32_t same = static_cast<std::uint32_t>(
      std::mismatch(fileBytes, fileBytes + common, rom.data()).first - fileBytes);
  if (same < common) {
    ConsoleWrite("Error: EEPROM miscompared with file.\n");
    miscompareOffset = static_cast<std::int32_t>(same);
  } else if (fileLength > romSize) {
    // The compare reads the file a byte at a time and stops at the first
    // byte the ROM has no byte for: the count it gives is of the bytes read
    // by then, the ROM size plus one, whatever the file's length.
    ConsolePrintf("Error: File size [%u] > EEPROM size [%u].\n", romSize + 1, romSize);
    miscompareOffset = static_cast<std::int32_t>(romSize);
  } else if (fileLength < romSize) {
    ConsolePrintf("Error: File size [%u] < EEPROM size [%u].\n", fileLength, romSize);
    miscompareOffset = static_cast<std::int32_t>(fileLength);
  }
  return pins.SwitchOff();
}

std::string MiscompareLine(std::int32_t miscompareOffset) {
  return "Error: Miscompare at offset " + std::to_string(miscompareOffset) + "\n";
}

bool LoadImageForOperation(const EepromPart& part, std::FILE* file, LoadedImage& image) {
  if (!PartIdentified(part)) return false;
  return ReadFileIntoBuffer(file, image);
}

bool CheckFileMatchesAdapter(const Feedback& feedback, const EepromPart& part, std::FILE* file,
                             LoadedImage& image, std::int16_t chipIndex, std::uint16_t subsystemId,
                             const std::optional<AcceptedBoard>& accepted) {
  if (!LoadImageForOperation(part, file, image)) return false;

  // Words beyond what this file supplied read 0, so a short file is never
  // judged by the IDs of an earlier, longer one.
  const ImageIds ids = ReadIdentityIds(image.bytes.data(), image.LoadedImageLength());
  const ChipEntry& chip = SupportedChipTable[static_cast<std::size_t>(chipIndex)];
  const IdentityVerdict verdict = JudgeIdentity(ids, {chip.vendorId, chip.deviceId, subsystemId});
  if (verdict == IdentityVerdict::OtherChip) {
    ConsolePrintf("WARNING: ROMfile PCI Vendor, Device ID (%04Xh,%04Xh), doesn't match\n",
                  ids.vendorId, ids.deviceId);
    ConsolePrintf("            chip PCI Vendor, Device ID (%04Xh,%04Xh)\n", chip.vendorId,
                  chip.deviceId);
    ConsoleWrite("The binary wasn't written for this graphics chip. The program will abort.\n");
    ConsoleFlush();
    return false;
  }
  feedback.PrintProgress("ROM file and chip PCI Vendor, Device IDs match.\n");

  if (verdict == IdentityVerdict::OtherAdapter) {
    const CardIds card{chip.vendorId, chip.deviceId, subsystemId};
    if (accepted && BoardAccepted(ids, card, *accepted)) {
      ConsoleErrorPrintf(
          "--accept-board: flashing an image for board %04X onto a card that "
          "reports %04X",
          static_cast<unsigned>(accepted->image), static_cast<unsigned>(accepted->card));
      return true;
    }
    ConsolePrintf("WARNING: ROMfile PCI Subsystem ID (%04Xh), doesn't match\n", ids.subsystemId);
    ConsolePrintf("            chip PCI Subsystem ID (%04Xh)\n", subsystemId);
    ConsoleWrite("The binary wasn't written for this graphics adapter. The program will abort.\n");
    ConsoleFlush();
    if (accepted) {
      ConsoleErrorPrintf(
          "--accept-board=%04X:%04X does not name this image (%04X) and card (%04X); nothing was "
          "written",
          static_cast<unsigned>(accepted->image), static_cast<unsigned>(accepted->card),
          static_cast<unsigned>(ids.subsystemId), static_cast<unsigned>(subsystemId));
    } else {
      ConsoleError(
          "if this image is meant for this card (a damaged EEPROM, or a board of the same chip), "
          "see --accept-board in tx_prom(1); a board's memory and outputs may differ and the card "
          "may not start");
    }
    return false;
  }
  feedback.PrintProgress("ROM file and chip PCI Subsystem IDs match.\n");
  return true;
}

bool ProgramRomFromFile(Aperture& aperture, Feedback& feedback, const EepromPart& part,
                        std::FILE* file, LoadedImage& image) {
  if (!PartIdentified(part)) return false;

  // The identity check has usually loaded the file already.
  if (image.LoadedImageLength() == 0 && !ReadFileIntoBuffer(file, image)) return false;

  const std::int32_t programmed =
      ProgramRomImage(aperture, feedback, part, image.bytes.data(), 0,
                      static_cast<std::int32_t>(image.LoadedImageLength()));
  if (programmed < 0 || static_cast<std::uint32_t>(programmed) != image.LoadedImageLength()) {
    ConsoleWrite("Error: Programming cycle had an error ... Aborting.\n");
    return false;
  }
  return true;
}
