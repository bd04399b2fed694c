#include <sys/reboot.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frontend/console_output.h"
#include "platform/host.h"

void RebootMachine() {
  // What the user has been told must reach the screen, and what was written
  // to disk must reach the disk, before the machine goes down.
  ConsoleFlush();
  ::sync();
  if (::reboot(RB_AUTOBOOT) != 0) {
    ConsolePrintf("Cannot restart the PC: %s\n", std::strerror(errno));
  }
}
