// The card change: from the chip-erase command (or, on parts that need no
// erase, the first programming write) to the last programming write. Past
// its start the part holds neither the old image nor the new one until
// programming ends, so nothing may stop the run in between.
#pragma once

#include <cstdint>

#include "adapter/aperture.h"
#include "eeprom/eeprom_part.h"

class CardChange {
 public:
  // Called just before the first write that changes the part. False, and
  // nothing begins, when standard output has failed, or when the card is
  // no longer the run's (a driver, a shutdown) or no longer decodes its
  // memory or answers (after a line that says which; AccessLost then
  // tells): the run then stops with the part
  // untouched. True when the change has begun (or had begun already in this
  // run); from then on, signals that would end the run wait for its end.
  bool BeginCardChange(const Aperture& aperture);
  bool AccessLost() const { return accessLost; }

  // Called after the last programming write, whatever its outcome. Returns
  // the number of a signal that came during the change and waits to end the
  // run, 0 if none.
  int EndCardChange();

  // True once a write reached the part after a card change began in this
  // run: it may no longer hold what it held at the start.
  bool CardWasChanged(const Aperture& aperture) const;

 private:
  bool changing = false;
  bool begun = false;
  bool accessLost = false;
  std::uint64_t writesBeforeChange = 0;
};

// After a step of the card change failed: when the card stopped decoding its
// memory or answering, one line that says which and what to do.
void ReportLostCardAccess(const Aperture& aperture);

// About how long the screen may stay blank while the part changes: the
// program's own waits for the erase (when the part needs one) and for
// programming `length` bytes, in whole seconds rounded up.
std::uint32_t CardChangeSeconds(const EepromPart& part, std::uint32_t length);
