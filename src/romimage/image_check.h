// What an image file must be before a flash may erase the part for it: an
// image that a backup of it would accept, exactly as long as the ROM size it
// declares, and no larger than the part. Pure checks on the file's bytes;
// the flash says the result, and so can a tool that only reads files.
#pragma once

#include <cstdint>
#include <string>

enum class ImageProblem {
  None,
  NoSignature,     // not 55h AAh at offset 0
  NoPciData,       // no "PCIR" where the word at 18h points
  ZeroRomSize,     // the PCI data structure declares 0 units
  ShorterThanRom,  // cut short: the file ends before the ROM it declares
  LongerThanRom,   // padded, or stray bytes after the ROM
  LargerThanPart,  // the ROM does not fit the part
};

struct ImageCheck {
  ImageProblem problem = ImageProblem::None;
  std::uint32_t fileLength = 0;
  bool fileLongerStill = false;  // the file went on past what was read
  std::uint8_t firstBytes[2] = {0, 0};
  std::uint32_t pciData = 0;  // offset P of the PCI data structure
  std::uint32_t romSize = 0;  // the ROM size the image declares, 0 if none
  std::uint32_t partCapacity = 0;
};

// Bytes at or beyond length read as FFh, as an erased part would. A
// partCapacity of 0 skips the fit to a part.
ImageCheck CheckImageForFlash(const std::uint8_t* bytes, std::uint32_t length, bool longerStill,
                              std::uint32_t partCapacity);

// What is wrong, in a few words with the numbers ("new.rom is 40000 bytes,
// but ..."), and what the user can do about it; empty for None.
std::string DescribeImageProblem(const ImageCheck& check, const std::string& fileName);
std::string AdviseOnImageProblem(const ImageCheck& check, const std::string& fileName);

// The 8-bit sum of the bytes: 0 in an image a system BIOS will start.
std::uint8_t ImageChecksum(const std::uint8_t* bytes, std::uint32_t length);

// The name quoted for a shell when it holds anything but plain characters.
std::string ShellQuoted(const std::string& text);
