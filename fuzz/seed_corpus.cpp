// Writes the fuzzers' seed corpora, one folder per target under the folder
// given, at build time: images come from the image builder, command lines
// and bench options are written out as the targets read them (texts cut at
// NUL). Nothing binary is kept in the source tree.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/sim/faults.h"
#include "platform/sim/image_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::filesystem::path root;

// The seed's name is its file name, so a second seed of the same name under one target replaces
// the first. A stream left in a failed state ends the whole program with status 1; seeds written
// before it stay on disk.
void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  std::filesystem::path folder = root / target;
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "seed_corpus: cannot write %s/%s\n", target.c_str(), name.c_str());
    std::exit(1);
  }
}

// Puts a NUL between texts and none after the last: {"-b", "x.rom"} becomes 2 + 1 + 5 = 8 bytes.
// An empty list gives no bytes, and a text must hold no NUL of its own or it would read as two.
Bytes Arguments(const std::vector<std::string>& texts) {
  Bytes bytes;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i != 0) bytes.push_back(0);
    bytes.insert(bytes.end(), texts[i].begin(), texts[i].end());
  }
  return bytes;
}

// The command-line target's bench bytes (see its header), written from
// names: the part by its name in the part table, the fault kinds by theirs,
// so that a row added to either table changes no seed.
constexpr const char* Page64K = "29EE512";
constexpr const char* Page128K = "29EE010";
constexpr const char* Byte128K = "39SF010";
constexpr const char* Winbond = "W29EE512";  // a page part erased first

// Byte 3 of the command-line target.
enum Flags : std::uint8_t {
  None = 0,
  Yes = 0x01,           // the reply YES
  TwelveCards = 0x02,   // eleven more cards
  FlashFirst = 1 << 2,  // -f a.rom put before the command line
};

// Searches the same list that byte 0 chooses from, so the position found here is the one the
// target selects. One byte reaches positions 0 to 255; a name not in the list ends the program
// with status 1.
std::uint8_t PartByte(const std::string& name) {
  const std::vector<std::string> parts = fuzz::PartChoices();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == name) return static_cast<std::uint8_t>(i);
  }
  std::fprintf(stderr, "seed_corpus: no part %s to choose\n", name.c_str());
  std::exit(1);
}

std::uint16_t FaultBits(const std::vector<std::string_view>& names) {
  std::uint16_t bits = 0;
  for (std::string_view name : names) {
    const sim::FaultKind* kind = sim::FindFaultKind(name);
    if (kind == nullptr) {
      std::fprintf(stderr, "seed_corpus: no fault kind %s\n", std::string(name).c_str());
      std::exit(1);
    }
    // FindFaultKind gives a pointer into FaultKinds, so the subtraction is the row's index: row 9
    // sets 1 << 9 = 0x200. The shift binds tighter than the or. Only rows 0 to 15 fit, since the
    // cast drops higher bits; a name given twice sets its bit once.
    bits = static_cast<std::uint16_t>(bits | 1u << (kind - sim::FaultKinds.data()));
  }
  return bits;
}

