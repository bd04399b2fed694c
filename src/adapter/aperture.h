// The adapter's register space (BAR0) as mapped once by detection, the two
// chip registers the program touches, and the PROM window that decodes the
// EEPROM while the chip's PROM pins are enabled.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t RegisterApertureSize = 0x2000000;

inline constexpr std::uint32_t NV_PMC_ENABLE = 0x200;
inline constexpr std::uint32_t NV_PMC_ENABLE_PFB = 0x100000;
inline constexpr std::uint32_t PromPinsControl = 0x1850;  // 0 enabled, 1 disabled
inline constexpr std::uint32_t PromWindowOffset = 0x300000;

class Aperture {
 public:
  // Base of the mapped register space; 0 until the adapter is opened.
  std::uintptr_t RegisterAperture = 0;

  std::uint32_t ReadRegister(std::uint32_t offset) const;
  void WriteRegister(std::uint32_t offset, std::uint32_t value) const;

  // Single-byte accesses to EEPROM address `address` through the window.
  std::uint8_t ReadPromByte(std::uint32_t address) const;
  void WritePromByte(std::uint32_t address, std::uint8_t value);
  // Every byte written through the window in this run.
  std::uint64_t PromWritesSent() const { return promWrites; }

  // Each tells the host (which may have to switch pins left on off if the
  // run is ended from outside), then writes the control register and reads
  // it back; false after a message when the read-back disagrees.
  bool EnablePromPins() const;
  bool DisablePromPins() const;

 private:
  std::uint64_t promWrites = 0;
};

// The PROM pins switched on for as long as the guard lives: on when it is
// made, off when it ends unless SwitchOff did it first. A switch-on that
// failed is not followed by a switch-off, as nothing was switched on.
class PromPins {
 public:
  explicit PromPins(const Aperture& aperture);
  PromPins(const PromPins&) = delete;
  PromPins& operator=(const PromPins&) = delete;
  ~PromPins();

  bool On() const { return on; }

  // Switches the pins off now; false when that failed.
  bool SwitchOff();

 private:
  const Aperture& aperture;
  bool on;
};
