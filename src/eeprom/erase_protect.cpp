#include "eeprom/erase_protect.h"

#include "eeprom/jedec_commands.h"
#include "eeprom/refresh_wait.h"
#include "host/beep_lengths.h"
#include "host/console_output.h"
#include "host/refresh_timing.h"

namespace {

using namespace refresh_timing;

// Sends one protection command and lets it settle; the pins are off again on
// every path after they were switched on.
bool SendProtectionCommand(Aperture& aperture, bool protectOn) {
  PromPins pins(aperture);
  if (!pins.On()) return false;

  if (protectOn) {
    SendJedecCommand(aperture, CommandProgram);
  } else {
    SendJedecCommand(aperture, CommandEraseSetup);
    SendJedecCommand(aperture, CommandProtectOff);
  }

  if (!WaitRefreshToggles(ProtectionSettleToggles)) return false;
  return pins.SwitchOff();
}

// A byte-program flash part has no software data protection to switch: every
// write to it needs the unlock prefix anyway, and the protection-on sequence
// is its byte-program command, which would leave it waiting for a byte to
// program. Nothing is sent to it.
bool LacksSoftwareProtection(const EepromPart& part) {
  if (part.writeMode != WriteMode::Bytes) return false;
  ConsoleErrorPrintf(
      "the %s %s is a flash part without software write protection; "
      "nothing was sent to it.",
      part.makerName, part.partName);
  return true;
}

}  // namespace

bool SoftwareEraseRom(Aperture& aperture, Feedback& feedback, CardChange& cardChange,
                      const EepromPart& part) {
  if (!PartIdentified(part)) return false;

  if (!part.eraseBeforeWrite) {
    feedback.PrintProgress("Software EEPROM erase unnecessary.\n");
    return true;
  }

  feedback.PrintProgress(
      "\nVGA will go *BLANK* for about 10 seconds during software EEPROM erase.\n");
  feedback.ProgressBeep(beep_lengths::EraseStartBeepMs);
  for (int pause = 0; pause < ErasePauses; ++pause) {
    if (!WaitRefreshToggles(ErasePauseToggles)) return false;
  }

  if (!cardChange.BeginCardChange(aperture)) return false;
  PromPins pins(aperture);
  if (!pins.On()) return false;
  SendJedecCommand(aperture, CommandEraseSetup);
  SendJedecCommand(aperture, CommandChipErase);

  for (int second = 1; second <= EraseSeconds; ++second) {
    for (int beat = 0; beat < EraseBeatsPerSecond; ++beat) {
      feedback.LedProgress(LedAdvance);
      if (!WaitRefreshToggles(EraseBeatToggles)) return false;
    }
    feedback.PrintProgress(".");
    ConsoleFlush();
    feedback.ProgressBeep(beep_lengths::EraseDotBeepMs);
  }

  if (!pins.SwitchOff()) return false;
  feedback.PrintProgress("\nSoftware EEPROM erase finished.\n");
  return true;
}

bool WriteProtectRom(Aperture& aperture, const EepromPart& part) {
  if (!PartIdentified(part)) return false;
  if (LacksSoftwareProtection(part)) return false;  // it cannot be protected
  return SendProtectionCommand(aperture, true);
}

bool RemoveWriteProtect(Aperture& aperture, const EepromPart& part) {
  if (!PartIdentified(part)) return false;
  if (LacksSoftwareProtection(part)) return true;  // there is nothing to remove
  return SendProtectionCommand(aperture, false);
}