void CommandLineSeeds() {
  struct Seed {
    const char* name;
    const char* part;
    std::vector<std::string_view> faults;
    std::uint8_t flags;
    // A value of 4 means byte 128 and 16 means byte 512; rows without a fault leave it 0.
    std::uint8_t where;  // in 32-byte steps
    std::vector<std::string> arguments;
  };
  const Seed seeds[] = {
      {"check", Byte128K, {}, None, 0, {"-c"}},
      {"check-empty-socket", "none", {}, None, 0, {"-c"}},
      {"backup", Byte128K, {}, None, 0, {"-b", "x.rom"}},
      {"compare", Byte128K, {}, None, 0, {"-ka.rom"}},
      {"compare-other-chip", Byte128K, {}, None, 0, {"-k", "b.rom"}},
      {"compare-empty", Byte128K, {}, None, 0, {"-k", "e.rom"}},
      {"flash-byte-confirmed", Byte128K, {}, Yes, 0, {"a.rom"}},
      {"flash-byte-first", Byte128K, {}, FlashFirst, 0, {}},
      {"flash-page", Page64K, {}, None, 0, {"-f", "a.rom"}},
      {"flash-page-128k", Page128K, {}, None, 0, {"-f", "a.rom"}},
      {"flash-winbond", Winbond, {}, None, 0, {"-f", "a.rom"}},
      {"flash-declined", Byte128K, {}, None, 0, {"a.rom", "-h"}},
      {"flash-other-chip", Byte128K, {}, None, 0, {"-f", "b.rom"}},
      {"flash-cut-short", Byte128K, {}, None, 0, {"-f", "s.rom"}},
      {"flash-padded", Byte128K, {}, Yes, 0, {"p.rom"}},
      {"backup-then-flash", Byte128K, {}, None, 0, {"-bx.rom", "-fx.rom"}},
      {"backup-over-the-flash-file", Byte128K, {}, None, 0, {"-ba.rom", "-fa.rom"}},
      {"fault-pins-stuck-off", Byte128K, {"pins-stuck-off"}, None, 0, {"-f", "a.rom"}},
      {"fault-pins-stuck-on", Byte128K, {"pins-stuck-on"}, None, 0, {"-f", "a.rom"}},
      {"fault-map-fails", Byte128K, {"map-fails"}, None, 0, {"-b", "x.rom"}},
      {"fault-config-read-fails", Byte128K, {"config-read-fails"}, None, 0, {"-c"}},
      {"fault-stuck-byte", Byte128K, {"stuck-byte"}, None, 16, {"-f", "a.rom"}},
      {"fault-page-timeout", Page64K, {"page-timeout"}, None, 4, {"-f", "a.rom"}},
      {"fault-page-flaky", Page64K, {"page-flaky"}, None, 4, {"-f", "a.rom"}},
      {"fault-page-miscompare", Page64K, {"page-miscompare"}, None, 4, {"-f", "a.rom"}},
      {"fault-ignore-commands", Byte128K, {"ignore-commands"}, None, 0, {"-f", "a.rom"}},
      {"fault-sdp-on", Page64K, {"sdp-on"}, None, 0, {"-w", "-r", "-f", "a.rom"}},
      {"protect", Byte128K, {}, None, 0, {"-s3", "-w", "-r"}},
      {"protect-page", Page64K, {}, None, 0, {"/W", "/r"}},
      {"override-eeprom", "12:34", {}, None, 0, {"-o1", "-c", "-w"}},
      {"override-chip", Byte128K, {}, None, 0, {"-o", "2", "-c"}},
      {"override-flash", Byte128K, {}, None, 0, {"-o3", "-f", "a.rom"}},
      {"help", Byte128K, {}, None, 0, {"-?", "-c"}},
      {"long-help", Byte128K, {}, None, 0, {"--help"}},
      {"version", Byte128K, {}, None, 0, {"--version"}},
      {"hello-is-no-restart", Byte128K, {}, None, 0, {"-hello"}},
      {"bad-option", Byte128K, {}, None, 0, {"-c", "-z"}},
      {"silence-missing", Byte128K, {}, None, 0, {"-s"}},
      {"silence-bad", Byte128K, {}, None, 0, {"-s3x", "-o9"}},
      {"settings-only", Byte128K, {}, None, 0, {"-l", "-s2"}},
      {"twelve-cards", Byte128K, {}, TwelveCards, 0, {"-c", "-h"}},
      {"empty-flash-name", Byte128K, {}, None, 0, {"-f"}},
      {"reboot", Byte128K, {}, None, 0, {"-h"}},
  };
  for (const Seed& seed : seeds) {
    const std::uint16_t faults = FaultBits(seed.faults);
    // These five bytes fill fuzz::BenchBytes and must keep this order, the fault bits low byte
    // first: 0x200 goes out as 00 02. The "backup" row then adds the 8 bytes of its arguments, 13
    // in all.
    Bytes bytes{PartByte(seed.part), static_cast<std::uint8_t>(faults & 0xFF),
                static_cast<std::uint8_t>(faults >> 8), seed.flags, seed.where};
    Bytes arguments = Arguments(seed.arguments);
    bytes.insert(bytes.end(), arguments.begin(), arguments.end());
    Write("command_line", seed.name, bytes);
  }
}

sim::ImageSpec WithBlock(sim::ImageSpec fields, std::uint16_t offset, std::uint8_t units) {
  fields.headerBlock = sim::DisplayBlock{offset, units};
  return fields;
}

// The ROM image target takes an operation byte before the image (see its
// header); the layout target the image alone.
void WriteImage(const std::string& name, const Bytes& image) {
  Write("rom_layout", name, image);
  // The same image follows each of the operations 0, 1 and 2, so one call leaves four files: name
  // under rom_layout, and name-0 to name-2 under rom_image.
  for (std::uint8_t operation = 0; operation <= 2; ++operation) {
    Bytes bytes{operation};
    bytes.insert(bytes.end(), image.begin(), image.end());
    Write("rom_image", name + "-" + std::to_string(operation), bytes);
  }
}

