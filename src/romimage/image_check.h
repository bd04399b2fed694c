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
  // LongerThanRom: another image of the option ROM follows the first, so
  // the bytes past the ROM are no padding to cut away.
  bool furtherImage = false;
};

// The most of an image file that tx_prom and tx_prom-info read; a file that
// goes on beyond it is judged too long.
inline constexpr std::uint32_t LoadedImageCapacity = 0x100000;

// Bytes at or beyond length read as FFh, as an erased part would. A
// partCapacity of 0 skips the fit to a part.
ImageCheck CheckImageForFlash(const std::uint8_t* bytes, std::uint32_t length, bool longerStill,
                              std::uint32_t partCapacity);

// The file's length in words: "1 byte", "40000 bytes", "more than 1048576
// bytes".
std::string FileLengthText(const ImageCheck& check);

// What is wrong, in a few words with the numbers ("new.rom is 40000 bytes,
// but ..."), and what the user can do about it; empty for None.
std::string DescribeImageProblem(const ImageCheck& check, const std::string& fileName);
std::string AdviseOnImageProblem(const ImageCheck& check, const std::string& fileName);

// The 8-bit sum of the bytes.
std::uint8_t ImageChecksum(const std::uint8_t* bytes, std::uint32_t length);

// The checksum a system BIOS takes before it starts a card: the 8-bit sum
// of the first (byte 02h x 512) bytes, 0 in an image it will start. A byte
// 02h of 0, or a file shorter than that length, has no sound sum.
enum class ChecksumOutcome { Sound, NoLength, FileShorter };
struct RomChecksum {
  ChecksumOutcome outcome = ChecksumOutcome::NoLength;
  std::uint32_t length = 0;  // byte 02h x 512
  std::uint8_t sum = 0;      // over those bytes, when they are all there
  bool Starts() const { return outcome == ChecksumOutcome::Sound && sum == 0; }
};
RomChecksum RomChecksumOf(const std::uint8_t* bytes, std::uint32_t fileLength);

// Why a system BIOS would not start a card with that image ("the 8-bit
// checksum of new.rom over its first 32768 bytes (byte 02h x 512) is 06h,
// not 00h"); empty when it would.
std::string DescribeChecksumProblem(const RomChecksum& checksum, const std::string& fileName);
