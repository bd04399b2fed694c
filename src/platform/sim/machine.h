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

#include "platform/sim/eeprom_model.h"

namespace sim {

inline constexpr std::uint16_t NvVendorId = 0x10DE;
inline constexpr std::uint32_t DefaultPmcEnable = 0x00100000;  // PFB on

// One simulated NV adapter: its PCI function and the chip behind BAR0.
struct Adapter {
  std::uint8_t bus = 1;
  std::uint8_t device = 0;
  std::uint8_t function = 0;
  std::array<std::uint8_t, 256> config{};  // configuration space
  std::uint32_t pmcEnable = DefaultPmcEnable;
  std::uint32_t promPinsControl = 1;       // 1: PROM pins disabled
  EepromChip eeprom;
};

// How to build an adapter; the defaults are the bench's default card.
struct AdapterSpec {
  std::uint16_t deviceId = 0x0110;
  std::uint16_t subsystemVendorId = NvVendorId;
  std::uint16_t subsystemId = 0x0000;
  std::uint8_t bus = 1;
  std::uint8_t device = 0;
  std::uint8_t function = 0;
  bool agp = true;
  std::uint32_t pmcEnable = DefaultPmcEnable;
  std::string eeprom = "BF:B5";  // JEDEC codes, a part name, or "none"
  // EEPROM contents from address 0; the rest of the part is FFh. Without it,
  // a valid sample image for this adapter's IDs.
  std::optional<std::vector<std::uint8_t>> rom;
};

// Named faults a test or a bench option switches on.
struct Faults {
  bool pinsStuckOff = false;  // the pins register reads 1 after 0 is written
  bool pinsStuckOn = false;   // reads 0 after 1 is written
  bool mapFails = false;
  std::optional<std::uint16_t> configReadFails;  // byte offset whose read fails
  std::vector<std::uint32_t> stuckBytes;       // never change
  std::vector<std::uint32_t> pageTimeouts;     // that page never finishes
  std::vector<std::uint32_t> pageFlaky;        // fails its first write, then works
  std::vector<std::uint32_t> pageMiscompares;  // byte reads back inverted after a page write
  bool ignoreCommands = false;
  bool sdpOn = false;          // software data protection on at start
  bool refreshStuck = false;   // bit 4 of port 61h never changes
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
};

struct SpeakerTone {
  std::uint32_t hertz;
  std::uint64_t startNs;
  std::uint64_t lengthNs;
};

struct Machine {
  std::uint64_t nowNs = 0;
  std::vector<Adapter> adapters;  // answered in bus, device, function order

  std::uint8_t keyboardFlags = 0x20;
  std::deque<std::uint8_t> keys;        // scripted keys; extended: 0 then code
  std::deque<std::string> lines;        // what ReadLine hands out
  bool linesFromStdin = false;          // ReadLine reads standard input instead

  std::vector<SpeakerTone> tones;       // finished tones
  bool speakerSounding = false;
  std::uint32_t speakerHertz = 0;
  std::uint64_t speakerStartNs = 0;

  bool rebooted = false;
  Faults faults;
  Counters counters;
  std::ostream* trace = nullptr;        // every register and window access
};

// Thrown by the keyboard when the program waits for a key and the script has
// none left: ReadKey on an empty queue, or KeyAvailable polled again and
// again with nothing else in between. The bench ends with status 125.
struct NoKeyLeft {};

// The host functions act on this machine. Tests install their own.
void UseMachine(Machine* machine);
Machine& ActiveMachine();

// Adds an adapter built from spec; false with a reason (an unknown part
// name, a rom larger than the part) and nothing added.
bool AddAdapter(Machine& machine, const AdapterSpec& spec, std::string& error);

// The EEPROM contents of an adapter, its whole capacity.
const std::vector<std::uint8_t>& EepromContents(const Adapter& adapter);
bool PromPinsEnabled(const Adapter& adapter);
bool SdpEnabled(const Adapter& adapter);

}  // namespace sim
