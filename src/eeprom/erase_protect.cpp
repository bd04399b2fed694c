#include "eeprom/erase_protect.h"

#include "adapter/aperture.h"
#include "eeprom/card_change.h"
#include "eeprom/jedec_commands.h"
#include "eeprom/refresh_wait.h"
#include "host/feedback.h"
#include "host/console_output.h"

namespace {

// About 3 s with the pins off before the erase, so that the user sees the
// warning before the screen goes.
constexpr int ErasePauses = 3;
constexpr std::uint32_t ErasePauseToggles = 66666;  // 1 s

// About 10 s for the chip erase, shown as ten dots of five LED beats.
constexpr int EraseSeconds = 10;
constexpr int EraseBeatsPerSecond = 5;
constexpr std::uint32_t EraseBeatToggles = 13333;   // 0.2 s

constexpr std::uint32_t EraseStartBeepMs = 60;
constexpr std::uint32_t EraseDotBeepMs = 5;

constexpr std::uint32_t ProtectionSettleToggles = 666;  // 10 ms

// Row 0 stands for "no part identified" and is refused before any access.
bool PartIdentified(const EepromPart& part) { return part.kind != PartUnknown; }

// Sends one protection command and lets it settle; the pins are off again on
// every path after they were switched on.
bool SendProtectionCommand(bool protectOn) {
  if (!EnablePromPins()) return false;

  if (protectOn) {
    SendJedecCommand(CommandProgram);
  } else {
    SendJedecCommand(CommandEraseSetup);
    SendJedecCommand(CommandProtectOff);
  }

  if (!WaitRefreshToggles(ProtectionSettleToggles)) {
    DisablePromPins();
    return false;
  }
  return DisablePromPins();
}

// A byte-program flash part has no software data protection to switch: every
// write to it needs the unlock prefix anyway, and the protection-on sequence
// is its byte-program command, which would leave it waiting for a byte to
// program. Nothing is sent to it.
bool LacksSoftwareProtection(const EepromPart& part) {
  if (part.writeUnit != 1) return false;
  ConsoleErrorPrintf("the %s %s is a flash part without software write protection; "
                     "nothing was sent to it.", part.makerName, part.partName);
  return true;
}

}  // namespace

bool SoftwareEraseRom(const EepromPart& part) {
  if (!PartIdentified(part)) return false;

  if (part.eraseBeforeWrite != 1) {
    PrintProgress("Software EEPROM erase unnecessary.\n");
    return true;
  }

  PrintProgress("\nVGA will go *BLANK* for about 10 seconds during software EEPROM erase.\n");
  ProgressBeep(EraseStartBeepMs);
  for (int pause = 0; pause < ErasePauses; ++pause) {
    if (!WaitRefreshToggles(ErasePauseToggles)) return false;
  }

  if (!BeginCardChange()) return false;
  if (!EnablePromPins()) return false;
  SendJedecCommand(CommandEraseSetup);
  SendJedecCommand(CommandChipErase);

  // The erase is not polled: the wait is long enough for every listed part.
  for (int second = 1; second <= EraseSeconds; ++second) {
    for (int beat = 0; beat < EraseBeatsPerSecond; ++beat) {
      LedProgress(LedAdvance);
      if (!WaitRefreshToggles(EraseBeatToggles)) {
        DisablePromPins();
        return false;
      }
    }
    PrintProgress(".");
    ConsoleFlush();
    ProgressBeep(EraseDotBeepMs);
  }

  if (!DisablePromPins()) return false;
  PrintProgress("\nSoftware EEPROM erase finished.\n");
  return true;
}

bool WriteProtectRom(const EepromPart& part) {
  if (!PartIdentified(part)) return false;
  if (LacksSoftwareProtection(part)) return false;  // it cannot be protected
  return SendProtectionCommand(true);
}

bool RemoveWriteProtect(const EepromPart& part) {
  if (!PartIdentified(part)) return false;
  if (LacksSoftwareProtection(part)) return true;  // there is nothing to remove
  return SendProtectionCommand(false);
}
