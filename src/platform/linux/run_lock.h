// The lock that keeps a second run of tx_prom off an adapter, and the mark
// a run leaves when the kernel dropped its card: files under
// <run directory>/tx_prom/ (/run/tx_prom), a folder of root's with mode
// 0700, named by the card's location (0000:01:00.0). The lock is not the
// card's own configuration file: the kernel may remove the function and
// make a new one at the same location (a rescan), whose file no lock holds,
// and the run that holds the old one may still be writing through its
// mapping. /run empties at every start of the PC, and so does the mark.
#pragma once

#include <string>

enum class LocationLock {
  Held,     // this run holds it until it ends
  Refused,  // another run holds it, the location is marked, or the folder is not root's: said
};

// Takes the lock of the location (address as 0000:01:00.0, the function's
// folder for the lines); every refusal says why in one line, with what to
// do; nothing else is touched.
LocationLock LockLocation(const std::string& address, const std::string& functionPath);

// The mark that refuses the location until the PC restarts, once this run
// saw the kernel drop its card.
void MarkLocationDropped();

void ResetRunLock();
