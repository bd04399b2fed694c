// The host functions on the simulated PC: each acts on the installed
// machine and costs what the call would cost on a real one.
#include <algorithm>
#include <cstdio>
#include <string>

#include "frontend/console_output.h"
#include "platform/host.h"
#include "platform/sim/machine.h"
#include "platform/sim/sim_trace.h"

namespace {

using sim::Adapter;
using sim::Machine;

// Every host call but KeyAvailable on an empty script ends a run of idle
// key polls.
Machine& Call(std::uint64_t costNs) {
  Machine& machine = sim::ActiveMachine();
  machine.emptyKeyPolls = 0;
  sim::PassTime(machine, costNs);
  return machine;
}

Adapter* AdapterAt(Machine& machine, PciLocation location) {
  for (Adapter& adapter : machine.adapters) {
    if (sim::LocationOf(adapter) == location) return &adapter;
  }
  return nullptr;
}

std::uint32_t Bar0(const Adapter& adapter) {
  return static_cast<std::uint32_t>(adapter.config[0x10] | (adapter.config[0x11] << 8) |
                                    (adapter.config[0x12] << 16) |
                                    (static_cast<std::uint32_t>(adapter.config[0x13]) << 24));
}

bool MemoryDecodingOn(const Adapter& adapter) { return (adapter.config[0x04] & 0x02) != 0; }

// The adapter whose register space holds a mapped address, and the offset
// in that space. An address in no mapping faults as on the real PC.
Adapter& Decode(Machine& machine, std::uintptr_t address, std::uint32_t width,
                std::uint32_t& offset) {
  bool mapped = false;
  for (const sim::Mapping& mapping : machine.mappings) {
    if (address >= mapping.physical && address + width <= std::uintptr_t{mapping.physical} + mapping.size) {
      mapped = true;
      break;
    }
  }
  if (mapped) {
    for (Adapter& adapter : machine.adapters) {
      std::uint32_t base = Bar0(adapter);
      if (address >= base && address < std::uintptr_t{base} + sim::ApertureSize) {
        offset = static_cast<std::uint32_t>(address - base);
        return adapter;
      }
    }
  }
  throw sim::UnmappedAccess{address};
}

void TraceAccess(Machine& machine, char direction, std::uint32_t offset, std::uint32_t value,
                 int digits) {
  if (machine.trace == nullptr) return;
  char text[40];
  std::snprintf(text, sizeof text, "%c %08X %0*X", direction, static_cast<unsigned>(offset), digits,
                static_cast<unsigned>(value));
  sim::TraceLine(machine.trace, machine.nowNs, text);
}

bool InWindow(std::uint32_t offset) {
  return offset >= sim::PromWindowOffset && offset < sim::PromWindowOffset + sim::PromWindowSize;
}

sim::ChipBus BusOf(Machine& machine) {
  return sim::ChipBus{machine.faults, machine.nowNs, machine.trace,
                      &machine.counters.commandsDecoded};
}

// The 32-bit registers the chip decodes; the rest of its space reads 0.
std::uint32_t RegisterValue(const Adapter& adapter, std::uint32_t alignedOffset) {
  switch (alignedOffset) {
    case sim::NvPmcEnableOffset: return adapter.pmcEnable;
    case sim::PromPinsControlOffset: return adapter.promPinsControl;
    default: return 0;
  }
}

void SetRegister(Machine& machine, Adapter& adapter, std::uint32_t alignedOffset, std::uint32_t value) {
  switch (alignedOffset) {
    case sim::NvPmcEnableOffset:
      adapter.pmcEnable = value;
      return;
    case sim::PromPinsControlOffset:
      // Bit 0: 0 lets the PROM window decode the EEPROM, 1 shuts it off.
      if (machine.faults.pinsStuckOff) value |= 1;
      if (machine.faults.pinsStuckOn && (value & 1) != 0 && !sim::PromPinsEnabled(adapter)) {
        adapter.promPinsControl = value;  // not yet on: it still switches on later
        return;
      }
      if (machine.faults.pinsStuckOn && (value & 1) != 0) value &= ~1u;
      adapter.promPinsControl = value;
      return;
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
    } else if (!sim::PromPinsEnabled(adapter)) {
      value = 0xFF;
    } else {
      value = sim::EepromRead(adapter.eeprom, BusOf(machine), offset - sim::PromWindowOffset);
    }
  } else {
    ++machine.counters.registerReads;
    if (!MemoryDecodingOn(adapter) || offset >= sim::DecodedRegisterSpace) {
      value = 0xFF;
    } else {
      value = static_cast<std::uint8_t>(RegisterValue(adapter, offset & ~3u) >> (8 * (offset & 3)));
    }
  }
  TraceAccess(machine, 'R', offset, value, 2);
  return value;
}

