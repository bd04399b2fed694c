// The label by which the stick knows a FAT stick for its ROM, read as DOS
// and Windows leave it.
#include "rescue/fat_label.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A FAT16 volume of 512-byte sectors: one reserved sector, two FATs of 4
// sectors, a root folder of 16 entries right after them (byte 4608).
class FatVolume {
 public:
  FatVolume() : bytes_(8192, 0) {
    bytes_[11] = 0x00;  // 512 bytes a sector
    bytes_[12] = 0x02;
    bytes_[13] = 4;     // sectors a cluster
    bytes_[14] = 1;     // reserved sectors
    bytes_[16] = 2;     // FATs
    bytes_[17] = 16;    // root entries
    bytes_[22] = 4;     // sectors a FAT
    bytes_[38] = 0x29;  // the extended boot signature: a label follows
    std::memcpy(&bytes_[43], "BOOTLABEL  ", 11);
    std::memcpy(&bytes_[54], "FAT16   ", 8);
    bytes_[510] = 0x55;
    bytes_[511] = 0xAA;
  }
  void RootEntry(unsigned index, const char* name, std::uint8_t attributes) {
    std::uint8_t* entry = &bytes_[RootAt + index * 32];
    std::memcpy(entry, name, 11);
    entry[11] = attributes;
  }
  std::uint8_t& At(std::size_t offset) { return bytes_[offset]; }
  std::string Label() const {
    return FatVolumeLabel([this](std::uint64_t offset, std::uint8_t* out, std::size_t length) {
      if (offset + length > bytes_.size()) return false;
      std::memcpy(out, bytes_.data() + offset, length);
      return true;
    });
  }

  static constexpr std::size_t RootAt = (1 + 2 * 4) * 512;

 private:
  std::vector<std::uint8_t> bytes_;
};

TEST(RescueFatLabel, BootSectorLabelWhenTheRootHasNone) {
  FatVolume volume;
  volume.RootEntry(0, "README  TXT", 0x21);  // read-only and archived: a file, not a label
  volume.RootEntry(1, "SYSTEM     ", 0x16);  // a hidden system folder
  EXPECT_EQ(volume.Label(), "BOOTLABEL");
}

// FAT32: the root folder is a cluster chain; only its first cluster is
// read, so the bytes of the next cluster are never taken for entries.
TEST(RescueFatLabel, Fat32ReadsTheRootsFirstClusterOnly) {
  std::vector<std::uint8_t> bytes(40000, 0);
  bytes[12] = 0x02;  // 512 bytes a sector
  bytes[13] = 1;     // one sector a cluster: 16 entries
  bytes[14] = 1;     // reserved sectors
  bytes[16] = 1;     // one FAT
  bytes[36] = 1;     // of one sector (FAT32's field; the FAT16 one stays 0)
  bytes[44] = 2;     // the root's first cluster
  bytes[66] = 0x29;
  std::memcpy(&bytes[71], "BOOT32     ", 11);
  std::memcpy(&bytes[82], "FAT32   ", 8);
  bytes[510] = 0x55;
  bytes[511] = 0xAA;
  constexpr std::size_t RootAt = 2 * 512;  // after the reserved sector and the FAT
  for (std::size_t entry = 0; entry < 16; ++entry) {
    std::memcpy(&bytes[RootAt + entry * 32], "FILE    ROM", 11);
    bytes[RootAt + entry * 32 + 11] = 0x20;
  }
  std::memcpy(&bytes[RootAt + 512], "NOTALABEL  ", 11);  // file data of another cluster
  bytes[RootAt + 512 + 11] = 0x08;
  const std::string label =
      FatVolumeLabel([&bytes](std::uint64_t offset, std::uint8_t* out, std::size_t length) {
        if (offset + length > bytes.size()) return false;
        std::memcpy(out, bytes.data() + offset, length);
        return true;
      });
  EXPECT_EQ(label, "BOOT32");
}

TEST(RescueFatLabel, RootFolderLabelWinsAsWindowsChangesOnlyThat) {
  FatVolume volume;
  volume.RootEntry(0, "OLD     ROM", 0x20);
  volume.RootEntry(1, "\xE5XRESCUE   ", 0x08);    // a deleted label
  volume.RootEntry(2, "A\0b\0c\0d\0e\0f", 0x0F);  // a long name's part
  volume.RootEntry(3, "TXRESCUE   ", 0x08);
  EXPECT_EQ(volume.Label(), "TXRESCUE");
}

TEST(RescueFatLabel, TheRootFolderEndsAtItsFirstEmptyEntry) {
  FatVolume volume;
  volume.RootEntry(2, "TXRESCUE   ", 0x08);  // beyond the end marker of entry 0
  EXPECT_EQ(volume.Label(), "BOOTLABEL");
}

TEST(RescueFatLabel, NoFatNoLabel) {
  {
    FatVolume volume;
    volume.At(511) = 0;  // no boot signature
    EXPECT_EQ(volume.Label(), "");
  }
  {
    FatVolume volume;
    std::memcpy(&volume.At(54), "NTFS    ", 8);
    EXPECT_EQ(volume.Label(), "");
  }
  {
    FatVolume volume;
    std::memcpy(&volume.At(43), "NO NAME    ", 11);
    EXPECT_EQ(volume.Label(), "");
  }
}

}  // namespace
