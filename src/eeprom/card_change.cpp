#include "eeprom/card_change.h"

#include <cstdint>

#include "adapter/aperture.h"
#include "host/console_output.h"
#include "host/host.h"

namespace {
bool changing = false;
bool begun = false;
std::uint64_t writesBeforeChange = 0;
}  // namespace

bool BeginCardChange() {
  if (changing) return true;
  // Whatever the user should have read must have reached them first.
  ConsoleFlush();
  if (ConsoleOutputFailed()) return false;
  CardChangeBegins();
  changing = true;
  if (!begun) writesBeforeChange = PromWritesSent();
  begun = true;
  return true;
}

int EndCardChange() {
  if (!changing) return 0;
  changing = false;
  return CardChangeEnds();
}

bool CardWasChanged() { return begun && PromWritesSent() != writesBeforeChange; }

void ResetCardChange() {
  changing = false;
  begun = false;
  writesBeforeChange = 0;
}
