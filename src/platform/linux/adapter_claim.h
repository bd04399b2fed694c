// The claimed adapter: what the run took of it, handed back when the run
// ends or a signal ends it, and what the kernel did to it meanwhile.
#pragma once

#include <cstdint>

void ResetAdapterClaim();

// Async-signal-safe; does nothing when the run set no memory-space bit.
void RestoreMemoryDecodingNow();

// When the card change ends: a driver bound to the claimed adapter
// meanwhile is named, with the compare to run once it is unbound; a
// function the kernel dropped meanwhile is marked, and said at the end of
// the run (ReportRunAftermath).
void ReportDriverBoundMeanwhile();
void NoteCardDroppedMeanwhile();

// The command register of the claimed adapter was written with this value;
// noted so that the memory-space bit that the run set can be cleared again.
void NoteCommandWordWritten(std::uint16_t location, std::uint16_t value);