void WriteByteCycle(Machine& machine, Adapter& adapter, std::uint32_t offset, std::uint8_t value) {
  TraceAccess(machine, 'W', offset, value, 2);
  if (InWindow(offset)) {
    ++machine.counters.windowWrites;
    if (MemoryDecodingOn(adapter) && sim::PromPinsEnabled(adapter)) {
      sim::EepromWrite(adapter.eeprom, BusOf(machine), offset - sim::PromWindowOffset, value);
    }
    return;
  }
  ++machine.counters.registerWrites;
  if (!MemoryDecodingOn(adapter) || offset >= sim::DecodedRegisterSpace) return;
  std::uint32_t aligned = offset & ~3u;
  std::uint32_t shift = 8 * (offset & 3);
  std::uint32_t merged = (RegisterValue(adapter, aligned) & ~(0xFFu << shift)) |
                         (std::uint32_t{value} << shift);
  SetRegister(machine, adapter, aligned, merged);
}

}  // namespace

bool PciFindDevice(std::uint16_t vendorId, std::uint16_t deviceId, std::uint16_t index,
                   PciLocation& location) {
  Machine& machine = Call(sim::PciFindNs);
  if (vendorId == 0xFFFF) return false;  // the BIOS refuses this vendor ID
  std::vector<PciLocation> found;
  for (const Adapter& adapter : machine.adapters) {
    std::uint16_t vendor = static_cast<std::uint16_t>(adapter.config[0] | (adapter.config[1] << 8));
    std::uint16_t device = static_cast<std::uint16_t>(adapter.config[2] | (adapter.config[3] << 8));
    if (vendor == vendorId && device == deviceId) found.push_back(sim::LocationOf(adapter));
  }
  // The BIOS walks bus, device, function in ascending order.
  std::sort(found.begin(), found.end());
  if (index >= found.size()) return false;
  location = found[index];
  return true;
}

// A configuration word of a function that is not there reads FFFFh and the
// call succeeds, as a PCI BIOS does; an odd or out-of-range offset fails.
bool PciReadConfigWord(PciLocation location, std::uint16_t offset, std::uint16_t& value) {
  Machine& machine = Call(sim::ConfigAccessNs);
  ++machine.counters.configReads;
  if ((offset & 1) != 0 || offset > 0xFE) return false;
  if (machine.faults.configReadFails && *machine.faults.configReadFails == offset) return false;
  const Adapter* adapter = AdapterAt(machine, location);
  if (adapter == nullptr) {
    value = 0xFFFF;
    return true;
  }
  value = static_cast<std::uint16_t>(adapter->config[offset] | (adapter->config[offset + 1] << 8));
  return true;
}

// Only the memory-space bit of the command register takes a write.
bool PciWriteConfigWord(PciLocation location, std::uint16_t offset, std::uint16_t value) {
  Machine& machine = Call(sim::ConfigAccessNs);
  ++machine.counters.configWrites;
  if ((offset & 1) != 0 || offset > 0xFE) return false;
  Adapter* adapter = AdapterAt(machine, location);
  if (adapter == nullptr) return true;
  if (offset == 0x04) {
    adapter->config[0x04] = static_cast<std::uint8_t>((adapter->config[0x04] & ~0x02) | (value & 0x02));
  }
  return true;
}

// One process runs the simulated PC, and nothing else claims its cards.
bool ClaimAdapter(PciLocation) { return true; }

// No signal reaches the simulated PC's own run.
void CardChangeBegins() {}
int CardChangeEnds() { return 0; }

std::uintptr_t MapPhysicalRegion(std::uint32_t physicalAddress, std::uint32_t size) {
  Machine& machine = Call(sim::MapRegionNs);
  bool isBar0 = false;
  for (const Adapter& adapter : machine.adapters) {
    if (Bar0(adapter) == physicalAddress) isBar0 = true;
  }
  if (machine.faults.mapFails || !isBar0 || size == 0 || size > sim::ApertureSize) {
    ConsoleWrite("DPMI mapping physical address failed.\n");
    return 0;
  }
  machine.mappings.push_back(sim::Mapping{physicalAddress, size});
  return physicalAddress;
}

std::uint8_t MmioRead8(std::uintptr_t address) {
  Machine& machine = Call(sim::MmioAccessNs);
  std::uint32_t offset = 0;
  Adapter& adapter = Decode(machine, address, 1, offset);
  return ReadByteCycle(machine, adapter, offset);
}

void MmioWrite8(std::uintptr_t address, std::uint8_t value) {
  Machine& machine = Call(sim::MmioAccessNs);
  std::uint32_t offset = 0;
  Adapter& adapter = Decode(machine, address, 1, offset);
  WriteByteCycle(machine, adapter, offset, value);
}

