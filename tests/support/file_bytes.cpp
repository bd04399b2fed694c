/*
 * Reads and writes whole files in binary mode and computes a CRC-32 without a table.
 */
#include "support/file_bytes.h"

#include <algorithm>
#include <fstream>
#include <iterator>

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A count beyond the data is capped to its size, and no bytes give 0.
std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes, std::size_t count) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < std::min(count, bytes.size()); ++i) {
    crc ^= bytes[i];
    // The subtraction turns the low bit into a mask, all ones for 1 and zero for 0, so the
    // polynomial is applied only when a 1 is shifted out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}
