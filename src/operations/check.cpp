/*
 * Prints the chip's details, then identifies the EEPROM part; the part found is dropped and only
 * the identification's Stop is returned.
 */
#include "operations/check.h"

#include "adapter/detection.h"
#include "operations/part_identification.h"
#include "operations/shared_messages.h"

Stop RunCheck(RunState& run) {
  PrintChipInfo(run.adapterInfo.chipIndex);
  run.feedback.PrintProgress("Checking for EEPROM.\n");
  const EepromPart* part = nullptr;
  return IdentifyForOperation(run, nullptr, AccessingEepromFailed, part);
}
