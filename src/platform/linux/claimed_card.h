// What the end of a run cut off from outside tells the user about the card
// it had claimed, prepared at the claim so that a signal handler can say
// it: whether a driver has taken the card meanwhile, and the command that
// gets the card a whole image again.
#pragma once

#include "platform/linux/pci_sysfs.h"

// At the claim: the paths and texts the handler needs.
void PrepareClaimedCardAdvice(const SysfsFunction& function);
void ResetClaimedCardAdvice();

// Async-signal-safe: a driver that drives the card is bound to it now.
bool ClaimedCardDriverBoundNow();

// Async-signal-safe: after the line that the kernel took the registers
// away, what to do: unbind the driver that has taken the card (from another
// PC or a serial console when it draws the console), then flash a good
// image (inside the card change) or run tx_prom again (outside it).
void WriteTakenAwayAdvice(bool cardChanging);

// The compare of the card with the new image, typed in full.
const char* CompareCommandAfterCardChange();
