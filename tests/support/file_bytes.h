// The test suite's file helpers, once: a file's bytes read and written
// whole, and the CRC-32 that the flash report shows, computed bit by bit as
// an oracle independent of the program's table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The standard CRC-32 of the first `count` bytes (all of them by default).
std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes, std::size_t count = SIZE_MAX);
