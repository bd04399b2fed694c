#include "eeprom/card_change.h"

#include <cstdint>

#include "adapter/aperture.h"
#include "frontend/console_output.h"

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
  changing = true;
  if (!begun) writesBeforeChange = PromWritesSent();
  begun = true;
  return true;
}

void EndCardChange() { changing = false; }

bool CardWasChanged() { return begun && PromWritesSent() != writesBeforeChange; }

void ResetCardChange() {
  changing = false;
  begun = false;
  writesBeforeChange = 0;
}
