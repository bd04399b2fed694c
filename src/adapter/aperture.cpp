// The mapped register space of the open adapter and the PROM window inside
// it. Registers are 32-bit accesses, the window single bytes.
#include "adapter/aperture.h"

#include "adapter/card_access.h"
#include "host/console_output.h"
#include "host/host.h"

namespace {

constexpr std::uint32_t PromPinsEnabled = 0;
constexpr std::uint32_t PromPinsDisabled = 1;

}  // namespace

std::uint32_t Aperture::ReadRegister(std::uint32_t offset) const {
  return MmioRead32(RegisterAperture + offset);
}

void Aperture::WriteRegister(std::uint32_t offset, std::uint32_t value) const {
  MmioWrite32(RegisterAperture + offset, value);
}

std::uint8_t Aperture::ReadPromByte(std::uint32_t address) const {
  return MmioRead8(RegisterAperture + PromWindowOffset + address);
}

void Aperture::WritePromByte(std::uint32_t address, std::uint8_t value) {
  ++promWrites;
  MmioWrite8(RegisterAperture + PromWindowOffset + address, value);
}

bool Aperture::EnablePromPins() const {
  PromPinsSwitchingOn(RegisterAperture + PromPinsControl);
  WriteRegister(PromPinsControl, PromPinsEnabled);
  if (ReadRegister(PromPinsControl) != PromPinsEnabled) {
    ConsoleWrite("Error: Could not enable the PROM pins.\n");
    // A card that cannot be reached is the likely why, on every operation.
    ReportCardAccessNow(RegisterAperture, "so its PROM pins cannot be switched on");
    return false;
  }
  return true;
}

// Read back as well: pins left on keep the chip decoding the EEPROM after the
// program ends, which can leave the screen blank; the user is better told.
bool Aperture::DisablePromPins() const {
  WriteRegister(PromPinsControl, PromPinsDisabled);
  PromPinsSwitchedOff();
  if (ReadRegister(PromPinsControl) != PromPinsDisabled) {
    ConsoleWrite("Error: Could not disable the PROM pins.\n");
    return false;
  }
  return true;
}

PromPins::PromPins(const Aperture& switched) : aperture(switched), on(switched.EnablePromPins()) {}

PromPins::~PromPins() {
  if (on) aperture.DisablePromPins();
}

bool PromPins::SwitchOff() {
  on = false;
  return aperture.DisablePromPins();
}
