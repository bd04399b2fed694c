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

// What a page write leaves in the bytes of the page that were not loaded.
enum class UnloadedBytes : std::uint8_t {
  Kept,       // the old contents stay
  BecomeFF,   // the page is erased as a whole first
  Undefined,  // the sheet promises nothing; the model leaves garbage
};

struct PartFacts {
  const char* name = nullptr;  // as the program's part table spells it
  std::uint8_t makerId = 0xFF;
  std::uint8_t deviceId = 0xFF;
  std::uint32_t capacity = 0x10000;
  PartFamily family = PartFamily::ByteProgramFlash;
  std::uint32_t byteProgramNs = 0;      // byte-program flash
  std::uint32_t pageWriteNs = 0;        // page-write EEPROM write cycle
  std::uint32_t byteLoadTimeoutNs = 0;  // page load ends when no write comes for this long
  std::uint64_t chipEraseNs = 0;        // 0: the part has no chip erase
  std::uint64_t sectorEraseNs = 0;      // byte-program flash with 4 KB sectors; 0: none
  UnloadedBytes unloadedBytes = UnloadedBytes::Kept;  // page-write EEPROM
  // Writes always need the AAh,55h,A0h prefix and the protection-off
  // sequence does nothing (every flash part; the 3 V Atmel page parts).
  bool sdpPermanent = false;
};

inline constexpr std::uint32_t PageBytes = 128;
// The sector that a sector erase clears, on the parts that have one.
inline constexpr std::uint32_t SectorBytes = 0x1000;

// Facts for codes that match no row: a 64 KB byte-program flash part with
// middling timings, answering with those codes.
PartFacts UnknownPartFacts(std::uint8_t makerId, std::uint8_t deviceId);

// The row with that name or those codes; nullptr when none.
const PartFacts* FindPartFacts(std::string_view name);
const PartFacts* FindPartFacts(std::uint8_t makerId, std::uint8_t deviceId);

// Every row, for the tests that walk the table.
struct PartFactsTable {
  const PartFacts* rows;
  std::size_t count;
};
PartFactsTable AllPartFacts();

}  // namespace sim
