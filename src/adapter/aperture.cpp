// The mapped register space of the open adapter and the PROM window inside
// it. Registers are 32-bit accesses, the window single bytes.
#include "adapter/aperture.h"

#include "host/console_output.h"
#include "host/host.h"

std::uintptr_t RegisterAperture = 0;

namespace {

std::uint64_t promWrites = 0;

constexpr std::uint32_t PromPinsEnabled = 0;
constexpr std::uint32_t PromPinsDisabled = 1;

}  // namespace

std::uint32_t ReadRegister(std::uint32_t offset) {
  return MmioRead32(RegisterAperture + offset);
}

void WriteRegister(std::uint32_t offset, std::uint32_t value) {
  MmioWrite32(RegisterAperture + offset, value);
}

std::uint8_t ReadPromByte(std::uint32_t address) {
  return MmioRead8(RegisterAperture + PromWindowOffset + address);
}

void WritePromByte(std::uint32_t address, std::uint8_t value) {
  ++promWrites;
  MmioWrite8(RegisterAperture + PromWindowOffset + address, value);
}

std::uint64_t PromWritesSent() { return promWrites; }

bool EnablePromPins() {
  WriteRegister(PromPinsControl, PromPinsEnabled);
  if (ReadRegister(PromPinsControl) != PromPinsEnabled) {
    ConsoleWrite("Error: Could not enable the PROM pins.\n");
    return false;
  }
  return true;
}

// Read back as well: pins left on keep the chip decoding the EEPROM after the
// program ends, which can leave the screen blank; the user is better told.
bool DisablePromPins() {
  WriteRegister(PromPinsControl, PromPinsDisabled);
  if (ReadRegister(PromPinsControl) != PromPinsDisabled) {
    ConsoleWrite("Error: Could not disable the PROM pins.\n");
    return false;
  }
  return true;
}

void ResetApertureState() {
  RegisterAperture = 0;
  promWrites = 0;
}
