// The simulated PC: everything the host functions act on. Tests build one in
// code; tx_prom-sim builds one from its bench options. Time is virtual:
// every host call advances the clock by what it would cost on a real PC, and
// nothing ever sleeps.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/refresh_timing.h"
#include "platform/sim/eeprom_model.h"
#include "platform/sim/faults.h"

namespace sim {

inline constexpr std::uint16_t NvVendorId = 0x10DE;
inline constexpr std::uint32_t DefaultPmcEnable = 0x00100000;  // PFB on

// One simulated NV adapter: its PCI function and the chip behind BAR0.
struct Adapter {
  std::uint8_t bus = 1;
  std::uint8_t device = 0;
  std::uint8_t function = 0;
  std::array<std::uint8_t, 256> config{};  // configuration space
  std::uint32_t pmcBoot0 = 0;              // NV_PMC_BOOT_0, read-only: the chip's identity
  std::uint32_t pmcEnable = DefaultPmcEnable;
  std::uint32_t promPinsControl = 1;  // 1: PROM pins disabled
  EepromChip eeprom;
};

// How to build an adapter; the defaults are the bench's default card.
struct AdapterSpec {
  std::uint16_t vendorId = NvVendorId;  // another vendor's card is on the bus, but not NV's
  std::uint16_t deviceId = 0x0110;
  std::uint16_t subsystemVendorId = NvVendorId;
  std::uint16_t subsystemId = 0x0000;
  std::uint8_t bus = 1;
  std::uint8_t device = 0;
  std::uint8_t function = 0;
  bool agp = true;
  // What NV_PMC_BOOT_0 reads; 0, which no driver takes for a chip it knows,
  // unless a test wants a driver to recognise the card.
  std::uint32_t pmcBoot0 = 0;
  std::uint32_t pmcEnable = DefaultPmcEnable;
  std::string eeprom = "BF:B5";  // JEDEC codes, a part name, or "none"
  // EEPROM contents from address 0; the rest of the part is FFh. Without it,
  // a valid sample image for this adapter's IDs.
  std::optional<std::vector<std::uint8_t>> rom;
};

struct Counters {
  std::uint64_t windowReads = 0;
  std::uint64_t windowWrites = 0;
  std::uint64_t registerReads = 0;
  std::uint64_t registerWrites = 0;
  std::uint64_t configReads = 0;
  std::uint64_t configWrites = 0;
  std::uint64_t portReads = 0;
  std::uint64_t commandsDecoded = 0;
  std::uint64_t keyboardFlagWrites = 0;  // writes of the flag byte, which set the LEDs
  std::uint64_t pinsDisableWrites = 0;   // writes of 1 to the PROM pins register
};

// A write of the keyboard flag byte (the lock LEDs), when it came: the
// virtual time and how many window reads had been made by then.
struct FlagWrite {
  std::uint64_t timeNs;
  std::uint64_t windowReadsBefore;
  std::uint8_t flags;
};

struct SpeakerTone {
  std::uint32_t hertz;
  std::uint64_t startNs;
  std::uint64_t lengthNs;
};

// A region that MapPhysicalRegion handed out. The address it returns is the
// physical address itself, as a flat DPMI host maps the high memory.
struct Mapping {
  std::uint32_t physical = 0;
  std::uint32_t size = 0;
};

struct Machine {
  std::uint64_t nowNs = 0;
  std::vector<Adapter> adapters;  // answered in bus, device, function order

  std::uint8_t keyboardFlags = 0x20;
  std::vector<FlagWrite> keyboardFlagLog;  // every write of the flag byte, in order
  std::deque<std::uint8_t> keys;           // scripted keys; extended: 0 then code
  std::deque<std::string> lines;           // what ReadLine hands out
  bool linesFromStdin = false;             // ReadLine reads standard input instead

  std::vector<SpeakerTone> tones;  // finished tones
  bool speakerSounding = false;
  std::uint32_t speakerHertz = 0;
  std::uint64_t speakerStartNs = 0;

  bool restartAsked = false;  // RebootMachine was called, cancelled or not
  bool rebooted = false;
  Faults faults;
  Counters counters;
  std::ostream* trace = nullptr;    // every register and window access
  bool traceAccesses = true;        // false: the trace holds only the part's commands
  bool pageLoadEndsAtRead = false;  // as ChipBus has it

