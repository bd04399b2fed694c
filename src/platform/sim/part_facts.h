// What the data sheets say of each part the bench can simulate: capacity,
// JEDEC codes, family and typical timings. One table, one row per part.
#pragma once

#include <cstdint>
#include <string_view>

namespace sim {

enum class PartFamily : std::uint8_t {
  ByteProgramFlash,  // A0h then one data write; programming only clears bits
  PageWriteEeprom,   // A0h then up to 128 loads within a page; SDP
};

struct PartFacts {
  const char* name = nullptr;   // as the program's part table spells it
  std::uint8_t makerId = 0xFF;
  std::uint8_t deviceId = 0xFF;
  std::uint32_t capacity = 0x10000;
  PartFamily family = PartFamily::ByteProgramFlash;
  std::uint32_t byteProgramNs = 0;      // byte-program flash
  std::uint32_t pageWriteNs = 0;        // page-write EEPROM write cycle
  std::uint32_t byteLoadTimeoutNs = 0;  // page load ends when no write comes for this long
  std::uint64_t chipEraseNs = 0;        // 0: the part has no chip erase
  bool unloadedBytesBecomeFF = false;   // page bytes not loaded: FFh (else kept)
  bool unloadedBytesUndefined = false;  // page bytes not loaded: garbage
};

// The row with that name or those codes; nullptr when none.
const PartFacts* FindPartFacts(std::string_view name);
const PartFacts* FindPartFacts(std::uint8_t makerId, std::uint8_t deviceId);

}  // namespace sim
