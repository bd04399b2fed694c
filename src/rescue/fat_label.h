// The volume label of a FAT file system, read from its first sectors, so
// that the stick can find a FAT stick labelled TXRESCUE without mounting
// every disk it sees.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Reads `length` bytes at byte `offset` of the device into `bytes`; false
// when it cannot.
using DeviceReader =
    std::function<bool(std::uint64_t offset, std::uint8_t* bytes, std::size_t length)>;

// The label as a FAT file system's root folder holds it (where DOS and
// Windows keep a label they changed), else as its boot sector holds it,
// without the trailing blanks; empty for no FAT file system or no label.
std::string FatVolumeLabel(const DeviceReader& read);
