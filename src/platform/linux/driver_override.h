// Keeping every driver off the claimed card for the whole run. The kernel
// binds a driver to a function only when the function's `driver_override`
// is unset or names that driver; tx_prom sets it to its own name, which no
// driver has, so a driver loaded or a bind asked for midway finds no card.
// A value the owner set (vfio-pci, pci-stub) is left as found.
#pragma once

#include <string>

// After the lock is held: when the function's driver_override is unset,
// sets it to tx_prom, to be cleared when the run ends. One that reads
// tx_prom already was left by a killed run: this run clears it too. Without
// the file, or when the write fails, nothing else changes.
void KeepDriversOff(const std::string& functionPath);

// Async-signal-safe: clears driver_override again (a lone newline) when
// this run set it or found it left by a killed run, and only while it still
// reads tx_prom.
void LetDriversBackNow();

// When this run found driver_override left at tx_prom by a killed run: one
// line with the command that clears it by hand, for a run that is refused.
void MentionLeftOverride();

void ResetDriverOverride();
