// Finds the supported adapters on the PCI bus, lets the user choose among
// several, and opens the chosen one.
#pragma once

#include <array>
#include <cstdint>

#include "host/host.h"

struct FoundDevice {
  std::int16_t chipIndex;  // row of SupportedChipTable; 0 ends the list
  PciLocation location;
};

inline constexpr int FoundDeviceCapacity = 9;
extern std::array<FoundDevice, FoundDeviceCapacity> FoundDeviceList;

struct AdapterInfo {
  std::int16_t chipIndex = 0;      // 0 when chip detection was overridden
  std::uint16_t subsystemId = 0;   // configuration offset 2Eh
};

// True with info filled and the adapter open (memory decoding on, registers
// mapped, PFB enabled); false after its own messages.
bool DetectAdapter(bool chipDetectOverride, AdapterInfo& info);

// Fills FoundDeviceList in table-row order; returns how many were found.
int ScanSupportedChips();

// The dialogue for two or more adapters; false on ESC.
bool ChooseAdapter(int foundTotal, FoundDevice& chosen);

bool OpenAdapter(PciLocation location, std::int16_t chipIndex,
                 std::uint16_t& subsystemId);

void PrintChipInfo(std::int16_t chipIndex);

void ResetDetectionState();
