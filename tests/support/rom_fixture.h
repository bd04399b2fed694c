// What the ROM image tests share: images built from their fields, image
// files in memory, and a bench with one opened adapter whose EEPROM the
// routines read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/aperture.h"
#include "adapter/chip_table.h"
#include "adapter/detection.h"
#include "cli/command_line.h"
#include "eeprom/eeprom_part.h"
#include "eeprom/part_table.h"
#include "host/console_output.h"
#include "operations/rom_backup.h"
#include "operations/rom_compare.h"
#include "platform/sim/image_builder.h"
#include "platform/sim/machine.h"
#include "support/expected_output.h"
#include "support/program_run.h"
#include "support/table_rows.h"

namespace rom_test {

// The bench's default card: GeForce2 MX on bus 1, device 0, function 0.
inline constexpr PciLocation CardLocation = 0x0100;
inline constexpr std::uint16_t CardDeviceId = 0x0110;
inline constexpr std::int16_t CardChipRow = ChipRow(CardDeviceId);  // "GeForce2 MX"
static_assert(CardChipRow >= 0);

// Part names as the part table spells them: a 128 KB and a 64 KB part.
inline constexpr const char* Part128K = "39SF010";
inline constexpr const char* Part64K = "39VF512";

// A read of the part that must fail: what the part holds, whether its pins
// stick off or no part was identified, and what the run prints.
struct RomFailure {
  const char* name;
  std::vector<std::uint8_t> rom;
  bool pinsStuck;
  bool unknownPart;
  std::string output;
};

inline void PrintTo(const RomFailure& c, std::ostream* os) { *os << c.name; }

inline const EepromPart& UnknownPart() { return EepromPartTable[UnknownPartRow]; }

// The image with its last bytes removed or more bytes appended.
inline std::vector<std::uint8_t> Resized(std::vector<std::uint8_t> image, std::size_t size,
                                         std::uint8_t fill = 0x5A) {
  image.resize(size, fill);
  return image;
}

// An anonymous temporary file holding bytes, positioned at its end as a
// handler's stream may be; closed with the test.
struct MemoryFile {
  std::FILE* stream = std::tmpfile();

  MemoryFile() = default;
  explicit MemoryFile(const std::vector<std::uint8_t>& bytes) { Write(bytes); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() {
    if (stream != nullptr) std::fclose(stream);
  }
  void Write(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return;
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
  }
  std::vector<std::uint8_t> Contents() {
    std::fflush(stream);
    std::rewind(stream);
    std::vector<std::uint8_t> bytes;
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
      bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return bytes;
  }
};

class RomBench : public ProgramRun {
 protected:
  // Adds the card with that part and EEPROM contents, opens it as detection
  // does, and captures what the routines print from then on.
  void OpenBench(const std::vector<std::uint8_t>& rom, const std::string& eeprom = Part128K) {
    sim::AdapterSpec fields;
    fields.eeprom = eeprom;
    fields.rom = rom;
    AddAdapter(fields);
    std::uint16_t subsystemId = 0;
    ASSERT_TRUE(OpenAdapter(run.aperture, CardLocation, CardChipRow, true, subsystemId));
    output.clear();
    CaptureConsoleOutput(&output);
  }

  const sim::Adapter& Card() const { return machine.adapters.back(); }
  bool PinsOn() const { return sim::PromPinsEnabled(Card()); }
  const EepromPart& Part() const { return PartRow(Part128K); }

  RomChecksum checksum;  // of the ROM a backup read

  // The compare of the whole ROM with a file's bytes.
  bool CompareWith(const std::vector<std::uint8_t>& file, std::int32_t& offset) {
    return CompareRomWithFile(run.aperture, run.feedback, Part(), file.data(),
                              static_cast<std::uint32_t>(file.size()), offset);
  }
};

}  // namespace rom_test
