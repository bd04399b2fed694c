/*
 * Builds the adapters of a simulated machine and holds the pointer to the machine that host calls
 * act on. An adapter is assembled as a local object, from location through EEPROM contents to
 * configuration space, and joins the machine only when every check has passed. Once a machine is
 * installed, passing time leads to SettleParts, which brings EEPROM parts with pending work up to
 * the virtual clock.
 */
#include "platform/sim/machine.h"

#include <cstdio>
#include <cstdlib>

#include "platform/sim/config_layout.h"
#include "platform/sim/image_builder.h"

namespace sim {

// Not owned: the caller of UseMachine keeps the machine alive for as long as it is installed.
Machine* activeMachine = nullptr;

namespace {

// Stores the low byte first. The array index is not range-checked, so offset + 1 must stay below
// 256.
void PutConfigWord(Adapter& adapter, std::size_t offset, std::uint16_t value) {
  adapter.config[offset] = static_cast<std::uint8_t>(value & 0xFF);
  adapter.config[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutConfigDword(Adapter& adapter, std::size_t offset, std::uint32_t value) {
  PutConfigWord(adapter, offset, static_cast<std::uint16_t>(value & 0xFFFF));
  PutConfigWord(adapter, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

void BuildConfigSpace(Adapter& adapter, const AdapterSpec& fields, std::uint32_t bar0) {
  adapter.config.fill(0);
  PutConfigWord(adapter, ConfigVendor, fields.vendorId);
  PutConfigWord(adapter, ConfigDevice, fields.deviceId);
  // Command: memory and I/O decoding off until the program switches them on.
  PutConfigWord(adapter, ConfigCommand, 0x0000);
  // This status bit announces the capability list, whose first entry the pointer at
  // ConfigCapabilities names.
  PutConfigWord(adapter, ConfigStatus, StatusCapabilityList);
  adapter.config[ConfigRevision] = 0xA1;
  adapter.config[ConfigClass] = 0x00;      // VGA-compatible programming interface
  adapter.config[ConfigClass + 1] = 0x00;  // subclass: VGA
  adapter.config[ConfigClass + 2] = 0x03;  // class: display controller
  adapter.config[ConfigHeaderType] = 0x00;
  PutConfigDword(adapter, ConfigBar0, bar0);  // memory, 32-bit, not prefetchable
  PutConfigWord(adapter, ConfigSubsystemVendor, fields.subsystemVendorId);
  PutConfigWord(adapter, ConfigSubsystem, fields.subsystemId);
  adapter.config[ConfigCapabilities] = PowerManagementCap;
  adapter.config[ConfigInterruptLine] = 0x0B;
  adapter.config[ConfigInterruptPin] = 0x01;  // INTA#

  adapter.config[PowerManagementCap] = CapIdPowerManagement;
  // The link to the next capability: AGP if the card has it, else 0, which ends the list here.
  adapter.config[PowerManagementCap + 1] = fields.agp ? AgpCap : 0x00;
  PutConfigWord(adapter, PowerManagementCap + 2, 0x0001);  // PM version 1.0
  if (fields.agp) {
    adapter.config[AgpCap] = CapIdAgp;
    adapter.config[AgpCap + 1] = 0x00;
    adapter.config[AgpCap + 2] = 0x20;                // AGP 2.0
    PutConfigDword(adapter, AgpCap + 4, 0x1F000203);  // status: 4x, 2x, 1x
  }
}

}  // namespace

void UseMachine(Machine* machine) {
  activeMachine = machine;
  // Zero nanoseconds leave the clock alone, but a part not yet powered up counts as having work
  // pending, so this call settles it.
  if (machine != nullptr) PassTime(*machine, 0);
}

// Must not return, because ActiveMachine dereferences the pointer right after calling it.
void NoMachineInstalled() {
  std::fprintf(stderr, "sim: a host call came with no machine installed (UseMachine)\n");
  std::abort();
}

void SettleParts(Machine& machine) {
  for (Adapter& adapter : machine.adapters) {
    EepromChip& chip = adapter.eeprom;
    // PassTime stops at the first part with work pending and calls here, so each part has to be
    // tested again.
    if (!ChipHasWorkPending(chip)) continue;
    ChipBus bus{machine.faults, machine.nowNs, machine.trace, &machine.counters.commandsDecoded,
                machine.pageLoadEndsAtRead};
    EepromSettle(chip, bus);
  }
}

// Packs bus, device and function into 8, 5 and 3 bits: bus 1, device 2, function 3 give 0113h.
PciLocation LocationOf(const Adapter& adapter) {
  return static_cast<PciLocation>((adapter.bus << 8) | ((adapter.device & 0x1F) << 3) |
                                  (adapter.function & 0x07));
}

bool AddAdapter(Machine& machine, const AdapterSpec& fields, std::string& error) {
  // The sixteenth BAR0, FE000000h, takes the last 32 MB below 4 GB; another would not fit a 32-bit
  // address.
  if (machine.adapters.size() >= MaxAdapters) {
    error = "at most 16 adapters fit the bench";
    return false;
  }
  // Has to precede the comparison of locations: LocationOf masks its fields, so device 32 would
  // pass for device 0.
  if (fields.device > 31 || fields.function > 7) {
    error = "PCI device " + std::to_string(fields.device) + " function " +
            std::to_string(fields.function) + " is out of range (device 0-31, function 0-7)";
    return false;
  }
  Adapter adapter;
  adapter.bus = fields.bus;
  adapter.device = fields.device;
  adapter.function = fields.function;
  for (const Adapter& other : machine.adapters) {
    if (LocationOf(other) == LocationOf(adapter)) {
      error = "bus " + std::to_string(fields.bus) + " device " + std::to_string(fields.device) +
              " function " + std::to_string(fields.function) + " holds an adapter already";
      return false;
    }
  }
  if (!MakeEepromChip(fields.eeprom, adapter.eeprom, error)) return false;
  std::vector<std::uint8_t>& cells = adapter.eeprom.cells;
  if (fields.rom) {
    // The copy below does not check the room in cells, so larger contents are refused here.
    // Shorter ones leave the remaining cells as MakeEepromChip set them.
    if (fields.rom->size() > cells.size()) {
      error = "ROM contents of " + std::to_string(fields.rom->size()) + " bytes do not fit the " +
              std::to_string(cells.size()) + "-byte EEPROM '" + fields.eeprom + "'";
      return false;
    }
    std::copy(fields.rom->begin(), fields.rom->end(), cells.begin());
  } else if (!adapter.eeprom.emptySocket) {
    std::vector<std::uint8_t> sample =
        BuildSampleImage(fields.deviceId, fields.subsystemVendorId, fields.subsystemId);
    // The sample is 64 KB: a smaller part gets its beginning, and a 128 KB part holds it in the
    // lower half.
    if (sample.size() > cells.size()) sample.resize(cells.size());
    std::copy(sample.begin(), sample.end(), cells.begin());
  }
  adapter.pmcBoot0 = fields.pmcBoot0;
  adapter.pmcEnable = fields.pmcEnable;
  adapter.promPinsControl = 1;
  // Uses the count before this adapter is added, so the third one gets E0000000h + 2 * 2000000h =
  // E4000000h.
  auto bar0 = static_cast<std::uint32_t>(FirstBar0 + ApertureSize * machine.adapters.size());
  BuildConfigSpace(adapter, fields, bar0);
  // The vector may reallocate here, so references to adapters added earlier must not be kept
  // across this call.
  machine.adapters.push_back(std::move(adapter));
  return true;
}

const std::vector<std::uint8_t>& EepromContents(const Adapter& adapter) {
  return adapter.eeprom.cells;
}

bool SdpEnabled(const Adapter& adapter) {
  const EepromChip& chip = adapter.eeprom;
  if (chip.sdpEnabled) return true;
  // The sdp-on fault may have been switched on since the part was last
  // touched; it holds until a protection-off.
  if (activeMachine == nullptr || chip.emptySocket || chip.protectionOffSeen) return false;
  // Compares addresses, not locations: the fault counts only for an adapter that is itself an
  // element of the active machine, and a copy of one gets false.
  for (const Adapter& own : activeMachine->adapters) {
    if (&own == &adapter) return activeMachine->faults.sdpOn;
  }
  return false;
}

}  // namespace sim
