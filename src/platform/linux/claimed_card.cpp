#include "platform/linux/claimed_card.h"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "platform/linux/advice_commands.h"
#include "platform/linux/console_card.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/signal_safe_output.h"

namespace {

constexpr std::size_t CommandCapacity = 4096;

// Static, for the signal handler.
char driverLink[PATH_MAX] = "";
char unbindBefore[PATH_MAX + 64] = "";  // "echo ADDR > " and the drivers' folder
char runCommand[CommandCapacity] = "";
char flashCommand[CommandCapacity] = "";
char compareCommand[CommandCapacity] = "";
volatile std::sig_atomic_t drawsConsole = 0;

void Keep(char* into, std::size_t capacity, const std::string& text) {
  std::snprintf(into, capacity, "%s", text.size() < capacity ? text.c_str() : "");
}

// BoundDriverName and DriverHoldsCard in a form a signal handler may run:
// the name of the driver bound now, into name; false when none drives the
// card (pci-stub keeps drivers off it).
bool DriverBoundNow(char* name, std::size_t capacity) {
  if (driverLink[0] == '\0') return false;
  char target[PATH_MAX];
  const ssize_t length = ::readlink(driverLink, target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  const char* slash = std::strrchr(target, '/');
  const char* found = slash != nullptr ? slash + 1 : target;
  if (*found == '\0' || std::strcmp(found, "pci-stub") == 0) return false;
  const std::size_t size = std::strlen(found);
  if (size >= capacity) return false;
  std::memcpy(name, found, size + 1);
  return true;
}

}  // namespace

void PrepareClaimedCardAdvice(const SysfsFunction& function) {
  Keep(driverLink, sizeof driverLink, function.path + "/driver");
  // The unbind command up to the driver's folder, to which the handler adds
  // "NAME/unbind" (a quoted folder and the name read as one word).
  Keep(unbindBefore, sizeof unbindBefore,
       WriteCommand(FunctionAddress(function), SysfsRoot() + "/bus/pci/drivers/"));
  drawsConsole = DrawsConsole(function.path) ? 1 : 0;
}

void ResetClaimedCardAdvice() {
  driverLink[0] = '\0';
  unbindBefore[0] = '\0';
  flashCommand[0] = '\0';
  compareCommand[0] = '\0';
  drawsConsole = 0;
}

void NoteRunCommand(const std::string& command) { Keep(runCommand, sizeof runCommand, command); }

void NoteCardChangeCommands(const std::string& flashGoodImage, const std::string& compareImage) {
  Keep(flashCommand, sizeof flashCommand, flashGoodImage);
  Keep(compareCommand, sizeof compareCommand, compareImage);
}

const char* CompareCommandAfterCardChange() { return compareCommand; }

bool ClaimedCardDriverBoundNow() {
  char name[256];
  return DriverBoundNow(name, sizeof name);
}

void WriteTakenAwayAdvice(bool cardChanging) {
  const bool flash = cardChanging && flashCommand[0] != '\0';
  char driver[256];
  if (DriverBoundNow(driver, sizeof driver)) {
    WriteStandardErrorNow("The kernel driver ");
    WriteStandardErrorNow(driver);
    if (drawsConsole != 0) {
      WriteStandardErrorNow(
          " has taken the card, which draws the console: unbind it from another PC over ssh or "
          "from a serial console, then at once ");
    } else {
      WriteStandardErrorNow(" has taken the card: unbind it first: ");
      WriteStandardErrorNow(unbindBefore);
      WriteStandardErrorNow(driver);
      WriteStandardErrorNow("/unbind, then ");
    }
    WriteStandardErrorNow(flash ? "flash a good image: " : "run tx_prom again: ");
  } else {
    WriteStandardErrorNow(flash ? "Flash a good image now: " : "Run tx_prom again: ");
  }
  WriteStandardErrorNow(flash ? flashCommand : runCommand);
  WriteStandardErrorNow("\n");
}
