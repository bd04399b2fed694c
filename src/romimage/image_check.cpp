/*
 * Judges whether a file fits to be flashed and puts the verdict into words. CheckImageForFlash
 * records the first problem it meets, along with the figures behind it. DescribeImageProblem and
 * AdviseOnImageProblem work from that record alone, so the file name they are given must belong to
 * the same file. The checksum is a separate path that does not enter into this verdict:
 * RomChecksumOf measures it and DescribeChecksumProblem words the result.
 */
#include "romimage/image_check.h"

#include <cstdio>

#include "romimage/image_chain.h"
#include "romimage/rom_size_rule.h"
#include "text/shell_quote.h"

namespace {

// Byte 02h: the image's length in 512-byte units, which a system BIOS sums.
constexpr std::uint32_t ChecksumUnitsOffset = 0x02;
constexpr std::uint32_t RomUnit = 512;

std::string Number(std::uint32_t value) { return std::to_string(value); }

// The digits are a minimum width filled with zeros: 1Ah with 4 digits gives "001Ah", and a larger
// value takes as many as it needs.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*Xh", digits, value);
  return text;
}

// new.rom -> new-rom-only.rom, beside the original.
std::string RomOnlyName(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  // A dot in a folder name, or one that begins the file name, starts no extension. "v1.2/new"
  // therefore becomes "v1.2/new-rom-only.rom" instead of being cut inside the folder name.
  if (dot == std::string::npos || dot <= base) return name + "-rom-only.rom";
  return name.substr(0, dot) + "-rom-only" + name.substr(dot);
}

}  // namespace

// The tests run from the signature to the part's capacity, and each relies on the ones before it.
// A caller sees one problem at a time, the most basic one first.
ImageCheck CheckImageForFlash(const std::uint8_t* bytes, std::uint32_t length, bool longerStill,
                              std::uint32_t partCapacity) {
  // Offsets beyond the file read FFh, so the size rule can follow a header pointer that leads
  // outside it.
  auto read = [bytes, length](std::uint32_t offset) -> std::uint8_t {
    return offset < length ? bytes[offset] : 0xFF;
  };
  ImageCheck check;
  check.fileLength = length;
  check.fileLongerStill = longerStill;
  // Kept for the message about a wrong signature. In a file of fewer than two bytes the absent
  // ones are FFh, so DescribeImageProblem looks at the length before it prints them.
  check.firstBytes[0] = read(0);
  check.firstBytes[1] = read(1);
  check.partCapacity = partCapacity;

  const RomSizeResult rule = ApplyRomSizeRule(read, length);
  check.pciData = rule.pciData;
  check.romSize = rule.romSize;
  // The comparisons below need a real ROM size, so only the Sized outcome goes on to them.
  switch (rule.outcome) {
    case RomSizeOutcome::NoSignature:
      check.problem = ImageProblem::NoSignature;
      return check;
    case RomSizeOutcome::NoPciSignature:
      check.problem = ImageProblem::NoPciData;
      return check;
    case RomSizeOutcome::ZeroLength:
      check.problem = ImageProblem::ZeroRomSize;
      return check;
    case RomSizeOutcome::Sized:
      break;
  }
  // Every ROM size is a multiple of 512, so a file of exactly that length
  // also fills whole 128-byte pages.
  if (longerStill || length > rule.romSize) {
    // With longerStill set, length covers only the part of the file that was passed in. The file
    // is then too long even if length equals the ROM size.
    check.problem = ImageProblem::LongerThanRom;
    // Decides the advice: with a further image behind the first, cutting the file down is not
    // offered.
    check.furtherImage = FurtherImageFollows(bytes, length);
  } else if (length < rule.romSize) {
    check.problem = ImageProblem::ShorterThanRom;
  } else if (partCapacity != 0 && rule.romSize > partCapacity) {
    // A ROM that fills the part exactly is accepted, and a capacity of 0 skips this comparison.
    check.problem = ImageProblem::LargerThanPart;
  }
  return check;
}

std::string FileLengthText(const ImageCheck& check) {
  return (check.fileLongerStill ? "more than " : "") + Number(check.fileLength) +
         (check.fileLength == 1 && !check.fileLongerStill ? " byte" : " bytes");
}

// The texts are clauses without a full stop, while those of AdviseOnImageProblem are whole
// sentences.
std::string DescribeImageProblem(const ImageCheck& check, const std::string& fileName) {
  switch (check.problem) {
    case ImageProblem::None:
      return {};
    case ImageProblem::NoSignature:
      // Only the bytes the file has.
      if (check.fileLength == 0) return fileName + " is empty, so it is no video BIOS image";
      if (check.fileLength == 1) {
        return fileName + " is 1 byte (" + Hex(check.firstBytes[0], 2) +
               "), so it is no video BIOS image";
      }
      return fileName + " does not begin with the ROM signature 55h AAh (it begins " +
             Hex(check.firstBytes[0], 2) + " " + Hex(check.firstBytes[1], 2) +
             "), so it is no video BIOS image";
    case ImageProblem::NoPciData:
      // The pointer is two bytes long. If the file ends before them, pciData was made from FFh
      // filler and must not be shown as an offset.
      if (check.fileLength < PciDataPointerOffset + 2) {
        return fileName + " is " + FileLengthText(check) +
               ", too short to hold the header that points at its PCI data structure";
      }
      // The signature takes four bytes. With a pointer to 0200h, a file of 514 bytes ends inside
      // it, as 516 is more than 514, and is told apart from one that holds other bytes there.
      if (check.pciData + 4 > check.fileLength) {
        return fileName + " ends before the PCI data structure (\"PCIR\") at offset " +
               Hex(check.pciData, 4) + ", where its header points";
      }
      return fileName + " has no PCI data structure (\"PCIR\") at offset " + Hex(check.pciData, 4) +
             ", where its header points";
    case ImageProblem::ZeroRomSize:
      return fileName + " declares a ROM size of 0 in its PCI data structure";
    case ImageProblem::ShorterThanRom:
      return fileName + " is " + FileLengthText(check) + ", but the ROM inside it declares " +
             Number(check.romSize) + " bytes: the file is cut short";
    case ImageProblem::LongerThanRom:
      return fileName + " is " + FileLengthText(check) + ", but the ROM inside it is " +
             Number(check.romSize) + " bytes";
    case ImageProblem::LargerThanPart:
      return fileName + " holds a ROM of " + Number(check.romSize) + " bytes, more than the " +
             Number(check.partCapacity) + " bytes this card's EEPROM holds";
  }
  return {};
}

