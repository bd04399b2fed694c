// The adapter's register space, mapped through the owning function's
// resource0 file. The program asks for 32 MB while these chips decode 16 MB:
// the whole span is reserved so that its addresses are ours, what the
// resource holds is mapped over its start, and the accessors read all ones
// and drop writes beyond that, so a stray offset never faults.
#include "platform/linux/region_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "host/console_output.h"
#include "host/host.h"
#include "platform/linux/advice_commands.h"
#include "platform/linux/console_card.h"
#include "platform/linux/file_descriptor.h"
#include "platform/linux/kernel_refusals.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/lockdown.h"
#include "platform/linux/pci_sysfs.h"

namespace {

struct Mapping {
  std::uintptr_t base = 0;  // the address handed out
  std::size_t span = 0;     // bytes the caller asked for
  std::size_t backed = 0;   // bytes from base that reach the resource
  void* reservation = nullptr;
  std::size_t reservationLength = 0;
};

constexpr std::size_t MaxMappings = 8;
std::array<Mapping, MaxMappings> mappings{};
std::size_t mappingCount = 0;
const SimulatedHardware* simulated = nullptr;

std::uintptr_t MappingFailed() {
  ConsoleWrite(MappingFailedLine);
  return 0;
}

// The kernel's refusal of a mapping, with what the user can do about it.
void ExplainMappingRefusal(int reason, const SysfsFunction& owner) {
  if (reason == EPERM) {
    ReportLikelyLockdown();
    return;
  }
  if (reason != EINVAL) return;
  const std::string driver = BoundDriverName(owner.path);
  const std::string address = FunctionAddress(owner);
  if (DriverHoldsCard(driver) && DrawsConsole(owner.path)) {
    ConsoleErrorPrintf(
        "the kernel driver %s holds the registers of %s, the card that draws the console, so the "
        "kernel refuses to share them; unbinding it would leave this screen blank: %s.",
        driver.c_str(), address.c_str(), ConsoleCardWayOut(owner.path, driver).c_str());
  } else if (DriverHoldsCard(driver)) {
    ConsoleErrorPrintf(
        "the kernel driver %s holds the card's registers, so the kernel refuses to share them; "
        "unbind it first: %s",
        driver.c_str(), UnbindCommand(address, driver).c_str());
  } else {
    ConsoleErrorPrintf(
        "the kernel refuses to share the card's registers (strict memory access): start the PC "
        "once with iomem=relaxed on the kernel command line, then run this again.");
  }
}

std::size_t RoundUp(std::size_t value, std::size_t unit) {
  return (value + unit - 1) / unit * unit;
}

// The mapped memory behind [address, address + width), or nullptr when any
// of it lies outside what a resource backs.
volatile void* Reach(std::uintptr_t address, std::size_t width) {
  for (std::size_t i = 0; i < mappingCount; ++i) {
    const Mapping& mapping = mappings[i];
    if (address < mapping.base || address - mapping.base >= mapping.span) continue;
    const std::size_t offset = address - mapping.base;
    if (mapping.backed < width || offset > mapping.backed - width) return nullptr;
    return reinterpret_cast<volatile void*>(address);
  }
  return nullptr;
}

// The offset of a backed address from the start of its mapping, for the
// simulated hardware; false outside every mapping's backed bytes. The
// mapped byte is read first, so that what the kernel does to the mapping
// (a file cut short, a region taken back) reaches the run as it would reach
// it on a real card.
bool MappingOffset(std::uintptr_t address, std::size_t width, std::uint32_t& offset) {
  for (std::size_t i = 0; i < mappingCount; ++i) {
    const Mapping& mapping = mappings[i];
    if (address < mapping.base || address - mapping.base >= mapping.span) continue;
    const std::size_t from = address - mapping.base;
    if (mapping.backed < width || from > mapping.backed - width) return false;
    static_cast<void>(*reinterpret_cast<volatile std::uint8_t*>(address));
    offset = static_cast<std::uint32_t>(from);
    return true;
  }
  return false;
}

// Finds the domain-0 function whose BAR0 holds the address.
bool FindOwner(std::uint32_t physicalAddress, SysfsFunction& owner, PciResource& bar0) {
  for (SysfsFunction& function : ListPciFunctions()) {
    PciResource resource;
    if (!ReadBar0Resource(function.path, resource)) continue;
    if (resource.start == 0 && resource.end == 0) continue;  // unassigned
    if (physicalAddress < resource.start || physicalAddress > resource.end) continue;
    owner = std::move(function);
    bar0 = resource;
    return true;
  }
  return false;
}

}  // namespace

