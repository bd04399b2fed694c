// The host functions on the simulated PC: each acts on the installed
// machine and costs what the call would cost on a real one.
#include <algorithm>
#include <cstdio>
#include <string>

#include "host/console_output.h"
#include "host/host.h"
#include "host/restart_countdown.h"
#include "platform/sim/machine.h"
#include "platform/sim/sim_trace.h"

namespace {

using sim::Adapter;
using sim::Machine;

constexpr std::uint64_t CountdownSecondNs = 1'000'000'000;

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

// The adapter whose register space holds a mapped address, and the offset
// in that space. An address in no mapping faults as on the real PC.
Adapter& Decode(Machine& machine, std::uintptr_t address, std::uint32_t width,
                std::uint32_t& offset) {
  bool mapped = false;
  for (const sim::Mapping& mapping : machine.mappings) {
    if (address >= mapping.physical &&
        address + width <= std::uintptr_t{mapping.physical} + mapping.size) {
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
    adapter->config[0x04] =
        static_cast<std::uint8_t>((adapter->config[0x04] & ~0x02) | (value & 0x02));
  }
  return true;
}

// One process runs the simulated PC, and nothing else claims its cards; no
// kernel driver sits on them.
AdapterClaim ClaimAdapter(PciLocation, bool) { return AdapterClaim::Claimed; }

// Read from the model, at no cost: a real host's look costs nothing the
// program's waits would see.
CardAccess CheckCardAccess(std::uintptr_t registers) {
  Machine& machine = sim::ActiveMachine();
  for (const Adapter& adapter : machine.adapters) {
    if (Bar0(adapter) != registers) continue;
    return (adapter.config[0x04] & 0x02) != 0 ? CardAccess::Answers : CardAccess::DecodingOff;
  }
  return CardAccess::NoAnswer;
}

// No driver, bridge or shutdown of a real PC is modelled: the bench's cards
// stay the run's, and one that does not answer is the model's own.
std::string NoAnswerAdvice() {
  return "Restart the PC and run tx_prom before anything else uses the card.";
}
bool CardStillOurs() { return true; }

void ReportRunAftermath() {}
void NoteRunCommand(const std::string&) {}
void NoteCardChangeCommands(const std::string&, const std::string&) {}
void ExplainNoDeviceFound() {}
void ReportAdapterUse(PciLocation) {}

// The bench's user rehearses tx_prom, so its advice names tx_prom.
std::string CommandForAdvice(const char*) { return "tx_prom"; }

// The bench keeps the LEDs and the speaker in its model.
bool ConsoleSignsAvailable() { return true; }

// No signal reaches the simulated PC's own run: nothing has to be switched
// off for one, and nothing waits.
void PromPinsSwitchingOn(std::uintptr_t) {}
void PromPinsSwitchedOff() {}
void CardChangeBegins() {}
int CardChangeEnds() { return 0; }
void PageLoadBegins() {}
void PageLoadEnds() {}

std::uintptr_t MapPhysicalRegion(std::uint32_t physicalAddress, std::uint32_t size) {
  Machine& machine = Call(sim::MapRegionNs);
  bool isBar0 = false;
  for (const Adapter& adapter : machine.adapters) {
    if (Bar0(adapter) == physicalAddress) isBar0 = true;
  }
  if (machine.faults.mapFails || !isBar0 || size == 0 || size > sim::ApertureSize) {
    ConsoleWrite(MappingFailedLine);
    return 0;
  }
  machine.mappings.push_back(sim::Mapping{physicalAddress, size});
  return physicalAddress;
}

std::uint8_t MmioRead8(std::uintptr_t address) {
  Machine& machine = Call(sim::MmioAccessNs);
  std::uint32_t offset = 0;
  Adapter& adapter = Decode(machine, address, 1, offset);
  return sim::ReadRegisterSpace8(machine, adapter, offset);
}

void MmioWrite8(std::uintptr_t address, std::uint8_t value) {
  Machine& machine = Call(sim::MmioAccessNs);
  std::uint32_t offset = 0;
  Adapter& adapter = Decode(machine, address, 1, offset);
  sim::WriteRegisterSpace8(machine, adapter, offset, value);
}

std::uint32_t MmioRead32(std::uintptr_t address) {
  Machine& machine = Call(sim::MmioAccessNs);
  std::uint32_t offset = 0;
  Adapter& adapter = Decode(machine, address, 4, offset);
  return sim::ReadRegisterSpace32(machine, adapter, offset);
}

void MmioWrite32(std::uintptr_t address, std::uint32_t value) {
  Machine& machine = Call(sim::MmioAccessNs);
  std::uint32_t offset = 0;
  Adapter& adapter = Decode(machine, address, 4, offset);
  sim::WriteRegisterSpace32(machine, adapter, offset, value);
}

std::uint8_t ReadPort(std::uint16_t port) {
  Machine& machine = Call(sim::PortReadNs);
  ++machine.counters.portReads;
  if (port != 0x61) return 0xFF;                               // nothing else answers on this bench
  std::uint8_t value = machine.speakerSounding ? 0x03 : 0x00;  // speaker gate and data
  if (!machine.faults.refreshStuck && ((machine.nowNs / sim::RefreshToggleNs) & 1) != 0)
    value |= 0x10;
  return value;
}

// The read loop of a real host, worked out in one step. Its reads come back
// to back, one every PortReadNs, from the first at now + PortReadNs: so the
// wait ends at the first of them at or after the (count + 1)-th edge of the
// bit, and every read up to there counts. A stopped clock runs out the reads
// of the first change.
bool WaitPortToggles(std::uint32_t count) {
  Machine& machine = Call(0);
  const std::uint64_t first = machine.nowNs + sim::PortReadNs;
  std::uint64_t reads = 0;
  bool changed = true;
  if (machine.faults.refreshStuck) {
    reads = 1 + std::uint64_t{RefreshReadsWithoutChange};
    changed = false;
  } else {
    const std::uint64_t lastEdge =
        (first / sim::RefreshToggleNs + count + 1) * sim::RefreshToggleNs;
    reads = 1 + (lastEdge - first + sim::PortReadNs - 1) / sim::PortReadNs;
  }
  machine.counters.portReads += reads;
  sim::PassTime(machine, reads * sim::PortReadNs);
  return changed;
}

std::uint8_t ReadKeyboardFlags() { return Call(sim::FlagByteAccessNs).keyboardFlags; }

void WriteKeyboardFlags(std::uint8_t flags) {
  Machine& machine = Call(sim::FlagByteAccessNs);
  machine.keyboardFlags = flags;
  ++machine.counters.keyboardFlagWrites;
  machine.keyboardFlagLog.push_back({machine.nowNs, machine.counters.windowReads, flags});
}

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
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
      line.push_back(static_cast<char>(c));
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

// The simulated PC has no terminal of its own.
std::size_t ReadTerminalLine(char* buffer, std::size_t capacity) {
  if (capacity != 0) buffer[0] = '\0';
  return 0;
}

void SpeakerOn(std::uint32_t hertz) {
  Machine& machine = Call(sim::SpeakerCallNs);
  if (machine.speakerSounding && machine.speakerHertz == hertz) return;
  if (machine.speakerSounding) {
    machine.tones.push_back(
        {machine.speakerHertz, machine.speakerStartNs, machine.nowNs - machine.speakerStartNs});
  }
  machine.speakerSounding = true;
  machine.speakerHertz = hertz;
  machine.speakerStartNs = machine.nowNs;
}

void SpeakerOff() {
  Machine& machine = Call(sim::SpeakerCallNs);
  if (!machine.speakerSounding) return;
  machine.tones.push_back(
      {machine.speakerHertz, machine.speakerStartNs, machine.nowNs - machine.speakerStartNs});
  machine.speakerSounding = false;
}

void DelayMs(std::uint32_t milliseconds) { Call(std::uint64_t{milliseconds} * 1000000); }

// The countdown of a real PC in virtual time: a key left in --keys cancels
// it as a key on the terminal would; with none the restart goes on.
void RebootMachine() {
  Machine& machine = Call(sim::PortReadNs);
  machine.restartAsked = true;
  ConsoleWrite(restart_countdown::Announcement);
  bool cancelled = false;
  for (int left = restart_countdown::Seconds; left > 0 && !cancelled; --left) {
    ConsolePrintf(restart_countdown::SecondFormat, left);
    if (!machine.keys.empty()) {
      machine.keys.pop_front();
      cancelled = true;
    } else {
      Call(CountdownSecondNs);
    }
  }
  ConsoleWrite("\n");
  if (cancelled) {
    ConsoleWrite(restart_countdown::Cancelled);
    return;
  }
  machine.rebooted = true;
}
