/*
 * Tells from sysfs whether a PCI function draws the consoles, and builds the advice for keeping or
 * getting its driver off. DrawsConsole combines a check of this function with a system-wide one,
 * while ConsoleCardWayOut wraps the word chosen by KernelWordAgainst in the text of StartOnceWith.
 */
#include "platform/linux/console_card.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/linux/linux_host.h"
#include "platform/linux/pci_sysfs.h"

namespace {

// A missing or unreadable file gives an empty line, which callers take as no match. getline drops
// the newline, so an attribute holding "1\n" compares equal to "1".
std::string FirstLine(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// fbcon is bound when a virtual-console driver named "frame buffer ..." has
// its `bind` at 1.
bool FramebufferConsoleBound() {
  std::error_code error;
  std::filesystem::directory_iterator entries(SysfsRoot() + "/class/vtconsole", error);
  if (error) return false;
  for (const std::filesystem::directory_entry& entry : entries) {
    if (FirstLine(entry.path() / "name").find("frame buffer") == std::string::npos) continue;
    if (FirstLine(entry.path() / "bind") == "1") return true;
  }
  return false;
}

bool HasFramebuffer(const std::string& functionPath) {
  std::error_code error;
  std::filesystem::directory_iterator entries(functionPath + "/graphics", error);
  if (error) return false;
  for (const std::filesystem::directory_entry& entry : entries) {
    // rfind from position 0 tests the prefix only: "fb0" counts, "xfb0" does not.
    if (entry.path().filename().native().rfind("fb", 0) == 0) return true;
  }
  return false;
}

}  // namespace

bool DrawsConsole(const std::string& functionPath) {
  if (ShowsBootConsole(functionPath)) return true;
  // The fbcon test covers the whole system, so it counts only together with a framebuffer
  // belonging to this function.
  return HasFramebuffer(functionPath) && FramebufferConsoleBound();
}

std::string KernelWordAgainst(const std::string& functionPath, const std::string& driver) {
  // Tested before the module: a DRM driver gets nomodeset even when it is loadable. Without a drm
  // folder, nvidiafb gives modprobe.blacklist=nvidiafb as a module, else video=nvidiafb:off.
  if (Exists(functionPath + "/drm")) return "nomodeset";
  // A driver built into the kernel has no module to keep from loading.
  if (Exists(SysfsRoot() + "/bus/pci/drivers/" + driver + "/module")) {
    return "modprobe.blacklist=" + driver;
  }
  return "video=" + driver + ":off";
}

std::string StartOnceWith(const std::string& word) {
  return "start the PC once with " + word +
         " on the kernel command line (GRUB: hold Shift or press Esc at start for the menu, "
         "press e, add it at the end of the line beginning with linux, then Ctrl-X)";
}

std::string ConsoleCardWayOut(const std::string& functionPath, const std::string& driver) {
  return StartOnceWith(KernelWordAgainst(functionPath, driver)) +
         ", then run tx_prom from the text console; or unbind " + driver +
         " from another PC over ssh or from a serial console (another virtual console of this "
         "PC is drawn on the same card)";
}
