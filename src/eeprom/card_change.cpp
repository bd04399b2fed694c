#include "eeprom/card_change.h"

#include "host/console_output.h"
#include "host/host.h"

bool CardChange::BeginCardChange(const Aperture& aperture) {
  if (changing) return true;
  // Whatever the user should have read must have reached them first.
  ConsoleFlush();
  if (ConsoleOutputFailed()) return false;
  CardChangeBegins();
  changing = true;
  if (!begun) writesBeforeChange = aperture.PromWritesSent();
  begun = true;
  return true;
}

int CardChange::EndCardChange() {
  if (!changing) return 0;
  changing = false;
  return CardChangeEnds();
}

bool CardChange::CardWasChanged(const Aperture& aperture) const {
  return begun && aperture.PromWritesSent() != writesBeforeChange;
}
