#include "operations/rom_compare.h"

#include <algorithm>
#include <vector>

#include "host/console_output.h"
#include "operations/rom_copy.h"

namespace {

constexpr RomCopyMessages CompareCopy{"Error: Could not get ROM size.\n", "ROM size = %u bytes\n",
                                      "Error: Cannot allocate memory for ROM image.\n",
                                      "Error: did not copy entire ROM.\n", true};

}  // namespace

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
