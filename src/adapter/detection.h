// Finds the supported adapters on the PCI bus, lets the user choose among
// several, and opens the chosen one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "adapter/aperture.h"
#include "adapter/chip_table.h"
#include "host/host.h"

struct FoundDevice {
  std::int16_t chipIndex;  // row of SupportedChipTable; 0 ends the list
  PciLocation location;
};

inline constexpr int FoundDeviceCapacity = 9;

// What one scan of the bus found.
struct AdapterScan {
  // Adapters of each chip row found so far, which is also the instance
  // index of the next search for that row.
  std::array<std::uint16_t, ChipTableRows> foundCount{};
  std::array<FoundDevice, FoundDeviceCapacity> FoundDeviceList{};
};

struct AdapterInfo {
  std::int16_t chipIndex = 0;     // 0 when chip detection was overridden
  std::uint16_t subsystemId = 0;  // configuration offset 2Eh
  PciLocation location = 0;
};

// True with info filled and the adapter open (memory decoding on, registers
// mapped into aperture, PFB enabled); false after its own messages.
// changesPart: the run asks for an operation that writes the part, which a
// host may refuse where it would allow reading it. named (--pci): the
// supported card at that location answers the dialogue, which then reads no
// key.
bool DetectAdapter(bool chipDetectOverride, bool changesPart, Aperture& aperture, AdapterInfo& info,
                   std::optional<PciLocation> named = std::nullopt);

// Fills scan.FoundDeviceList in table-row order; returns how many were found.
int ScanSupportedChips(AdapterScan& scan);

// The dialogue for two or more adapters; false on ESC.
bool ChooseAdapter(const AdapterScan& scan, int foundTotal, FoundDevice& chosen);

// The card at a location that the command line named: with several, the
// dialogue's list and its "Selected" line, with no key read; with one,
// nothing more. Not among them: the no-device list and one line that says
// what is at that location, false.
bool ChooseNamedAdapter(const AdapterScan& scan, PciLocation named, FoundDevice& chosen);

bool OpenAdapter(Aperture& aperture, PciLocation location, std::int16_t chipIndex, bool changesPart,
                 std::uint16_t& subsystemId);

void PrintChipInfo(std::int16_t chipIndex);