  // Host state the program cannot see directly.
  std::vector<Mapping> mappings;
  std::uint32_t emptyKeyPolls = 0;  // KeyAvailable on no key, in a row
};

// Costs of the host calls in virtual time.
inline constexpr std::uint64_t PortReadNs = 1000;
inline constexpr std::uint64_t ConfigAccessNs = 1000;
inline constexpr std::uint64_t PciFindNs = 20000;  // the BIOS walks the bus
inline constexpr std::uint64_t MmioAccessNs = 200;
inline constexpr std::uint64_t MapRegionNs = 10000;
inline constexpr std::uint64_t KeyboardCallNs = 2000;  // a DOS console service
inline constexpr std::uint64_t FlagByteAccessNs = 100;
inline constexpr std::uint64_t SpeakerCallNs = 2000;  // timer and port 61h writes

// Memory-refresh requests toggle port 61h bit 4 at this period.
inline constexpr std::uint64_t RefreshToggleNs = refresh_timing::RefreshTogglePeriod.count();

// KeyAvailable polled this often in a row on an empty script, with no other
// host call between, is a program waiting for a key that never comes.
inline constexpr std::uint32_t KeyPollLimit = 10000;

// The register space of an NV chip behind BAR0.
inline constexpr std::uint32_t ApertureSize = 0x2000000;  // BAR0's size
inline constexpr std::uint32_t DecodedRegisterSpace = 0x1000000;
inline constexpr std::uint32_t NvPmcBoot0Offset = 0x000;
inline constexpr std::uint32_t NvPmcEnableOffset = 0x200;
inline constexpr std::uint32_t PromPinsControlOffset = 0x1850;
inline constexpr std::uint32_t PromWindowOffset = 0x300000;
inline constexpr std::uint32_t PromWindowSize = 0x100000;
inline constexpr std::uint32_t FirstBar0 = 0xE0000000;
inline constexpr std::size_t MaxAdapters = 16;  // BAR0s from E0000000h to FE000000h

// Thrown by an Mmio access outside every mapped region: on the real PC that
// is a page fault that ends the program.
struct UnmappedAccess {
  std::uintptr_t address;
};

// Thrown by the keyboard when the program waits for a key and the script has
// none left: ReadKey on an empty queue, or KeyAvailable polled again and
// again with nothing else in between. The bench ends with status 125.
struct NoKeyLeft {};

// The host functions act on this machine. Tests install their own. A host
// call with none installed is a bug of the test and aborts. Installing a
// machine applies its start-up faults (sdp-on) to the parts, as does the
// first host call after the faults were set.
void UseMachine(Machine* machine);
inline Machine& ActiveMachine();

// Lets virtual time pass: the clock moves on and every part finishes what
// has ended by then. Every host call goes through here, so the common case
// (no part busy) costs next to nothing.
inline void PassTime(Machine& machine, std::uint64_t ns);

// Adds an adapter built from fields; false with a one-line reason (an unknown
// part name, malformed codes, a rom larger than the part, a location taken
// or out of range, too many adapters) and nothing added. Its BAR0 is
// E0000000h + 2000000h * (adapters added before it).
bool AddAdapter(Machine& machine, const AdapterSpec& fields, std::string& error);

// The EEPROM contents of an adapter, its whole capacity.
const std::vector<std::uint8_t>& EepromContents(const Adapter& adapter);
inline bool PromPinsEnabled(const Adapter& adapter) { return (adapter.promPinsControl & 1) == 0; }
// Software data protection as the part stands: on for good for the flash
// parts and the 3 V Atmel page parts, whose every write needs the prefix.
bool SdpEnabled(const Adapter& adapter);

// One access to the adapter's register space at offset (from BAR0), as the
// chip answers it, counted and traced: what the Mmio host functions reach,
// and what a test of another host can put behind its own mapping.
std::uint8_t ReadRegisterSpace8(Machine& machine, Adapter& adapter, std::uint32_t offset);
void WriteRegisterSpace8(Machine& machine, Adapter& adapter, std::uint32_t offset,
                         std::uint8_t value);
std::uint32_t ReadRegisterSpace32(Machine& machine, Adapter& adapter, std::uint32_t offset);
void WriteRegisterSpace32(Machine& machine, Adapter& adapter, std::uint32_t offset,
                          std::uint32_t value);

// Where an adapter sits, as PciFindDevice reports it.
PciLocation LocationOf(const Adapter& adapter);

// The inline halves of ActiveMachine and PassTime, for the bus paths that
// every access of the program takes.
extern Machine* activeMachine;
[[noreturn]] void NoMachineInstalled();
void SettleParts(Machine& machine);

inline Machine& ActiveMachine() {
  if (activeMachine == nullptr) NoMachineInstalled();
  return *activeMachine;
}

inline bool ChipHasWorkPending(const EepromChip& chip) {
  return !chip.poweredUp || chip.mode == ChipMode::PageLoading || chip.mode == ChipMode::Busy;
}

inline void PassTime(Machine& machine, std::uint64_t ns) {
  machine.nowNs += ns;
  for (const Adapter& adapter : machine.adapters) {
    if (ChipHasWorkPending(adapter.eeprom)) {
      SettleParts(machine);
      return;
    }
  }
}

}  // namespace sim
