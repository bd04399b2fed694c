// Where a simulated adapter's configuration space keeps what the PCI
// standard places there, and where its capabilities sit, as NV chips lay
// them out: the bench's adapters and the virtual card share this layout.
// The program has its own copy of the offsets it uses (adapter/pci_config.h);
// the bench keeps its own on purpose, so that a wrong offset in the program
// fails on the bench as it would on a card.
#pragma once

#include <cstdint>

namespace sim {

inline constexpr std::uint8_t ConfigVendor = 0x00;
inline constexpr std::uint8_t ConfigDevice = 0x02;
inline constexpr std::uint8_t ConfigCommand = 0x04;
inline constexpr std::uint8_t ConfigStatus = 0x06;
inline constexpr std::uint8_t ConfigRevision = 0x08;
inline constexpr std::uint8_t ConfigClass = 0x09;  // programming interface, subclass, class
inline constexpr std::uint8_t ConfigCacheLine = 0x0C;
inline constexpr std::uint8_t ConfigLatency = 0x0D;
inline constexpr std::uint8_t ConfigHeaderType = 0x0E;
inline constexpr std::uint8_t ConfigBar0 = 0x10;
inline constexpr std::uint8_t ConfigSubsystemVendor = 0x2C;
inline constexpr std::uint8_t ConfigSubsystem = 0x2E;
inline constexpr std::uint8_t ConfigExpansionRom = 0x30;
inline constexpr std::uint8_t ConfigCapabilities = 0x34;
inline constexpr std::uint8_t ConfigInterruptLine = 0x3C;
inline constexpr std::uint8_t ConfigInterruptPin = 0x3D;

inline constexpr std::uint16_t CommandMemorySpace = 0x0002;
inline constexpr std::uint16_t StatusCapabilityList = 0x0010;

// Capability list: power management first, then (AGP cards) the AGP entry,
// linked from the higher address down.
inline constexpr std::uint8_t PowerManagementCap = 0x60;
inline constexpr std::uint8_t PowerManagementControl = PowerManagementCap + 4;  // PMCSR
inline constexpr std::uint8_t AgpCap = 0x44;
inline constexpr std::uint8_t AgpCommand = AgpCap + 8;
inline constexpr std::uint8_t CapIdPowerManagement = 0x01;
inline constexpr std::uint8_t CapIdAgp = 0x02;

}  // namespace sim
