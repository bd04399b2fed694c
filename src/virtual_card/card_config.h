// The virtual card's configuration space as a conventional PCI display
// adapter has it: class 030000h, a capability list (power management, then
// AGP on an AGP card), INTA, one 16 MiB BAR0 of 32-bit memory that is not
// prefetchable, no expansion-ROM BAR. Only the bits of the table below take
// writes; everything else reads as the card was built. The guest's kernel
// sizes BAR0 by writing all ones, as the proxy does when it starts.
#pragma once

#include <array>
#include <cstdint>

#include "platform/sim/config_layout.h"
#include "platform/sim/machine.h"

namespace vcard {

inline constexpr std::uint32_t ConfigSpaceSize = 256;
inline constexpr std::uint32_t Bar0Size = 0x1000000;

// Bits of one register that a write changes, all others keep their value.
struct WritableRegister {
  std::uint8_t offset;
  std::uint8_t width;  // bytes
  std::uint32_t mask;
};

// Command: I/O and memory decoding, bus master, parity and SERR reporting,
// and the INTx disable bit (10), which a driver's probe may test.
inline constexpr std::uint32_t CommandWritable = 0x0547;

inline constexpr auto WritableRegisters = std::to_array<WritableRegister>({
    {sim::ConfigCommand, 2, CommandWritable},
    {sim::ConfigCacheLine, 1, 0xFF},
    {sim::ConfigLatency, 1, 0xFF},
    {sim::ConfigBar0, 4, ~(Bar0Size - 1)},
    {sim::ConfigInterruptLine, 1, 0xFF},
    {sim::AgpCommand, 4, 0xFF000307},          // request depth, AGP and sideband on, data rate
    {sim::PowerManagementControl, 2, 0x0003},  // the power state, D0 to D3hot
});

// The layout holds together: each register within the space, naturally
// aligned, in address order without overlap, BAR0 a power of two, and the
// capabilities where they fit below the end.
constexpr bool LayoutHolds() {
  std::uint32_t end = 0;
  for (const WritableRegister& row : WritableRegisters) {
    if (row.width != 1 && row.width != 2 && row.width != 4) return false;
    if (row.offset % row.width != 0 || row.offset < end) return false;
    end = std::uint32_t{row.offset} + row.width;
  }
  return end <= ConfigSpaceSize && (Bar0Size & (Bar0Size - 1)) == 0 && sim::AgpCap % 4 == 0 &&
         sim::PowerManagementCap % 4 == 0 && sim::AgpCap + 12 <= sim::PowerManagementCap &&
         sim::PowerManagementCap + 8 <= 0x100;
}
static_assert(LayoutHolds());

// A card as the firmware finds it: BAR0 unassigned, decoding off, no
// interrupt line yet; the rest of its space as the bench builds it.
void ResetConfig(sim::Adapter& card);

// An access of 1, 2 or 4 bytes at offset (little-endian); what lies beyond
// the space reads all ones and takes nothing.
std::uint32_t ReadConfig(const sim::Adapter& card, std::uint32_t offset, std::uint32_t length);
void WriteConfig(sim::Adapter& card, std::uint32_t offset, std::uint32_t value,
                 std::uint32_t length);

// Where the guest placed BAR0.
std::uint32_t Bar0Base(const sim::Adapter& card);

}  // namespace vcard
