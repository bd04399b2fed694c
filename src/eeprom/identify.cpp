// Identification: the part's software-ID codes, read between the entry and
// exit commands, looked up in the part table.
#include "eeprom/identify.h"

#include <cstdint>

#include "adapter/aperture.h"
#include "eeprom/jedec_commands.h"
#include "eeprom/part_table.h"
#include "eeprom/refresh_wait.h"
#include "host/feedback.h"
#include "host/console_output.h"

namespace {

constexpr std::uint32_t MakerIdAddress = 0;
constexpr std::uint32_t DeviceIdAddress = 1;
constexpr std::uint32_t SoftwareIdSettleToggles = 1;

// Rows 0 and 1 are never candidates: only rows of supported parts match.
const EepromPart* FindPart(std::uint8_t makerId, std::uint8_t deviceId) {
  for (const EepromPart& row : EepromPartTable) {
    if (row.kind == PartTableEnd) break;
    if (row.kind == PartSupported && row.makerId == makerId && row.deviceId == deviceId) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

IdentifyOutcome IdentifyEeprom(const EepromPart*& part, bool allowOverride) {
  part = &EepromPartTable[UnknownPartRow];
  if (!EnablePromPins()) return AccessFailed;

  SendJedecCommand(CommandSoftwareIdEntry);
  const bool entrySettled = WaitRefreshToggles(SoftwareIdSettleToggles);
  std::uint8_t makerId = 0;
  std::uint8_t deviceId = 0;
  if (entrySettled) {
    makerId = ReadPromByte(MakerIdAddress);
    deviceId = ReadPromByte(DeviceIdAddress);
  }
  // The exit goes out even when the wait failed, so the part is not left
  // answering ID codes in place of the ROM.
  SendJedecCommand(CommandSoftwareIdExit);
  const bool exitSettled = entrySettled && WaitRefreshToggles(SoftwareIdSettleToggles);
  if (!DisablePromPins() || !exitSettled) return AccessFailed;

  PrintProgress("EEPROM man.ID,devcode ");
  PrintProgress("(%02X,", makerId);
  PrintProgress("%02X) : ", deviceId);

  if (const EepromPart* row = FindPart(makerId, deviceId)) {
    PrintProgress("%s %s %sV %s, %s mode\n", row->makerName, row->partName, row->voltage,
                  row->organisation, row->writeUnit == 1 ? "byte" : "page");
    part = row;
    return Identified;
  }

  ConsoleWrite("Supported EEPROM not found.\n");
  if (allowOverride) {
    ConsoleWrite("Overriding EEPROM detection.\n");
    part = &EepromPartTable[OverriddenPartRow];
    return Identified;
  }
  return NotSupported;
}
