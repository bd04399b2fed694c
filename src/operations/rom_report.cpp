/*
 * Copies the ROM from the EEPROM into memory, then takes each printed figure from that copy. The
 * copy must come first, since the BMP search, version text, CRC and subsystem IDs all read it. A
 * failed copy or a missing BMP structure ends the report before those lines.
 */
#include "operations/rom_report.h"

#include <optional>
#include <string>
#include <vector>

#include "host/console_output.h"
#include "operations/rom_copy.h"
#include "romimage/bios_version.h"
#include "romimage/rom_crc.h"
#include "romimage/rom_layout.h"

namespace {

// A byte of the copied image; fields that a BMP structure near the end would
// place beyond the copy read 0 rather than bytes that are not the ROM's.
std::uint8_t ImageByte(const std::vector<std::uint8_t>& image, std::uint32_t offset) {
  return offset < image.size() ? image[offset] : 0;
}

// Little-endian: bytes DE 10 34 12 give 123410DEh. Each byte is bounds-checked alone, so a dword
// cut by the image's end keeps its real low bytes.
std::uint32_t ImageDword(const std::vector<std::uint8_t>& image, std::uint32_t offset) {
  return ImageByte(image, offset) | (ImageByte(image, offset + 1) << 8) |
         (ImageByte(image, offset + 2) << 16) |
         (static_cast<std::uint32_t>(ImageByte(image, offset + 3)) << 24);
}

void PrintBiosVersion(const std::vector<std::uint8_t>& image, std::uint32_t bmp) {
  const std::optional<std::string> version =
      BiosVersionText(image.data(), static_cast<std::uint32_t>(image.size()), bmp);
  if (!version) {
    ConsoleWrite("ROM BIOS version is unavailable for Control Block version 0\n");
    return;
  }
  ConsolePrintf("ROM BIOS version is : %s\n", version->c_str());
}

}  // namespace

bool ReportRomVersionAndCrc(const Aperture& aperture, const Feedback& feedback,
                            const EepromPart& part) {
  constexpr RomCopyMessages ReportCopy{"Error: Getting EEPROM size.\n", "EEPROM size = %u bytes\n",
                                       "Error: Cannot allocate memory for EEPROM image.\n",
                                       "Error: did not copy entire EEPROM into buffer.\n", false};
  std::vector<std::uint8_t> image;
  // Early returns leave switching the pins off to this guard.
  PromPins pins(aperture);
  if (!CopyRomFromEeprom(aperture, feedback, pins, part, ReportCopy, image)) return false;
  const std::uint32_t romSize = static_cast<std::uint32_t>(image.size());

  std::uint16_t bmp = 0;
  if (!FindBmpStructure(image.data(), romSize, bmp)) {
    ConsoleWrite("Error: Did not find ROM BIOS Control Block start signature.\n");
    return false;
  }

  PrintBiosVersion(image, bmp);
  ConsolePrintf("ROM BIOS ~CRC32  is : %08Xh\n", ~RomCrc(image.data(), romSize));
  // The vendor word comes first in the image and so fills the low half: 123410DEh prints as 1234h,
  // 10DEh.
  std::uint32_t subsystem = ImageDword(image, SubsystemVendorOffset);
  ConsolePrintf("ROM BIOS SubSystemID, SubvendorID : %04Xh, %04Xh\n", subsystem >> 16,
                subsystem & 0xFFFF);

  // A false from SwitchOff fails the report even though its lines are already printed.
  return pins.SwitchOff();
}