// Each variant is a copy of sample, so a change stays in its own image, and what sets a variant
// apart is just the lines after its copy.
void RomImageSeeds() {
  sim::ImageSpec sample;  // 64 KB, BMP 5.11 at 200h
  WriteImage("sample", sim::BuildImage(sample));

  sim::ImageSpec largest = sample;
  largest.lengthUnits = 0xFF;  // 130,560 bytes
  WriteImage("largest", sim::BuildImage(largest));

  sim::ImageSpec small = sample;
  small.lengthUnits = 1;
  // One unit is 512 bytes, the same as 200h, so a BMP left at its usual place would start just
  // past the end; 100h puts it inside.
  small.bmp->offset = 0x100;
  WriteImage("one-unit", sim::BuildImage(small));

  WriteImage("header-block", sim::BuildImage(WithBlock(sample, 0xC010, 1)));
  sim::ImageSpec grown = sample;
  // 60h units of 200h bytes end at C000h, exactly where the block given below begins.
  grown.lengthUnits = 0x60;
  WriteImage("header-block-grows", sim::BuildImage(WithBlock(grown, 0xC000, 0x80)));

  sim::ImageSpec bmpBlock = sample;
  // 40h units declare 8000h bytes while size asks for 10000h, so the block at F000h lies beyond
  // the declared length but within the size.
  bmpBlock.lengthUnits = 0x40;
  bmpBlock.size = 0x10000;
  bmpBlock.bmp->displayBlock = sim::DisplayBlock{0xF000, 0xFF};
  WriteImage("bmp-block", sim::BuildImage(bmpBlock));

  sim::ImageSpec noBmp = sample;
  noBmp.bmp.reset();
  WriteImage("no-bmp", sim::BuildImage(noBmp));

  sim::ImageSpec bmpAtEnd = sample;
  bmpAtEnd.bmp->offset = 0xFFFC;
  WriteImage("bmp-at-end", sim::BuildImage(bmpAtEnd));

  sim::ImageSpec oldBmp = sample;
  oldBmp.bmp->major = 0;
  WriteImage("bmp-version-0", sim::BuildImage(oldBmp));

  sim::ImageSpec codeType = sample;
  codeType.codeType = 3;
  WriteImage("code-type-3", sim::BuildImage(codeType));

  sim::ImageSpec pciAtEnd = sample;
  // Sixteen bytes before the end of 64 KB, less than the 24 bytes a PCI data structure takes.
  pciAtEnd.pciDataOffset = 0xFFF0;
  WriteImage("pci-data-at-end", sim::BuildImage(pciAtEnd));

  sim::ImageSpec zeroLength = sample;
  zeroLength.size = 0x1000;
  zeroLength.lengthUnits = 0;
  zeroLength.lengthHigh = 1;
  WriteImage("zero-length", sim::BuildImage(zeroLength));

  sim::ImageSpec noPcir = sample;
  noPcir.pciSignature = false;
  WriteImage("no-pcir", sim::BuildImage(noPcir));

  sim::ImageSpec swapped = sample;
  swapped.signature0 = 0xAA;
  swapped.signature1 = 0x55;
  WriteImage("swapped-signature", sim::BuildImage(swapped));

  sim::ImageSpec otherChip = sample;
  otherChip.deviceId = 0x0150;
  otherChip.subsystemId = 0x1234;
  WriteImage("other-chip", sim::BuildImage(otherChip));
}

Bytes IdentityPair(const Bytes& first, const Bytes& second) {
  // The count is in two-byte units and goes out low byte first: 512 bytes are 256 units, written
  // 00 01. The division drops an odd last byte, and the insert below copies units * 2 bytes to
  // match. The second image has no count; it is whatever follows. Two count bytes reach 65,535
  // units, so the first must stay under 128 KB.
  std::size_t units = first.size() / 2;
  Bytes bytes{static_cast<std::uint8_t>(units & 0xFF), static_cast<std::uint8_t>(units >> 8)};
  bytes.insert(bytes.end(), first.begin(), first.begin() + static_cast<std::ptrdiff_t>(units * 2));
  bytes.insert(bytes.end(), second.begin(), second.end());
  return bytes;
}

// The layout target also sees a whole-part dump.
void RomLayoutSeeds() {
  Bytes padded = sim::BuildImage({});
  // A 64 KB image in a 128 KB part: the upper half is FFh, the value of erased flash.
  padded.resize(0x20000, 0xFF);
  Write("rom_layout", "whole-part-dump", padded);
}

