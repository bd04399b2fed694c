// The card change: from the chip-erase command (or, on parts that need no
// erase, the first programming write) to the last programming write. Past
// its start the part holds neither the old image nor the new one until
// programming ends, so nothing may stop the run in between.
#pragma once

#include <cstdint>

#include "adapter/aperture.h"

class CardChange {
 public:
  // Called just before the first write that changes the part. False, and
  // nothing begins, when standard output has already failed: the run then
  // stops with the part untouched. True when the change has begun (or had
  // begun already in this run); from then on, signals that would end the
  // run wait for its end.
  bool BeginCardChange(const Aperture& aperture);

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
  std::uint64_t writesBeforeChange = 0;
};
