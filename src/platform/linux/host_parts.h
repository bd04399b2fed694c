// How the parts of the Linux host reach each other: each puts its own state
// back to program start (ResetLinuxHost calls them all), and each hands back
// what it took from the system in a way that is safe inside a signal handler.
#pragma once

#include <cstdint>

struct SimulatedHardware;
struct KernelRefusals;

// What tests put in place of the hardware, the clock and the kernel's
// refusals, or nullptr.
const SimulatedHardware* SimulatedHardwareInUse();
const KernelRefusals* KernelRefusalsInUse();

void ResetInterrupts();
void ResetRegionMappings();
void ResetConsoleDevices();
void ResetKeyInput();
void ResetAdapterClaim();

// Async-signal-safe: the text on standard error, without the console's
// buffer.
void WriteStandardErrorNow(const char* text);

// Async-signal-safe; each does nothing when there is nothing to hand back.
void RestoreMemoryDecodingNow();
void SilenceSpeakerNow();
void HandBackLedsNow();
void RestoreTerminalNow();

// For a stop (Ctrl-Z): hands the terminal back if the keys had it, and says
// whether they did; then sets it for keys again after the run goes on.
bool SuspendKeyModeNow();
void ResumeKeyModeNow();

// Async-signal-safe: whether an address lies in a register space mapped by
// MapPhysicalRegion (a fault there is the kernel taking the space away).
bool InMappedRegion(std::uintptr_t address);

// When the card change ends: a driver bound to the claimed adapter
// meanwhile is named, with the compare to run once it is unbound; a
// function the kernel dropped meanwhile is marked, and said at the end of
// the run (ReportRunAftermath).
void ReportDriverBoundMeanwhile();
void NoteCardDroppedMeanwhile();

// The command register of the claimed adapter was written with this value;
// noted so that the memory-space bit that the run set can be cleared again.
void NoteCommandWordWritten(std::uint16_t location, std::uint16_t value);
