// Why the open card cannot be reached, when it cannot: its memory decoding
// was switched off, or the chip does not answer at its registers.
#pragma once

#include "host/host.h"

// One line for access other than Answers: what is wrong, `consequence`
// (as "so no write reaches the EEPROM now"), and what the user can do.
void ReportCardAccess(CardAccess access, const char* consequence);

// The same for the card as it is now, when it cannot be reached.
void ReportCardAccessNow(std::uintptr_t registers, const char* consequence);
