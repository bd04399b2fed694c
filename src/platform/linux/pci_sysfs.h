// The PCI functions of domain 0 as the kernel lists them under
// <sysfs root>/bus/pci/devices, one directory per function named
// DDDD:BB:DD.F (domain, bus, device, function in hexadecimal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

struct SysfsFunction {
  PciLocation location;
  std::string path;  // the function's directory
};

// The function's address as its directory is named (0000:01:00.0), as the
// kernel's bind and unbind files take it.
std::string FunctionAddress(const SysfsFunction& function);

// True for a directory name of a domain-0 function; location is then set.
// Other domains cannot be named by a PciLocation and are left out.
bool ParsePciFunctionName(std::string_view name, PciLocation& location);

// Every domain-0 function, in bus, device, function order.
std::vector<SysfsFunction> ListPciFunctions();

// count bytes of the function's configuration space from offset, from its
// `config` file (of which a user who is not root may read only the first 64
// bytes). False when they cannot all be read, after a line that says why if
// reportFailure.
bool ReadConfigBytes(const std::string& functionPath, std::uint16_t offset, std::uint8_t* bytes,
                     std::size_t count, bool reportFailure);

// The function at location; false when there is none.
bool FindFunction(PciLocation location, SysfsFunction& found);

// One line of a function's `resource` file: start, end and flags of a BAR.
// An unassigned BAR reads as all zero.
struct PciResource {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t flags = 0;
};

// The first line of the function's `resource` file, which describes BAR0;
// Parse takes the file's text.
bool ReadBar0Resource(const std::string& functionPath, PciResource& resource);
bool ParseBar0Resource(std::string_view text, PciResource& resource);

// The name of the kernel driver bound to the function (its `driver` link),
// empty when none is.
std::string BoundDriverName(const std::string& functionPath);

// Whether that driver drives the card: pci-stub, which owners bind on
// purpose to keep drivers off a card, does not.
bool DriverHoldsCard(const std::string& driver);

// Whether the function is the display adapter the firmware showed the boot
// console on (its `boot_vga` reads 1).
bool ShowsBootConsole(const std::string& functionPath);
