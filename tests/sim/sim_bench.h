// A simulated PC with one card whose register space is mapped and whose
// PROM pins are on, driven through the host functions as the program would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/sim/machine.h"

namespace sim_test {

inline constexpr std::uint64_t Us = 1000;
inline constexpr std::uint64_t Ms = 1000 * Us;

class SimBench : public ::testing::Test {
 protected:
  void SetUp() override { sim::UseMachine(&machine); }
  void TearDown() override { sim::UseMachine(nullptr); }

  // Adds the card, switches memory decoding on, maps BAR0 and enables the
  // PROM pins. An empty rom leaves the part erased.
  sim::Adapter& OpenCard(const std::string& eeprom, std::vector<std::uint8_t> rom = {}) {
    sim::AdapterSpec fields;
    fields.eeprom = eeprom;
    fields.rom = std::move(rom);
    fields.device = static_cast<std::uint8_t>(machine.adapters.size());  // a test may open several
    std::string error;
    EXPECT_TRUE(sim::AddAdapter(machine, fields, error)) << error;
    PciLocation location = sim::LocationOf(machine.adapters.back());
    std::uint16_t command = 0;
    EXPECT_TRUE(PciReadConfigWord(location, 0x04, command));
    PciWriteConfigWord(location, 0x04, static_cast<std::uint16_t>(command | 0x02));
    std::uint16_t low = 0, high = 0;
    EXPECT_TRUE(PciReadConfigWord(location, 0x10, low));
    EXPECT_TRUE(PciReadConfigWord(location, 0x12, high));
    aperture = MapPhysicalRegion(static_cast<std::uint32_t>(low | (high << 16)), sim::ApertureSize);
    EXPECT_NE(aperture, 0u);
    MmioWrite32(aperture + sim::PromPinsControlOffset, 0);
    return machine.adapters.back();
  }

  sim::EepromChip& Chip() { return machine.adapters.back().eeprom; }
  const std::vector<std::uint8_t>& Cells() { return sim::EepromContents(machine.adapters.back()); }

  std::uint8_t Read(std::uint32_t address) {
    return MmioRead8(aperture + sim::PromWindowOffset + address);
  }
  void Write(std::uint32_t address, std::uint8_t value) {
    MmioWrite8(aperture + sim::PromWindowOffset + address, value);
  }

  // AAh@5555h, 55h@2AAAh, then the command at 5555h.
  void Command(std::uint8_t command) {
    Write(0x5555, 0xAA);
    Write(0x2AAA, 0x55);
    Write(0x5555, command);
  }
  void ChipErase() {
    Command(0x80);
    Command(0x10);
  }
  void ProtectionOff() {
    Command(0x80);
    Command(0x20);
  }
  void ProgramByte(std::uint32_t address, std::uint8_t value) {
    Command(0xA0);
    Write(address, value);
  }
  // The prefix, then the bytes back to back from address on.
  void LoadPage(std::uint32_t address, const std::vector<std::uint8_t>& bytes, bool prefix = true) {
    if (prefix) Command(0xA0);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      Write(address + static_cast<std::uint32_t>(i), bytes[i]);
  }

  // Lets time pass on the bench as a busy wait on the port would.
  void Wait(std::uint64_t ns) { sim::PassTime(machine, ns); }

  // Reads the byte until it shows `expected` or the time runs out; the
  // virtual time it took, or UINT64_MAX.
  std::uint64_t PollUntil(std::uint32_t address, std::uint8_t expected, std::uint64_t limitNs) {
    std::uint64_t start = machine.nowNs;
    while (machine.nowNs - start <= limitNs) {
      if (Read(address) == expected) return machine.nowNs - start;
      Wait(Us);
    }
    return UINT64_MAX;
  }

  sim::Machine machine;
  std::uintptr_t aperture = 0;
};

// Bytes that vary with the offset and never hold FFh.
inline std::vector<std::uint8_t> PageOf(std::uint8_t seed, std::size_t length = 128) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<std::uint8_t>((seed + i * 7) % 0xFF);
  return bytes;
}

}  // namespace sim_test