// A step of the part target: kind, address, value (see its header).
Bytes Step(std::uint8_t kind, std::uint32_t address, std::uint8_t value) {
  // Four bytes, the address low byte first: Step(4, 0x101, 0x34) gives 04 01 01 34. Address bits
  // above the sixteenth are dropped, so 0x12345 would come out as 0x2345.
  return {kind, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8), value};
}

void EepromPartSeeds() {
  struct Seed {
    const char* name;
    // A bare number, unlike the part names of the command-line seeds, so reordering those facts
    // makes these seeds run on another part.
    std::uint8_t part;  // index into the bench's part facts
    std::vector<Bytes> steps;
  };
  const Seed seeds[] = {
      {"program-bytes",
       6,
       {Step(4, 0x100, 0x12), Step(1, 0x100, 0), Step(6, 0, 1), Step(4, 0x101, 0x34)}},
      {"erase-then-program", 6, {Step(5, 0, 0), Step(6, 0, 200), Step(4, 0x10, 0x00)}},
      {"page-load", 0, {Step(3, 0, 0xA0), Step(0, 0x200, 1), Step(0, 0x201, 2), Step(2, 0, 250)}},
      {"unprotected-page",
       0,
       {Step(3, 0, 0x80), Step(3, 0, 0x20), Step(0, 0x400, 7), Step(6, 0, 20)}},
      {"software-id", 0, {Step(3, 0, 0x90), Step(1, 0, 0), Step(1, 1, 0), Step(3, 0, 0xF0)}},
  };
  for (const Seed& seed : seeds) {
    Bytes bytes{seed.part};
    for (const Bytes& step : seed.steps) bytes.insert(bytes.end(), step.begin(), step.end());
    Write("eeprom_part", seed.name, bytes);
  }
}

Bytes Text(std::uint8_t head, const std::string& text) {
  Bytes bytes{head};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// The head byte picks the reader by its remainder modulo 3: 0 the function name, 1 the resource
// line, 2 the lock list.
void SysfsNameSeeds() {
  Write("sysfs_names", "name", Text(0, "0000:01:00.0"));
  Write("sysfs_names", "name-other-domain", Text(0, "10000:00:1f.3"));
  Write("sysfs_names", "resource",
        Text(1, "0x00000000e0000000 0x00000000e0ffffff 0x0000000000040200\n"));
  // CheckLocks takes three bytes off the front, here major 0, minor 16h and inode 5, to match
  // 00:16:5 in the line, whose process is 4242. The length 3 is needed because the text begins
  // with NUL, where a plain C string would end.
  Write("sysfs_names", "locks",
        Text(2, std::string("\x00\x16\x05", 3) + "1: FLOCK  ADVISORY  WRITE 4242 00:16:5 0 EOF\n"));
}

void KeyDecoderSeeds() {
  // A letter and a digit, a carriage return, then the sequences terminals send for cursor up, F1,
  // F5 and Insert, all in one input. The two seeds below stop partway: after the bracket, and
  // after ESC itself.
  Write("key_decoder", "keys", Text(0, "a1\r\x1b[A\x1bOP\x1b[15~\x1b[2~"));
  Write("key_decoder", "escape-waiting", Text(1, "\x1b["));
  Write("key_decoder", "escape-alone", Text(0, "\x1b"));
}

void IdentityCheckSeeds() {
  sim::ImageSpec small;
  small.lengthUnits = 1;
  small.bmp.reset();
  Bytes matching = sim::BuildImage(small);
  sim::ImageSpec other = small;
  other.deviceId = 0x0150;
  Bytes otherChip = sim::BuildImage(other);
  // Prefixes of 88 and 32 bytes. The image must be at least 58h long for these ranges to be valid,
  // which one unit of 512 bytes is.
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
  // Names come from the row's place, so a row put in the middle renames those after it; one added
  // at the end does not.
  int index = 0;
  for (const auto& seed : seeds)
    Write("bench_options", "seed-" + std::to_string(index++), Arguments(seed));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seed_corpus FOLDER\n");
    return 2;
  }
  // Has to come before the seed functions, which write under it. Their own order is free: the two
  // that share rom_layout use different file names.
  root = argv[1];
  CommandLineSeeds();
  RomImageSeeds();
  RomLayoutSeeds();
  EepromPartSeeds();
  SysfsNameSeeds();
  KeyDecoderSeeds();
  IdentityCheckSeeds();
  BenchOptionSeeds();
  return 0;
}
