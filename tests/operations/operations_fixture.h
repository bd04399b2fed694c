// What the front-end tests share: the whole program run against a bench,
// images for the default card, and a few readable checks on the output and
// the speaker log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/image_builder.h"
#include "platform/sim/machine.h"
#include "support/expected_output.h"
#include "support/program_run.h"
#include "support/text_checks.h"

namespace operations_test {

inline constexpr std::uint64_t Ms = 1'000'000;

inline const std::string& Banner = expected::Banner;
inline const std::string& Flicker = expected::FlickerWarning;
// The default card: a GeForce2 MX with an SST 39SF010.
inline const std::string ChipLine = "Chip name=GeForce2 MX, VendorID=10DEh, DeviceID=0110h\n";
inline const std::string PartLine =
    "EEPROM man.ID,devcode (BF,B5) : SST 39SF010 5.0V 128Kx8, byte mode\n";

// A valid image for the default card, told apart from the bench's own
// sample image by its BIOS version.
inline std::vector<std::uint8_t> NewImage(std::uint16_t deviceId = 0x0110,
                                          std::uint16_t subsystemId = 0x0000) {
  sim::ImageSpec fields;
  fields.deviceId = deviceId;
  fields.subsystemId = subsystemId;
  fields.bmp->biosVersion = 0x03220042;
  return sim::BuildImage(fields);
}

// Bench cards that differ from the default in one thing.
inline sim::AdapterSpec CardWithPart(const std::string& part) {
  sim::AdapterSpec fields;
  fields.eeprom = part;
  return fields;
}
inline sim::AdapterSpec CardWithSubsystem(std::uint16_t subsystemId) {
  sim::AdapterSpec fields;
  fields.subsystemId = subsystemId;
  return fields;
}
inline sim::AdapterSpec CardWithRom(const std::vector<std::uint8_t>& rom) {
  sim::AdapterSpec fields;
  fields.rom = rom;
  return fields;
}

// Tones of about this length (the error and completion beeps are 10 ms,
// the erase's progress beeps 60 and 5 ms).
inline int TonesOf(const sim::Machine& machine, std::uint32_t lengthMs) {
  int count = 0;
  for (const sim::SpeakerTone& tone : machine.tones) {
    const std::int64_t difference =
        static_cast<std::int64_t>(tone.lengthNs) - static_cast<std::int64_t>(lengthMs * Ms);
    if (difference > -200'000 && difference < 200'000) ++count;
  }
  return count;
}

}  // namespace operations_test
