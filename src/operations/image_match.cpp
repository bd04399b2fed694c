/*
 * Decides whether a loaded image may go onto the card by comparing the IDs read from its bytes
 * with those of the chip's table row and of the card. The vendor and device are judged first and
 * have no exception; a differing subsystem ID passes only with a matching accepted pair. Both
 * refusals print their reason and return false without touching the part, so it is the caller that
 * must stop.
 */
#include "operations/image_match.h"

#include "adapter/chip_table.h"
#include "host/console_output.h"

bool CheckFileMatchesAdapter(const Feedback& feedback, const LoadedImage& image,
                             std::int16_t chipIndex, std::uint16_t subsystemId,
                             const std::optional<AcceptedBoard>& accepted) {
  // Words beyond what this file supplied read 0, so a short file is never
  // judged by the IDs of an earlier, longer one.
  const ImageIds ids = ReadIdentityIds(image.bytes.data(), image.LoadedImageLength());
  // chipIndex must already name a row of the table: the cast would turn a negative value into a
  // huge index.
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
    // The vendor and device IDs have matched by now, so an accepted pair only excuses the board.
    // The line that says the subsystem IDs match is left out on this path, because they differ.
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
    // Flushed so that the warning stands before the standard error lines below when both streams
    // end in the same place.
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
