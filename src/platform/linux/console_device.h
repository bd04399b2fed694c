// The console devices the run drives: the PC speaker and the keyboard LEDs.
#pragma once

void ResetConsoleDevices();

// Async-signal-safe; each does nothing when there is nothing to hand back.
void SilenceSpeakerNow();
void HandBackLedsNow();
