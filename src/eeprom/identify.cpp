// Identification: the part's software-ID codes, read between the entry and
// exit commands, looked up in the part table.
#include "eeprom/identify.h"

#include <cstdint>

#include "eeprom/jedec_commands.h"
#include "eeprom/part_table.h"
#include "eeprom/refresh_wait.h"
#include "host/console_output.h"
#include "host/refresh_timing.h"

namespace {

constexpr std::uint32_t MakerIdAddress = 0;
constexpr std::uint32_t DeviceIdAddress = 1;
using refresh_timing::SoftwareIdSettleToggles;

// Rows 0 and 1 are never candidates: only rows of supported parts match.
const EepromPart* FindPart(std::uint8_t makerId, std::uint8_t deviceId) {
  for (const EepromPart& row : EepromPartTable) {
    if (row.kind == PartSupported && row.makerId == makerId && row.deviceId == deviceId) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

IdentifyOutcome IdentifyEeprom(Aperture& aperture, const Feedback& feedback,
                               const EepromPart*& part, bool allowOverride) {
  part = &EepromPartTable[UnknownPartRow];
  PromPins pins(aperture);
  if (!pins.On()) return AccessFailed;

  SendJedecCommand(aperture, CommandSoftwareIdEntry);
  const bool entrySettled = WaitRefreshToggles(SoftwareIdSettleToggles);
  std::uint8_t makerId = 0;
  std::uint8_t deviceId = 0;
  if (entrySettled) {
    makerId = aperture.ReadPromByte(MakerIdAddress);
    deviceId = aperture.ReadPromByte(DeviceIdAddress);
  }
  // The exit goes out even when the wait failed, so the part is not left
  // answering ID codes in place of the ROM.
  SendJedecCommand(aperture, CommandSoftwareIdExit);
  const bool exitSettled = entrySettled && WaitRefreshToggles(SoftwareIdSettleToggles);
  if (!pins.SwitchOff() || !exitSettled) return AccessFailed;

  feedback.PrintProgress("EEPROM man.ID,devcode ");
  feedback.PrintProgress("(%02X,", makerId);
  feedback.PrintProgress("%02X) : ", deviceId);

  if (const EepromPart* row = FindPart(makerId, deviceId)) {
    feedback.PrintProgress("%s %s %sV %s, %s mode\n", row->makerName, row->partName, row->voltage,
                           row->organisation, row->writeMode == WriteMode::Bytes ? "byte" : "page");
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
