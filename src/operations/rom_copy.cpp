#include "operations/rom_copy.h"

#include <new>

#include "adapter/aperture.h"
#include "eeprom/prom_read.h"
#include "host/console_output.h"
#include "romimage/rom_size_rule.h"

bool ValidateRomImage(const Aperture& aperture, std::uint32_t& romSize) {
  const RomSizeResult result =
      ApplyRomSizeRule([&aperture](std::uint32_t offset) { return aperture.ReadPromByte(offset); });
  romSize = result.romSize;
  switch (result.outcome) {
    case RomSizeOutcome::NoSignature:
      ConsoleWrite("Error: No ROM signature found (ROM is probably blank or nonfunctional).\n");
      return false;
    case RomSizeOutcome::NoPciSignature:
      ConsoleWrite("Error: PCI signature not found.\n");
      return false;
    case RomSizeOutcome::ZeroLength:
      ConsoleWrite("Error: PCI signature found, but ROM size is zero.\n");
      return false;
    case RomSizeOutcome::Sized:
      break;
  }
  if (result.bmpSearched && !result.bmpFound) {
    ConsoleWrite("Warning: Did not find EEPROM BMP structure.\n");
  }
  return true;
}

bool CopyRomFromEeprom(const Aperture& aperture, const Feedback& feedback, const PromPins& pins,
                       const EepromPart& part, const RomCopyMessages& messages,
                       std::vector<std::uint8_t>& rom) {
  if (!pins.On()) return false;

  std::uint32_t romSize = 0;
  if (!ValidateRomImage(aperture, romSize)) {
    ConsoleWrite(messages.sizeFailed);
    return false;
  }
  feedback.PrintProgress(messages.sizeLine, romSize);
  // Beyond its capacity the part's addresses wrap: the copy would hold the
  // part twice over, not an image.
  if (part.capacity != 0 && romSize > part.capacity) {
    ConsoleErrorPrintf(
        "the image in the EEPROM declares %u bytes, more than the %u bytes the %s %s holds; "
        "it is damaged or was made for a larger part, and cannot be read as one image.",
        romSize, part.capacity, part.makerName, part.partName);
    return false;
  }

  // The buffer holds the whole ROM size, which may exceed 64 KB, so the copy
  // never runs past it.
  try {
    rom.assign(romSize, 0);
  } catch (const std::bad_alloc&) {
    ConsoleWrite(messages.noMemory);
    return false;
  }

  // The window copy switches the pins on and off itself; the caller's guard
  // switches them off once more at its end.
  std::int32_t copied =
      ReadPromWindow(aperture, part, rom.data(), 0, static_cast<std::int32_t>(romSize));
  if (copied != static_cast<std::int32_t>(romSize)) {
    ConsoleWrite(messages.shortCopy);
    if (messages.showCopyCounts) {
      ConsolePrintf("       bytes copied=%u, bytes from ROM[2] = %u.\n",
                    static_cast<std::uint32_t>(copied), romSize);
    }
    return false;
  }
  return true;
}
