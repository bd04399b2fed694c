// Writes the fuzzers' seed corpora, one folder per target under the folder
// given, at build time: images come from the image builder, command lines
// and bench options are written out as the targets read them (texts cut at
// NUL). Nothing binary is kept in the source tree.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sim/image_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::filesystem::path root;

void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  std::filesystem::path folder = root / target;
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "seed_corpus: cannot write %s/%s\n", target.c_str(), name.c_str());
    std::exit(1);
  }
}

Bytes Arguments(const std::vector<std::string>& texts) {
  Bytes bytes;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i != 0) bytes.push_back(0);
    bytes.insert(bytes.end(), texts[i].begin(), texts[i].end());
  }
  return bytes;
}

// The command-line target's first byte picks the bench (see its header).
void CommandLineSeeds() {
  struct Seed {
    const char* name;
    std::uint8_t bench;
    std::vector<std::string> arguments;
  };
  const Seed seeds[] = {
      {"check", 0x00, {"-c"}},
      {"backup", 0x00, {"-b", "x.rom"}},
      {"compare", 0x00, {"-ka.rom"}},
      {"compare-other-chip", 0x00, {"-k", "b.rom"}},
      {"compare-empty", 0x00, {"-k", "e.rom"}},
      {"flash-confirmed", 0x20, {"a.rom"}},
      {"flash-declined", 0x00, {"a.rom", "-h"}},
      {"flash-other-chip", 0x00, {"-f", "b.rom"}},
      {"backup-then-flash", 0x00, {"-bx.rom", "-fx.rom"}},
      {"backup-over-the-flash-file", 0x00, {"-ba.rom", "-fa.rom"}},
      {"flash-cut-short", 0x00, {"-f", "s.rom"}},
      {"flash-padded", 0x20, {"p.rom"}},
      {"flash-winbond", 0x02, {"-f", "a.rom"}},
      {"flash-miscompare", 0x80, {"-f", "a.rom"}},
      {"protect", 0x00, {"-s3", "-w", "-r"}},
      {"protect-sdp-on", 0x40, {"/W", "/r"}},
      {"override-eeprom", 0x03, {"-o1", "-c", "-w"}},
      {"override-chip", 0x00, {"-o", "2", "-c"}},
      {"override-flash", 0x00, {"-o3", "-f", "a.rom"}},
      {"help", 0x00, {"-?", "-c"}},
      {"bad-option", 0x00, {"-c", "-z"}},
      {"silence-missing", 0x00, {"-s"}},
      {"silence-bad", 0x00, {"-s3x", "-o9"}},
      {"settings-only", 0x00, {"-l", "-s2"}},
      {"twelve-cards", 0x04, {"-c", "-h"}},
      {"pins-stuck", 0x08, {"-c"}},
      {"map-fails", 0x10, {"-b", "x.rom"}},
      {"config-read-fails", 0xC0, {"-c"}},
      {"empty-flash-name", 0x00, {"-f"}},
      {"reboot", 0x00, {"-h"}},
  };
  for (const Seed& seed : seeds) {
    Bytes bytes{seed.bench};
    Bytes arguments = Arguments(seed.arguments);
    bytes.insert(bytes.end(), arguments.begin(), arguments.end());
    Write("command_line", seed.name, bytes);
  }
}

sim::ImageSpec WithBlock(sim::ImageSpec fields, std::uint16_t offset, std::uint8_t units) {
  fields.headerBlock = sim::DisplayBlock{offset, units};
  return fields;
}

