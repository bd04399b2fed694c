// How the parts of the Linux host reach each other: each puts its own state
// back to program start (ResetLinuxHost calls them all), and each hands back
// what it took from the system in a way that is safe inside a signal handler.
#pragma once

struct SimulatedHardware;

// What tests put in place of the hardware and the clock, or nullptr.
const SimulatedHardware* SimulatedHardwareInUse();

void ResetRegionMappings();
void ResetConsoleDevices();
void ResetKeyInput();
void ResetAdapterClaim();

// Async-signal-safe; each does nothing when there is nothing to hand back.
void SilenceSpeakerNow();
void HandBackLedsNow();
void RestoreTerminalNow();

// For a stop (Ctrl-Z): hands the terminal back if the keys had it, and says
// whether they did; then sets it for keys again after the run goes on.
bool SuspendKeyModeNow();
void ResumeKeyModeNow();
