#include "platform/linux/pci_sysfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "adapter/pci_config.h"
#include "host/console_output.h"
#include "platform/linux/file_descriptor.h"
#include "platform/linux/linux_host.h"
#include "text/hex_digit.h"

namespace {

std::string sysfsRoot = "/sys";

// Reads hexadecimal digits up to the separator `stop`, or to the end of the
// text when stop is '\0'; false when there are none, when anything else
// comes first (a NUL byte included), or when the value exceeds `limit`.
bool ParseHexField(std::string_view& text, char stop, std::uint32_t limit, std::uint32_t& value) {
  const bool toEnd = stop == '\0';
  value = 0;
  std::size_t used = 0;
  while (used < text.size() && (toEnd || text[used] != stop)) {
    const int digit = HexDigitValue(text[used]);
    if (digit < 0) return false;
    const std::uint64_t next = std::uint64_t{value} * 16 + static_cast<std::uint32_t>(digit);
    if (next > limit) return false;
    value = static_cast<std::uint32_t>(next);
    ++used;
  }
  if (used == 0) return false;
  if (!toEnd) {
    if (used == text.size()) return false;
    ++used;  // the separator
  }
  text.remove_prefix(used);
  return true;
}

std::string DevicesDirectory() { return sysfsRoot + "/bus/pci/devices"; }

}  // namespace

bool ReadConfigBytes(const std::string& functionPath, std::uint16_t offset, std::uint8_t* bytes,
                     std::size_t count, bool reportFailure) {
  const std::string path = functionPath + "/config";
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ssize_t got = -1;
  if (file.IsOpen()) got = ::pread(file.fd, bytes, count, offset);
  if (got == static_cast<ssize_t>(count)) return true;
  if (reportFailure) {
    ConsolePrintf("Cannot read %s at offset %02Xh: %s\n", path.c_str(),
                  static_cast<unsigned>(offset),
                  got >= 0 ? "beyond its end" : std::strerror(errno));
  }
  return false;
}

std::string FunctionAddress(const SysfsFunction& function) {
  return function.path.substr(function.path.rfind('/') + 1);
}

// The kernel names each function's folder in lower-case hexadecimal, so a
// location is looked up by its name, without a listing of the folder: a scan
// across the whole bus (-o2) asks for 65,536 of them.
bool FindFunction(PciLocation location, SysfsFunction& found) {
  char name[16];
  std::snprintf(name, sizeof name, "0000:%02x:%02x.%x", PciBusOf(location), PciDeviceOf(location),
                PciFunctionOf(location));
  const std::string path = DevicesDirectory() + "/" + name;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  found = {location, path};
  return true;
}

void SetSysfsRoot(const std::string& root) { sysfsRoot = root; }

const std::string& SysfsRoot() { return sysfsRoot; }

bool ParsePciFunctionName(std::string_view name, PciLocation& location) {
  std::uint32_t domain, bus, device, function;
  if (!ParseHexField(name, ':', 0xFFFFFFFFu, domain)) return false;
  if (!ParseHexField(name, ':', 0xFF, bus)) return false;
  if (!ParseHexField(name, '.', 0x1F, device)) return false;
  if (!ParseHexField(name, '\0', 0x7, function)) return false;
  if (domain != 0) return false;
  location = static_cast<PciLocation>((bus << 8) | (device << 3) | function);
  return true;
}

std::vector<SysfsFunction> ListPciFunctions() {
  std::vector<SysfsFunction> functions;
  std::error_code error;
  std::filesystem::directory_iterator entries(DevicesDirectory(), error);
  if (error) return functions;
  for (const std::filesystem::directory_entry& entry : entries) {
    PciLocation location;
    if (ParsePciFunctionName(entry.path().filename().native(), location)) {
      functions.push_back({location, entry.path().native()});
    }
  }
  // The location word is bus, device, function from the high bits down.
  std::sort(functions.begin(), functions.end(),
            [](const SysfsFunction& a, const SysfsFunction& b) { return a.location < b.location; });
  return functions;
}

bool ParseBar0Resource(std::string_view text, PciResource& resource) {
  // What a scan of the file would see: the text up to a NUL byte.
  const std::string terminated(text.substr(0, text.find('\0')));
  PciResource line;
  const int fields = std::sscanf(terminated.c_str(), "%" SCNx64 " %" SCNx64 " %" SCNx64,
                                 &line.start, &line.end, &line.flags);
  if (fields != 3) return false;
  resource = line;
  return true;
}

bool ReadBar0Resource(const std::string& functionPath, PciResource& resource) {
  const std::string path = functionPath + "/resource";
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  // Three numbers of the first line; the kernel's lines are 57 characters.
  char text[256];
  const std::size_t got = std::fread(text, 1, sizeof text, file);
  std::fclose(file);
  return ParseBar0Resource(std::string_view(text, got), resource);
}

std::string BoundDriverName(const std::string& functionPath) {
  char link[4096];
  const ssize_t length = ::readlink((functionPath + "/driver").c_str(), link, sizeof link - 1);
  if (length <= 0) return {};
  const std::string target(link, static_cast<std::size_t>(length));
  return target.substr(target.rfind('/') + 1);
}

bool DriverHoldsCard(const std::string& driver) { return !driver.empty() && driver != "pci-stub"; }

bool ShowsBootConsole(const std::string& functionPath) {
  FileDescriptor file(::open((functionPath + "/boot_vga").c_str(), O_RDONLY | O_CLOEXEC));
  char first = 0;
  return file.IsOpen() && ::read(file.fd, &first, 1) == 1 && first == '1';
}
