/*
 * Finds a FAT volume's label through the caller's reader, without mounting anything.
 * FatVolumeLabel checks the boot sector, works out from its fields where the root folder lies, and
 * searches that folder for a label entry. The boot sector's own label is kept as the fallback for
 * a root folder that cannot be read or holds no label entry.
 */
#include "rescue/fat_label.h"

#include <array>
#include <vector>

namespace {

constexpr std::size_t SectorBytes = 512;
constexpr std::size_t EntryBytes = 32;
constexpr std::uint8_t LabelAttribute = 0x08;
constexpr std::uint8_t LongNameAttributes = 0x0F;
constexpr std::uint8_t DeletedEntry = 0xE5;
// Root folder entries read at most: a FAT12/16 root holds 512 as a rule.
constexpr std::size_t RootEntriesRead = 1024;

// FAT stores numbers low byte first, so bytes 00h 02h give 0200h, which is 512. Putting them
// together bytewise also allows odd offsets such as 11.
unsigned Word(const std::uint8_t* bytes, std::size_t at) {
  return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8);
}
std::uint32_t Dword(const std::uint8_t* bytes, std::size_t at) {
  return static_cast<std::uint32_t>(Word(bytes, at)) |
         static_cast<std::uint32_t>(Word(bytes, at + 2)) << 16;
}

std::string Label(const std::uint8_t* bytes) {
  std::string label(reinterpret_cast<const char*>(bytes), 11);
  while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.pop_back();
  // "NO NAME" is what formatting tools write for a volume without a label, so it counts as none.
  return label == "NO NAME" ? std::string() : label;
}

}  // namespace

std::string FatVolumeLabel(const DeviceReader& read) {
  std::array<std::uint8_t, SectorBytes> boot{};
  if (!read(0, boot.data(), boot.size())) return {};
  if (boot[510] != 0x55 || boot[511] != 0xAA) return {};
  const unsigned bytesPerSector = Word(boot.data(), 11);
  const unsigned sectorsPerCluster = boot[13];
  const unsigned reserved = Word(boot.data(), 14);
  const unsigned fats = boot[16];
  const unsigned rootEntries = Word(boot.data(), 17);
  const unsigned fatSectors16 = Word(boot.data(), 22);
  // The last size test leaves only powers of two: 512 & 511 is 0, while 768 & 767 is not. These
  // fields feed the offsets below, so a sector with impossible values ends here.
  if (bytesPerSector < 512 || bytesPerSector > 4096 || (bytesPerSector & (bytesPerSector - 1)) ||
      sectorsPerCluster == 0 || fats == 0 || reserved == 0)
    return {};
  // FAT32 leaves the 16-bit FAT size at 0 and has a longer parameter block, which moves the label
  // and the type text to later offsets.
  const bool fat32 = fatSectors16 == 0;
  const std::size_t labelAt = fat32 ? 71 : 43;
  const std::size_t kindAt = fat32 ? 82 : 54;
  if (std::string(reinterpret_cast<const char*>(boot.data() + kindAt), 3) != "FAT") return {};
  // The byte five before the label is 29h when the serial number, label and type fields are
  // present.
  const std::string bootLabel = boot[labelAt - 5] == 0x29 ? Label(boot.data() + labelAt) : "";

  const std::uint64_t fatSectors = fat32 ? Dword(boot.data(), 36) : fatSectors16;
  const std::uint64_t firstAfterFats = reserved + fats * fatSectors;
  std::uint64_t rootAt = firstAfterFats * bytesPerSector;
  std::size_t entries = rootEntries;
  if (fat32) {
    const std::uint32_t rootCluster = Dword(boot.data(), 44);
    if (rootCluster < 2) return bootLabel;
    // Data clusters are numbered from 2, so cluster 2 starts right after the FATs. With 32
    // reserved sectors, two FATs of 1000 sectors and 512-byte sectors, that is 2032 * 512 =
    // 1040384.
    rootAt = (firstAfterFats + std::uint64_t{rootCluster - 2} * sectorsPerCluster) * bytesPerSector;
    // Just the root's first cluster is searched: 8 sectors of 512 bytes hold 128 entries.
    entries = std::size_t{sectorsPerCluster} * bytesPerSector / EntryBytes;
  }
  if (entries > RootEntriesRead) entries = RootEntriesRead;
  std::vector<std::uint8_t> root(entries * EntryBytes);
  if (root.empty() || !read(rootAt, root.data(), root.size())) return bootLabel;
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint8_t* entry = root.data() + i * EntryBytes;
    // A first byte of 0 means that neither this entry nor a later one is in use.
    if (entry[0] == 0) break;
    // Long-name entries carry 0Fh, which includes the label bit, so they must be dropped before
    // the test below.
    if (entry[0] == DeletedEntry || entry[11] == LongNameAttributes) continue;
    if (entry[11] & LabelAttribute) return Label(entry);
  }
  return bootLabel;
}
