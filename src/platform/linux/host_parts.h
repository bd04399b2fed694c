// How the parts of the Linux host reach each other: each puts its own state
// back to program start (ResetLinuxHost calls them all), and each hands back
// what it took from the system in a way that is safe inside a signal handler.
#pragma once

void ResetRegionMappings();
void ResetConsoleDevices();
void ResetKeyInput();

// Async-signal-safe; each does nothing when there is nothing to hand back.
void SilenceSpeakerNow();
void HandBackLedsNow();
void RestoreTerminalNow();