void RomImageSeeds() {
  sim::ImageSpec sample;  // 64 KB, BMP 5.11 at 200h
  Write("rom_image", "sample", sim::BuildImage(sample));

  sim::ImageSpec largest = sample;
  largest.lengthUnits = 0xFF;  // 130,560 bytes
  Write("rom_image", "largest", sim::BuildImage(largest));

  sim::ImageSpec small = sample;
  small.lengthUnits = 1;
  small.bmp->offset = 0x100;
  Write("rom_image", "one-unit", sim::BuildImage(small));

  Write("rom_image", "header-block", sim::BuildImage(WithBlock(sample, 0xC010, 1)));
  sim::ImageSpec grown = sample;
  grown.lengthUnits = 0x60;
  Write("rom_image", "header-block-grows", sim::BuildImage(WithBlock(grown, 0xC000, 0x80)));

  sim::ImageSpec bmpBlock = sample;
  bmpBlock.lengthUnits = 0x40;
  bmpBlock.size = 0x10000;
  bmpBlock.bmp->displayBlock = sim::DisplayBlock{0xF000, 0xFF};
  Write("rom_image", "bmp-block", sim::BuildImage(bmpBlock));

  sim::ImageSpec noBmp = sample;
  noBmp.bmp.reset();
  Write("rom_image", "no-bmp", sim::BuildImage(noBmp));

  sim::ImageSpec bmpAtEnd = sample;
  bmpAtEnd.bmp->offset = 0xFFFC;
  Write("rom_image", "bmp-at-end", sim::BuildImage(bmpAtEnd));

  sim::ImageSpec oldBmp = sample;
  oldBmp.bmp->major = 0;
  Write("rom_image", "bmp-version-0", sim::BuildImage(oldBmp));

  sim::ImageSpec codeType = sample;
  codeType.codeType = 3;
  Write("rom_image", "code-type-3", sim::BuildImage(codeType));

  sim::ImageSpec pciAtEnd = sample;
  pciAtEnd.pciDataOffset = 0xFFF0;
  Write("rom_image", "pci-data-at-end", sim::BuildImage(pciAtEnd));

  sim::ImageSpec zeroLength = sample;
  zeroLength.size = 0x1000;
  zeroLength.lengthUnits = 0;
  zeroLength.lengthHigh = 1;
  Write("rom_image", "zero-length", sim::BuildImage(zeroLength));

  sim::ImageSpec noPcir = sample;
  noPcir.pciSignature = false;
  Write("rom_image", "no-pcir", sim::BuildImage(noPcir));

  sim::ImageSpec swapped = sample;
  swapped.signature0 = 0xAA;
  swapped.signature1 = 0x55;
  Write("rom_image", "swapped-signature", sim::BuildImage(swapped));

  sim::ImageSpec otherChip = sample;
  otherChip.deviceId = 0x0150;
  otherChip.subsystemId = 0x1234;
  Write("rom_image", "other-chip", sim::BuildImage(otherChip));
}

Bytes IdentityPair(const Bytes& first, const Bytes& second) {
  std::size_t units = first.size() / 2;
  Bytes bytes{static_cast<std::uint8_t>(units & 0xFF), static_cast<std::uint8_t>(units >> 8)};
  bytes.insert(bytes.end(), first.begin(), first.begin() + static_cast<std::ptrdiff_t>(units * 2));
  bytes.insert(bytes.end(), second.begin(), second.end());
  return bytes;
}

void IdentityCheckSeeds() {
  sim::ImageSpec small;
  small.lengthUnits = 1;
  small.bmp.reset();
  Bytes matching = sim::BuildImage(small);
  sim::ImageSpec other = small;
  other.deviceId = 0x0150;
  Bytes otherChip = sim::BuildImage(other);
  Bytes header(matching.begin(), matching.begin() + 0x58);
  Bytes tiny(matching.begin(), matching.begin() + 0x20);

  Write("identity_check", "matching-after-other", IdentityPair(otherChip, matching));
  Write("identity_check", "other-after-matching", IdentityPair(matching, otherChip));
  Write("identity_check", "header-only", IdentityPair(matching, header));
  Write("identity_check", "shorter-than-ids", IdentityPair(matching, tiny));
  Write("identity_check", "empty-second", IdentityPair(matching, {}));
  Write("identity_check", "nothing-first", IdentityPair({}, matching));
}

void BenchOptionSeeds() {
  const std::vector<std::vector<std::string>> seeds = {
      {"-c"},
      {"--", "-c"},
      {"--help"},
      {"--summary", "--kbflags=7F", "--keys=1\\e\\x41\\\\", "-c"},
      {"--adapter=0110,subsys=1234,subvendor=10DE,bus=2,device=3,function=1,pci,pmc=0", "-b", "x"},
      {"--adapter=0020", "--adapter=0150,eeprom=29EE512,rom=a.rom"},
      {"--eeprom=39SF010", "--rom=a.rom"},
      {"--eeprom=BF:B5"},
      {"--eeprom=12:34"},
      {"--eeprom=none"},
      {"--fault=pins-stuck-off", "--fault=pins-stuck-on", "--fault=map-fails"},
      {"--fault=config-read-fails=0x2E", "--fault=config-read-fails=46"},
      {"--fault=stuck-byte=0x100", "--fault=page-timeout=0x2000", "--fault=page-flaky=128"},
      {"--fault=page-miscompare=0x10", "--fault=ignore-commands", "--fault=sdp-on"},
      {"--save=out.rom", "--trace=trace.txt"},
  };
  int index = 0;
  for (const auto& seed : seeds) Write("bench_options", "seed-" + std::to_string(index++), Arguments(seed));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seed_corpus FOLDER\n");
    return 2;
  }
  root = argv[1];
  CommandLineSeeds();
  RomImageSeeds();
  IdentityCheckSeeds();
  BenchOptionSeeds();
  return 0;
}
