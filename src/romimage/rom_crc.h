// The checksum that tx_prom reports after a flash: the reflected CRC-32 of
// the ROM's bytes, printed inverted as its ~CRC32.
#pragma once

#include <cstdint>

// The reflected CRC-32 register (polynomial EDB88320h) after the bytes,
// started at FFFFFFFFh and not inverted.
std::uint32_t RomCrc(const std::uint8_t* bytes, std::uint32_t count);
