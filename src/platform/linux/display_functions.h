// The display adapters (PCI class 03h) in the PCI tree under sysfs, as any
// user may read them: no card is touched and no root is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

enum class BusKind { Agp, Pci, UnknownNeedsRoot };

struct DisplayFunction {
  PciLocation location = 0;
  std::uint16_t vendorId = 0;
  std::uint16_t deviceId = 0;
  std::uint16_t subsystemVendorId = 0;
  std::uint16_t subsystemId = 0;
  BusKind bus = BusKind::Pci;
  std::string driver;         // the bound kernel driver; empty when none is
  bool drawsConsole = false;  // the consoles are drawn on it (see console_card.h)
  std::string kernelWord;     // the kernel word that keeps its driver off it
};

// Every display-class function of domain 0, in bus, device, function order.
std::vector<DisplayFunction> ListDisplayFunctions();

// AGP when the capability list holds an AGP entry (ID 2), PCI when it does
// not or there is none; unknown when the list runs beyond the bytes of
// configuration space that could be read (a user who is not root reads 64).
BusKind BusKindOf(const std::uint8_t* config, std::size_t length);
