// The cleanup that every way out of the program runs.
#pragma once

// Pins off if they were left on, speaker silent, LEDs and terminal handed
// back. Safe inside a signal handler; may run more than once.
void LeaveHardwareSafe();
