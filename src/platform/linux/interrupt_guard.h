// What the rest of the Linux host tells the interrupt handling, and the
// cleanup that every way out of the program runs.
#pragma once

#include <cstdint>

// A new mapping (or none): the pins of the adapter just mapped are off.
void NotePromPinsRegister();

// Called around every write to the PROM pins register: a 0 switches the pins
// on, any other value off; a signal that ends the run switches them off if
// they are on.
void BeforePromPinsWrite(std::uint32_t value);
void AfterPromPinsWrite(std::uint32_t value);

// Pins off if they were left on, speaker silent, LEDs and terminal handed
// back. Safe inside a signal handler; may run more than once.
void LeaveHardwareSafe();
