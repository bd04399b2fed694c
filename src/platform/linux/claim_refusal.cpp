/*
 * Prints one refusal line to the error console; releasing the lock and descriptor stays with the
 * caller.
 */
#include "platform/linux/claim_refusal.h"

#include <cstring>

#include "host/console_output.h"

// action is a bare verb ("open", "read"); error is an errno value, EIO when a short read left
// errno 0.
void RefuseClaimForSystem(const char* action, const std::string& path, int error) {
  ConsoleErrorPrintf(
      "cannot %s %s (%s), so tx_prom cannot hold the card for this run; nothing was written. "
      "Run this again once the system has recovered (close programs that hold many files, or "
      "restart the PC first: the card still holds its image).",
      action, path.c_str(), std::strerror(error));
}
