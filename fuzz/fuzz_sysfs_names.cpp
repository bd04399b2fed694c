// The Linux host's readers of what sysfs and /proc give: a PCI function's
// directory name, the line of its resource file that describes BAR0, and
// the kernel's list of file locks. Byte 0 picks the reader; the rest is its
// text. What must hold: a name is accepted only whole, made of hex digits,
// colons and a full stop, and its location reads back the same from the
// kernel's own spelling of it; a resource line that parses gives the same
// numbers when written out and read again; the lock holder found is a
// process number that stands in the text.
#include <sys/sysmacros.h>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_finding.h"
#include "platform/linux/lock_holder.h"
#include "platform/linux/pci_sysfs.h"

namespace {

bool OnlyNameCharacters(std::string_view name) {
  for (char c : name) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != ':' && c != '.') return false;
  }
  return true;
}

void CheckName(std::string_view name) {
  PciLocation location = 0;
  if (!ParsePciFunctionName(name, location)) return;
  if (!OnlyNameCharacters(name))
    fuzz::Finding("a function name accepted with other characters in it");
  char spelled[16];
  std::snprintf(spelled, sizeof spelled, "0000:%02x:%02x.%x", location >> 8, (location >> 3) & 0x1F,
                location & 7);
  PciLocation again = 0;
  if (!ParsePciFunctionName(spelled, again) || again != location) {
    fuzz::Finding("a location that does not read back from its own name");
  }
}

void CheckResource(std::string_view text) {
  PciResource resource;
  if (!ParseBar0Resource(text, resource)) return;
  char line[80];
  std::snprintf(line, sizeof line, "0x%016" PRIx64 " 0x%016" PRIx64 " 0x%016" PRIx64 "\n",
                resource.start, resource.end, resource.flags);
  PciResource again;
  if (!ParseBar0Resource(line, again) || again.start != resource.start ||
      again.end != resource.end || again.flags != resource.flags) {
    fuzz::Finding("a resource line that does not read back from its own numbers");
  }
}

void CheckLocks(std::string_view text) {
  if (text.size() < 3) return;
  const dev_t device =
      makedev(static_cast<unsigned char>(text[0]), static_cast<unsigned char>(text[1]));
  const ino_t inode = static_cast<unsigned char>(text[2]);
  const pid_t holder = FindLockHolder(text.substr(3), device, inode);
  if (holder == 0) return;
  if (holder < 0 || text.find(std::to_string(holder)) == std::string_view::npos) {
    fuzz::Finding("a lock holder that the list does not name");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      CheckName(text);
      break;
    case 1:
      CheckResource(text);
      break;
    default:
      CheckLocks(text);
      break;
  }
  return 0;
}
