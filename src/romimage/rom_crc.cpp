/*
 * Runs bytes through a table-driven CRC-32 whose 256 entries are computed at compile time.
 */
#include "romimage/rom_crc.h"

#include <array>

namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t value = n;
    for (int bit = 0; bit < 8; ++bit) {
      value = (value & 1) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    }
    table[n] = value;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> CrcTable = MakeCrcTable();

}  // namespace

std::uint32_t RomCrc(const std::uint8_t* bytes, std::uint32_t count) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The table entry stands for eight single-bit steps on the register's low byte; a count of 0
    // returns the starting FFFFFFFFh.
    crc = (crc >> 8) ^ CrcTable[(crc ^ bytes[i]) & 0xFF];
  }
  return crc;
}
