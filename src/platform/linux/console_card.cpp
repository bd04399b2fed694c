#include "platform/linux/console_card.h"

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/linux/file_descriptor.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/pci_sysfs.h"

namespace {

constexpr unsigned VirtualConsoles = 63;  // the kernel's MAX_NR_CONSOLES

const std::vector<int>* consoleMapInUse = nullptr;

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

// The numbers of the function's framebuffers (graphics/fbN).
std::vector<int> FramebuffersOf(const std::string& functionPath) {
  std::vector<int> numbers;
  std::error_code error;
  std::filesystem::directory_iterator entries(functionPath + "/graphics", error);
  if (error) return numbers;
  for (const std::filesystem::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().native();
    if (name.size() < 3 || name.rfind("fb", 0) != 0) continue;
    if (!std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    numbers.push_back(std::stoi(name.substr(2)));
  }
  return numbers;
}

// The framebuffer fbcon draws each virtual console on (console 1 first; -1:
// none), as only an ioctl on a framebuffer's device node tells it; nothing
// when it cannot be read (a user who may not open /dev/fbN).
std::optional<std::vector<int>> ConsoleMap(int framebuffer) {
  if (consoleMapInUse != nullptr) {
    if (consoleMapInUse->empty()) return std::nullopt;
    return *consoleMapInUse;
  }
  const std::string device = "/dev/fb" + std::to_string(framebuffer);
  FileDescriptor node(::open(device.c_str(), O_RDONLY | O_CLOEXEC));
  if (!node.IsOpen()) return std::nullopt;
  std::vector<int> map;
  for (unsigned console = 1; console <= VirtualConsoles; ++console) {
    fb_con2fbmap entry{};
    entry.console = console;
    if (::ioctl(node.fd, FBIOGET_CON2FBMAP, &entry) != 0) return std::nullopt;
    map.push_back(static_cast<int>(entry.framebuffer));
  }
  return map;
}

// The module a driver belongs to, as its `module` link names it; the driver
// core makes that link for a driver built into the kernel too, when the
// kernel has a /sys/module folder of that name (one with parameters).
std::string ModuleOf(const std::string& driver) {
  char target[4096];
  const std::string link = SysfsRoot() + "/bus/pci/drivers/" + driver + "/module";
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return {};
  const std::string path(target, static_cast<std::size_t>(length));
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

bool DrawsConsole(const std::string& functionPath) {
  if (ShowsBootConsole(functionPath)) return true;
  const std::vector<int> own = FramebuffersOf(functionPath);
  if (own.empty() || !FramebufferConsoleBound()) return false;
  // Without the map the careful answer is yes: an unbind of the console's
  // driver would blank the screen, a word against another card's costs a
  // restart.
  const std::optional<std::vector<int>> map = ConsoleMap(own.front());
  if (!map) return true;
  return std::any_of(map->begin(), map->end(), [&](int framebuffer) {
    return std::find(own.begin(), own.end(), framebuffer) != own.end();
  });
}

std::string KernelWordAgainst(const std::string& functionPath, const std::string& driver) {
  if (Exists(functionPath + "/drm")) return "nomodeset";
  // Only a loadable module has an initstate; one built into the kernel
  // cannot be kept from loading.
  const std::string module = ModuleOf(driver);
  if (!module.empty() && Exists(SysfsRoot() + "/module/" + module + "/initstate")) {
    return "modprobe.blacklist=" + module;
  }
  return "video=" + driver + ":off";
}

void UseConsoleMap(const std::vector<int>* map) { consoleMapInUse = map; }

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