std::uintptr_t MapPhysicalRegion(std::uint32_t physicalAddress, std::uint32_t size) {
  SysfsFunction owner;
  PciResource bar0;
  if (!FindOwner(physicalAddress, owner, bar0)) {
    ConsolePrintf("Cannot map physical address %08Xh: no PCI function has it in its BAR0\n",
                  static_cast<unsigned>(physicalAddress));
    return MappingFailed();
  }

  const std::string path = owner.path + "/resource0";
  if (mappingCount == MaxMappings) {
    ConsolePrintf("Cannot map %s: too many regions mapped\n", path.c_str());
    return MappingFailed();
  }
  FileDescriptor file(::open(path.c_str(), O_RDWR | O_SYNC | O_CLOEXEC));
  struct stat status;
  if (!file.IsOpen() || ::fstat(file.fd, &status) != 0) {
    const int reason = errno;
    ConsolePrintf("Cannot map %s: %s\n", path.c_str(), std::strerror(reason));
    ExplainMappingRefusal(reason, owner);
    return MappingFailed();
  }

  // Bytes from the address to the end of the BAR, and of the file: an
  // ordinary file may hold less than the BAR, and a read past its end would
  // fault.
  const std::uint64_t offset = physicalAddress - bar0.start;
  std::uint64_t backed = bar0.end + 1 - physicalAddress;
  const std::uint64_t fileSize =
      status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
  backed = fileSize > offset ? std::min(backed, fileSize - offset) : 0;
  backed = std::min<std::uint64_t>(backed, size);
  if (size == 0 || backed == 0) {
    ConsolePrintf("Cannot map %s: it holds no bytes at physical address %08Xh\n", path.c_str(),
                  static_cast<unsigned>(physicalAddress));
    return MappingFailed();
  }

  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t inPage = static_cast<std::size_t>(offset % page);
  const std::size_t reservationLength = RoundUp(inPage + size, page);
  void* reservation = ::mmap(nullptr, reservationLength, PROT_NONE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reservation == MAP_FAILED) {
    ConsolePrintf("Cannot map %s: %s\n", path.c_str(), std::strerror(errno));
    return MappingFailed();
  }
  void* mapped = MAP_FAILED;
  if (!KernelRefuses(&KernelRefusals::registerMapping)) {
    mapped = ::mmap(reservation, RoundUp(inPage + static_cast<std::size_t>(backed), page),
                    PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, file.fd,
                    static_cast<off_t>(offset - inPage));
  }
  if (mapped == MAP_FAILED) {
    const int reason = errno;
    ::munmap(reservation, reservationLength);
    ConsolePrintf("Cannot map %s: %s\n", path.c_str(), std::strerror(reason));
    ExplainMappingRefusal(reason, owner);
    return MappingFailed();
  }

  Mapping& mapping = mappings[mappingCount++];
  mapping.base = reinterpret_cast<std::uintptr_t>(reservation) + inPage;
  mapping.span = size;
  mapping.backed = static_cast<std::size_t>(backed);
  mapping.reservation = reservation;
  mapping.reservationLength = reservationLength;
  return mapping.base;
}

void UseSimulatedHardware(const SimulatedHardware* hardware) { simulated = hardware; }

const SimulatedHardware* SimulatedHardwareInUse() { return simulated; }

bool InMappedRegion(std::uintptr_t address) {
  for (std::size_t i = 0; i < mappingCount; ++i) {
    const auto start = reinterpret_cast<std::uintptr_t>(mappings[i].reservation);
    if (address >= start && address - start < mappings[i].reservationLength) return true;
  }
  return false;
}

std::uint8_t MmioRead8(std::uintptr_t address) {
  std::uint32_t offset = 0;
  if (simulated != nullptr) {
    return MappingOffset(address, 1, offset) ? simulated->read8(offset) : 0xFF;
  }
  volatile void* memory = Reach(address, sizeof(std::uint8_t));
  if (memory == nullptr) return 0xFF;
  return *static_cast<volatile std::uint8_t*>(memory);
}

void MmioWrite8(std::uintptr_t address, std::uint8_t value) {
  std::uint32_t offset = 0;
  if (simulated != nullptr) {
    if (MappingOffset(address, 1, offset)) simulated->write8(offset, value);
    return;
  }
  volatile void* memory = Reach(address, sizeof(std::uint8_t));
  if (memory != nullptr) *static_cast<volatile std::uint8_t*>(memory) = value;
}

std::uint32_t MmioRead32(std::uintptr_t address) {
  std::uint32_t offset = 0;
  if (simulated != nullptr) {
    return MappingOffset(address, 4, offset) ? simulated->read32(offset) : 0xFFFFFFFFu;
  }
  volatile void* memory = Reach(address, sizeof(std::uint32_t));
  if (memory == nullptr) return 0xFFFFFFFFu;
  return *static_cast<volatile std::uint32_t*>(memory);
}

void MmioWrite32(std::uintptr_t address, std::uint32_t value) {
  std::uint32_t offset = 0;
  if (simulated != nullptr) {
    if (MappingOffset(address, 4, offset)) simulated->write32(offset, value);
  } else if (volatile void* memory = Reach(address, sizeof(std::uint32_t))) {
    *static_cast<volatile std::uint32_t*>(memory) = value;
  }
}

void ResetRegionMappings() {
  for (std::size_t i = 0; i < mappingCount; ++i) {
    ::munmap(mappings[i].reservation, mappings[i].reservationLength);
    mappings[i] = Mapping{};
  }
  mappingCount = 0;
}
