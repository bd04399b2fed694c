// Kernel lockdown, which Secure Boot turns on: the kernel then keeps every
// program, root's included, from a card's configuration space and registers.
#pragma once

#include <string>

// The mode in force (ReadLockdownMode); empty when it cannot be read.
std::string LockdownMode();

// For a run that cannot go on under lockdown: one line that says what it is
// and the way out. Returns false when a lockdown is in force.
bool LockdownAllowsCardAccess();

// After root got EPERM from the kernel where lockdown is not known to be
// in force: one line naming lockdown as the likely cause, once a run.
void ReportLikelyLockdown();
void ResetLockdownReport();