std::uint32_t MmioRead32(std::uintptr_t address) {
  Machine& machine = Call(sim::MmioAccessNs);
  std::uint32_t offset = 0;
  Adapter& adapter = Decode(machine, address, 4, offset);
  if (!InWindow(offset) && (offset & 3) == 0) {
    ++machine.counters.registerReads;
    std::uint32_t value = 0xFFFFFFFF;
    if (MemoryDecodingOn(adapter) && offset < sim::DecodedRegisterSpace) value = RegisterValue(adapter, offset);
    TraceAccess(machine, 'R', offset, value, 8);
    return value;
  }
  // The chip splits a wide access to the window (or an unaligned one) into
  // byte cycles, lowest address first.
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < 4; ++i) value |= std::uint32_t{ReadByteCycle(machine, adapter, offset + i)} << (8 * i);
  return value;
}

void MmioWrite32(std::uintptr_t address, std::uint32_t value) {
  Machine& machine = Call(sim::MmioAccessNs);
  std::uint32_t offset = 0;
  Adapter& adapter = Decode(machine, address, 4, offset);
  if (!InWindow(offset) && (offset & 3) == 0) {
    ++machine.counters.registerWrites;
    TraceAccess(machine, 'W', offset, value, 8);
    if (MemoryDecodingOn(adapter) && offset < sim::DecodedRegisterSpace) SetRegister(machine, adapter, offset, value);
    return;
  }
  for (std::uint32_t i = 0; i < 4; ++i) {
    WriteByteCycle(machine, adapter, offset + i, static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

std::uint8_t ReadPort(std::uint16_t port) {
  Machine& machine = Call(sim::PortReadNs);
  ++machine.counters.portReads;
  if (port != 0x61) return 0xFF;  // nothing else answers on this bench
  std::uint8_t value = machine.speakerSounding ? 0x03 : 0x00;  // speaker gate and data
  if (!machine.faults.refreshStuck && ((machine.nowNs / sim::RefreshToggleNs) & 1) != 0) value |= 0x10;
  return value;
}

std::uint8_t ReadKeyboardFlags() { return Call(sim::FlagByteAccessNs).keyboardFlags; }

void WriteKeyboardFlags(std::uint8_t flags) { Call(sim::FlagByteAccessNs).keyboardFlags = flags; }

bool KeyAvailable() {
  Machine& machine = sim::ActiveMachine();
  sim::PassTime(machine, sim::KeyboardCallNs);
  if (!machine.keys.empty()) {
    machine.emptyKeyPolls = 0;
    return true;
  }
  if (++machine.emptyKeyPolls >= sim::KeyPollLimit) throw sim::NoKeyLeft{};
  return false;
}

std::uint8_t ReadKey() {
  Machine& machine = Call(sim::KeyboardCallNs);
  if (machine.keys.empty()) throw sim::NoKeyLeft{};
  std::uint8_t key = machine.keys.front();
  machine.keys.pop_front();
  return key;
}

std::size_t ReadLine(char* buffer, std::size_t capacity) {
  Machine& machine = Call(sim::KeyboardCallNs);
  std::string line;
  if (machine.linesFromStdin) {
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) line.push_back(static_cast<char>(c));
    if (!line.empty() && line.back() == '\r') line.pop_back();
  } else if (!machine.lines.empty()) {
    line = machine.lines.front();
    machine.lines.pop_front();
  }
  if (capacity == 0) return 0;
  std::size_t length = std::min(line.size(), capacity - 1);
  std::copy(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(length), buffer);
  buffer[length] = '\0';
  return length;
}

void SpeakerOn(std::uint32_t hertz) {
  Machine& machine = Call(sim::SpeakerCallNs);
  if (machine.speakerSounding && machine.speakerHertz == hertz) return;
  if (machine.speakerSounding) {
    machine.tones.push_back({machine.speakerHertz, machine.speakerStartNs, machine.nowNs - machine.speakerStartNs});
  }
  machine.speakerSounding = true;
  machine.speakerHertz = hertz;
  machine.speakerStartNs = machine.nowNs;
}

void SpeakerOff() {
  Machine& machine = Call(sim::SpeakerCallNs);
  if (!machine.speakerSounding) return;
  machine.tones.push_back({machine.speakerHertz, machine.speakerStartNs, machine.nowNs - machine.speakerStartNs});
  machine.speakerSounding = false;
}

void DelayMs(std::uint32_t milliseconds) { Call(std::uint64_t{milliseconds} * 1000000); }

void RebootMachine() { Call(sim::PortReadNs).rebooted = true; }