std::string AdviseOnImageProblem(const ImageCheck& check, const std::string& fileName) {
  // A name that begins with '-' would be taken for an option of head.
  const std::string path = !fileName.empty() && fileName[0] == '-' ? "./" + fileName : fileName;
  switch (check.problem) {
    case ImageProblem::None:
      return {};
    case ImageProblem::NoSignature:
    case ImageProblem::NoPciData:
    case ImageProblem::ZeroRomSize:
      return "Use the video BIOS image itself, unpacked and undamaged.";
    case ImageProblem::ShorterThanRom:
      return "Download or copy the image again.";
    case ImageProblem::LongerThanRom:
      // Without a further image, the bytes after the ROM are surplus and the command below can cut
      // them off.
      if (check.furtherImage) {
        return "Further images follow the first (an option ROM of several, as other cards "
               "have): cutting them away would not make it this card's image. Use an image made "
               "for this card.";
      }
      // The output needs a name of its own, as the shell empties the target of ">" before head
      // reads its input. For new.rom and 65536 bytes the command reads new.rom and writes
      // new-rom-only.rom. Both names go through ShellQuoted, so blanks and special characters stay
      // part of the name.
      return "To flash just the ROM, keep its first " + Number(check.romSize) + " bytes: head -c " +
             Number(check.romSize) + " " + ShellQuoted(path) + " > " +
             ShellQuoted(RomOnlyName(path));
    case ImageProblem::LargerThanPart:
      return "Use an image made for this card and its EEPROM.";
  }
  return {};
}

// The sum is kept to 8 bits, so it wraps: F0h + 20h gives 10h. An option ROM is made so that its
// bytes add up to 0.
std::uint8_t ImageChecksum(const std::uint8_t* bytes, std::uint32_t length) {
  std::uint8_t sum = 0;
  for (std::uint32_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
  return sum;
}

// The length comes from byte 02h, not from the PCI data structure that CheckImageForFlash uses, so
// the two can differ for the same file.
RomChecksum RomChecksumOf(const std::uint8_t* bytes, std::uint32_t fileLength) {
  RomChecksum checksum;
  // Byte 02h is the third byte, so the file needs at least three. The length is not set on this
  // path, and DescribeChecksumProblem uses that to choose its text.
  if (fileLength <= ChecksumUnitsOffset) {
    checksum.outcome = ChecksumOutcome::FileShorter;
    return checksum;
  }
  // A byte of 80h gives 128 * 512 = 65536; the largest, FFh, gives 130560.
  checksum.length = bytes[ChecksumUnitsOffset] * RomUnit;
  // The outcome keeps the default that RomChecksum gives it, so changing that default changes the
  // answer for a length of 0.
  if (checksum.length == 0) return checksum;
  if (fileLength < checksum.length) {
    checksum.outcome = ChecksumOutcome::FileShorter;
    return checksum;
  }
  // Sound means only that a sum could be taken. Whether it is 0 is for the reader of the result to
  // test, as DescribeChecksumProblem does.
  checksum.outcome = ChecksumOutcome::Sound;
  // Only the declared length is summed; bytes of the file after it have no influence.
  checksum.sum = ImageChecksum(bytes, checksum.length);
  return checksum;
}

std::string DescribeChecksumProblem(const RomChecksum& checksum, const std::string& fileName) {
  // snprintf stops at the buffer's end, so a very long file name cuts the message short.
  char text[256];
  switch (checksum.outcome) {
    case ChecksumOutcome::Sound:
      if (checksum.sum == 0) return {};
      std::snprintf(text, sizeof text,
                    "the 8-bit checksum of %s over its first %u bytes (byte 02h x 512) is %02Xh, "
                    "not 00h",
                    fileName.c_str(), static_cast<unsigned>(checksum.length),
                    static_cast<unsigned>(checksum.sum));
      break;
    case ChecksumOutcome::NoLength:
      std::snprintf(text, sizeof text,
                    "%s declares a length of 0 at byte 02h, so it has no checksum a system BIOS "
                    "would accept",
                    fileName.c_str());
      break;
    case ChecksumOutcome::FileShorter:
      // A length of 0 together with FileShorter means that byte 02h itself was absent, so there is
      // no declared size to print.
      if (checksum.length == 0) {
        std::snprintf(text, sizeof text,
                      "%s ends before its byte 02h, so it has no checksum a system BIOS would "
                      "accept",
                      fileName.c_str());
        break;
      }
      std::snprintf(text, sizeof text,
                    "%s is shorter than the %u bytes its byte 02h declares, so it has no checksum "
                    "a system BIOS would accept",
                    fileName.c_str(), static_cast<unsigned>(checksum.length));
      break;
  }
  return text;
}
