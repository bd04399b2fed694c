// One access to an adapter's register space, as the chip answers it: the
// chip registers, and the EEPROM behind the PROM window while the pins are
// on. Every access is counted and may be traced.
#include <cstdio>

#include "platform/sim/config_layout.h"
#include "platform/sim/machine.h"
#include "platform/sim/sim_trace.h"

namespace sim {
namespace {

// The memory-space bit of the PCI command register gates both the window and the registers: while
// it is clear, reads give all ones and writes are dropped, though both are still counted.
bool MemoryDecodingOn(const Adapter& adapter) {
  return (adapter.config[ConfigCommand] & CommandMemorySpace) != 0;
}

void TraceAccess(Machine& machine, char direction, std::uint32_t offset, std::uint32_t value,
                 int digits) {
  // Access lines need both a stream and traceAccesses. BusOf passes the stream on without looking
  // at that flag.
  if (machine.trace == nullptr || !machine.traceAccesses) return;
  char text[40];
  std::snprintf(text, sizeof text, "%c %08X %0*X", direction, static_cast<unsigned>(offset), digits,
                static_cast<unsigned>(value));
  TraceLine(machine.trace, machine.nowNs, text);
}

bool InWindow(std::uint32_t offset) {
  return offset >= PromWindowOffset && offset < PromWindowOffset + PromWindowSize;
}

ChipBus BusOf(Machine& machine) {
  return ChipBus{machine.faults, machine.nowNs, machine.trace, &machine.counters.commandsDecoded,
                 machine.pageLoadEndsAtRead};
}

// The 32-bit registers the chip decodes; the rest of its space reads 0.
std::uint32_t RegisterValue(const Adapter& adapter, std::uint32_t alignedOffset) {
  // Callers pass a multiple of 4. Any other offset would match no case and read as 0.
  switch (alignedOffset) {
    case NvPmcBoot0Offset:
      return adapter.pmcBoot0;
    case NvPmcEnableOffset:
      return adapter.pmcEnable;
    case PromPinsControlOffset:
      return adapter.promPinsControl;
    default:
      return 0;
  }
}

void SetRegister(Machine& machine, Adapter& adapter, std::uint32_t alignedOffset,
                 std::uint32_t value) {
  switch (alignedOffset) {
    case NvPmcEnableOffset:
      adapter.pmcEnable = value;
      return;
    // The count goes up only when the whole register value is exactly 1. With pinsStickAtDisable
    // at 2, the second such write sets the stuck flag, and the checks below already apply it to
    // that same write.
    case PromPinsControlOffset:
      // Bit 0: 0 lets the PROM window decode the EEPROM, 1 shuts it off.
      if (value == 1 && ++machine.counters.pinsDisableWrites == machine.faults.pinsStickAtDisable) {
        (machine.faults.pinsStickOn ? machine.faults.pinsStuckOn : machine.faults.pinsStuckOff) =
            true;
      }
      // With the pins stuck off, a write of 0 is stored as 1, so the window can't be opened again.
      if (machine.faults.pinsStuckOff) value |= 1;
      if (machine.faults.pinsStuckOn && (value & 1) != 0 && !PromPinsEnabled(adapter)) {
        adapter.promPinsControl = value;  // not yet on: it still switches on later
        return;
      }
      // With the pins already on, a write of 1 is stored as 0: the window stays open and the
      // EEPROM isn't told of a deselect.
      if (machine.faults.pinsStuckOn && (value & 1) != 0) value &= ~1u;
      // The EEPROM hears only of a change from on to off. This must come before the store below,
      // while the adapter still holds the old state.
      if ((value & 1) != 0 && PromPinsEnabled(adapter)) {
        EepromDeselected(adapter.eeprom, BusOf(machine));
      }
      adapter.promPinsControl = value;
      return;
    // The boot register has no case here, so writes to it change nothing.
    default:
      return;
  }
}

// One byte cycle in the register space, counted and traced.
std::uint8_t ReadByteCycle(Machine& machine, Adapter& adapter, std::uint32_t offset) {
  std::uint8_t value;
  if (InWindow(offset)) {
    ++machine.counters.windowReads;
    if (!MemoryDecodingOn(adapter)) {
      value = 0xFF;
    } else if (!PromPinsEnabled(adapter)) {
      value = 0xFF;
    } else {
      value = EepromRead(adapter.eeprom, BusOf(machine), offset - PromWindowOffset);
    }
  } else {
    ++machine.counters.registerReads;
    if (!MemoryDecodingOn(adapter) || offset >= DecodedRegisterSpace) {
      value = 0xFF;
    } else {
      // Picks the byte out of the aligned register, lowest byte first: with 0x12345678, an offset
      // ending in 2 shifts by 16 and gives 0x34.
      value = static_cast<std::uint8_t>(RegisterValue(adapter, offset & ~3u) >> (8 * (offset & 3)));
    }
  }
  TraceAccess(machine, 'R', offset, value, 2);
  return value;
}

void WriteByteCycle(Machine& machine, Adapter& adapter, std::uint32_t offset, std::uint8_t value) {
  // Traced before the write is carried out, so that this line comes ahead of any the EEPROM adds
  // for the same cycle.
  TraceAccess(machine, 'W', offset, value, 2);
  if (InWindow(offset)) {
    ++machine.counters.windowWrites;
    if (MemoryDecodingOn(adapter) && PromPinsEnabled(adapter)) {
      EepromWrite(adapter.eeprom, BusOf(machine), offset - PromWindowOffset, value);
    }
    return;
  }
  ++machine.counters.registerWrites;
  if (!MemoryDecodingOn(adapter) || offset >= DecodedRegisterSpace) return;
  std::uint32_t aligned = offset & ~3u;
  std::uint32_t shift = 8 * (offset & 3);
  // A byte write keeps the other three bytes: 0xAB to byte 1 of 0x12345678 gives 0x1234AB78.
  // SetRegister then sees a full 32-bit value, as it does from an aligned wide write.
  std::uint32_t merged =
      (RegisterValue(adapter, aligned) & ~(0xFFu << shift)) | (std::uint32_t{value} << shift);
  SetRegister(machine, adapter, aligned, merged);
}

}  // namespace

std::uint8_t ReadRegisterSpace8(Machine& machine, Adapter& adapter, std::uint32_t offset) {
  return ReadByteCycle(machine, adapter, offset);
}

void WriteRegisterSpace8(Machine& machine, Adapter& adapter, std::uint32_t offset,
                         std::uint8_t value) {
  WriteByteCycle(machine, adapter, offset, value);
}

std::uint32_t ReadRegisterSpace32(Machine& machine, Adapter& adapter, std::uint32_t offset) {
  // An aligned register read is one access, with one count and one eight-digit trace line, where
  // the split path below counts and traces four.
  if (!InWindow(offset) && (offset & 3) == 0) {
    ++machine.counters.registerReads;
    std::uint32_t value = 0xFFFFFFFF;
    if (MemoryDecodingOn(adapter) && offset < DecodedRegisterSpace)
      value = RegisterValue(adapter, offset);
    TraceAccess(machine, 'R', offset, value, 8);
    return value;
  }
  // The chip splits a wide access to the window (or an unaligned one) into
  // byte cycles, lowest address first.
  std::uint32_t value = 0;
  // Bytes 78, 56, 34, 12 read in that order give 0x12345678. Each byte checks the window for
  // itself, so an unaligned read may start below the window and end inside it.
  for (std::uint32_t i = 0; i < 4; ++i)
    value |= std::uint32_t{ReadByteCycle(machine, adapter, offset + i)} << (8 * i);
  return value;
}

void WriteRegisterSpace32(Machine& machine, Adapter& adapter, std::uint32_t offset,
                          std::uint32_t value) {
  if (!InWindow(offset) && (offset & 3) == 0) {
    ++machine.counters.registerWrites;
    TraceAccess(machine, 'W', offset, value, 8);
    if (MemoryDecodingOn(adapter) && offset < DecodedRegisterSpace)
      SetRegister(machine, adapter, offset, value);
    return;
  }
  // The low byte goes out first, each as a write cycle of its own: 0x12345678 sends 78, 56, 34,
  // 12. The order matters to the EEPROM, which takes commands as sequences of writes.
  for (std::uint32_t i = 0; i < 4; ++i) {
    WriteByteCycle(machine, adapter, offset + i, static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

}  // namespace sim
