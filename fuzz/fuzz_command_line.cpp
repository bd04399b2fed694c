// The whole program from an argument vector cut from the input, on a bench
// the first bytes choose:
//   byte 0     the part: any supported row of the part table, an empty
//              socket, or codes that match no row;
//   bytes 1-2  the bench's fault kinds, a bit each in the order of their
//              table (bit 0 of byte 1 its first row), so that any
//              combination can be reached; a configuration read fails at
//              the subsystem word;
//   byte 3     bit 0 the reply YES, bit 1 eleven more cards (with SST
//              29EE512 parts), bits 2-4 an operation put before the command
//              line (none, -f a.rom, the bare a.rom, -b x.rom, -k a.rom, -c,
//              -w, -r);
//   byte 4     where the byte and page faults sit: 32-byte steps into the
//              image;
// the rest, cut at NUL, is the command line. It runs in the scratch
// directory, which holds a matching image (a.rom), one for another chip
// (b.rom), an empty file (e.rom), and matching images the flash must refuse
// before it erases: one cut short (s.rom) and one padded past its ROM
// (p.rom). Inputs whose arguments could reach a file elsewhere are skipped.
//
// After every run: the pins are off, the speaker silent and the keyboard
// flags as they were; a run that ended before its flash could erase leaves
// the part byte for byte as it was, and one that succeeded leaves it as it
// was or beginning with one of the files of the run (unless the EEPROM
// detection override let -w or -r loose on an unknown part).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "adapter/pci_config.h"
#include "fuzz_support.h"
#include "platform/sim/image_builder.h"

namespace {

constexpr std::size_t MaxArguments = 12;

// Small images, so that a flash of a byte-mode part stays quick: 4 KB.
constexpr std::uint8_t ImageUnits = 8;

constexpr std::uint16_t ExtraChips[] = {0x0020, 0x0028, 0x0029, 0x002C, 0x002D, 0x0100,
                                        0x0110, 0x0150, 0x0153, 0x0200, 0x0203};

constexpr const char* Operations[][2] = {{nullptr, nullptr}, {"-f", "a.rom"}, {"a.rom", nullptr},
                                         {"-b", "x.rom"},    {"-k", "a.rom"}, {"-c", nullptr},
                                         {"-w", nullptr},    {"-r", nullptr}};

struct Samples {
  std::vector<std::string> parts = fuzz::PartChoices();
  std::vector<std::uint8_t> cardImage;  // what the card holds at the start
  std::vector<std::uint8_t> image;      // a.rom: the same card, another version
  std::vector<std::uint8_t> otherChip;
  std::vector<std::uint8_t> cutShort;
  std::vector<std::uint8_t> padded;
  Samples() {
    sim::ImageSpec fields;
    fields.lengthUnits = ImageUnits;
    cardImage = sim::BuildImage(fields);
    fields.bmp->biosVersion = 0x04000001;
    image = sim::BuildImage(fields);
    cutShort.assign(image.begin(), image.end() - 100);
    padded = image;
    padded.resize(0x2000, 0xFF);
    sim::ImageSpec other = fields;
    other.deviceId = 0x0150;
    otherChip = sim::BuildImage(other);
  }
};

const Samples& TheSamples() {
  static const Samples samples;
  return samples;
}

bool Begins(const std::vector<std::uint8_t>& part, const std::vector<std::uint8_t>& file) {
  return !file.empty() && part.size() >= file.size() &&
         std::equal(file.begin(), file.end(), part.begin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < fuzz::BenchBytes) return 0;
  const Samples& samples = TheSamples();
  std::vector<std::string> arguments =
      fuzz::SplitArguments(data + fuzz::BenchBytes, size - fuzz::BenchBytes, MaxArguments);
  const std::uint8_t flags = data[3];
  const auto& operation = Operations[(flags >> 2) & 7];
  if (operation[0] != nullptr) {
    std::vector<std::string> before{operation[0]};
    if (operation[1] != nullptr) before.emplace_back(operation[1]);
    arguments.insert(arguments.begin(), before.begin(), before.end());
  }
  if (!fuzz::ArgumentsStayInScratch(arguments)) return 0;

  fuzz::ScratchDirectory scratch;
  fuzz::PlaceFile("a.rom", samples.image);
  fuzz::PlaceFile("b.rom", samples.otherChip);
  fuzz::PlaceFile("e.rom", {});
  fuzz::PlaceFile("s.rom", samples.cutShort);
  fuzz::PlaceFile("p.rom", samples.padded);

  sim::Machine machine;
  sim::AdapterSpec card;
  card.eeprom = samples.parts[data[0] % samples.parts.size()];
  if (card.eeprom != "none") card.rom = samples.cardImage;  // an empty socket holds nothing
  fuzz::AddAdapterOrTrap(machine, card);
  // Two bytes hold a bit for each fault kind: a kind beyond the sixteenth
  // would never be switched on.
  static_assert(sim::FaultKinds.size() <= 16, "the fault kinds no longer fit bytes 1-2");
  const std::uint32_t faultBits = data[1] | std::uint32_t{data[2]} << 8;
  const std::uint32_t faultAddress = std::uint32_t{data[4]} * 32u;
  for (std::size_t row = 0; row < sim::FaultKinds.size(); ++row) {
    if ((faultBits >> row & 1) == 0) continue;
    const sim::FaultKind& kind = sim::FaultKinds[row];
    kind.switchOn(machine.faults, kind.value == sim::FaultValue::ConfigOffset
                                      ? ConfigSubsystemIdOffset
                                  : kind.value == sim::FaultValue::EepromAddress ? faultAddress
                                                                                 : 0);
  }
  if ((flags & 0x01) != 0) machine.lines.push_back("YES");
  if ((flags & 0x02) != 0) {
    // Eleven more cards of other chips: more than the nine the choice can
    // list. A refused letter, an extended key, a digit past the list's end
    // (or not), then the ninth entry.
    for (std::uint8_t i = 0; i < 11; ++i) {
      sim::AdapterSpec more;
      more.deviceId = ExtraChips[i];
      more.bus = static_cast<std::uint8_t>(2 + i);
      more.agp = (i & 1) != 0;
      // A 64 KB part each: the dialogue is what they are for.
      more.eeprom = "29EE512";
      more.rom = samples.cardImage;
      fuzz::AddAdapterOrTrap(machine, more);
    }
    machine.keys = {'x', 0, 0x3B, '9', '8'};
  }

  const std::uint8_t flagsBefore = machine.keyboardFlags;
  // Kept from input to input, so that the copy reuses its memory.
  static std::vector<std::uint8_t> partBefore;
  partBefore = sim::EepromContents(machine.adapters.front());
  std::string output;
  int exitCode = fuzz::RunProgram(machine, arguments, output);
  sim::UseMachine(nullptr);
  fuzz::CheckRunInvariants(machine, flagsBefore, exitCode);
  // A refused command line never reaches the card.
  bool lineRefused =
      exitCode == -1 ||
      (exitCode == 2 && output.find("EEPROM override not allowed") == std::string::npos);
  if (lineRefused && (machine.counters.configReads != 0 || machine.counters.windowReads != 0 ||
                      machine.counters.windowWrites != 0)) {
    fuzz::Finding("the card was touched after the command line was refused");
  }
  if (exitCode != 0 && exitCode != 125 && machine.rebooted)
    fuzz::Finding("rebooted after a failure");

  // With the EEPROM detection override, -w and -r send their sequences to a
  // part the program does not know, which may take them for programming:
  // the danger that the override's documentation names. The part is judged
  // only in runs without it.
  if (output.find("Overriding EEPROM detection.") != std::string::npos) return 0;

  // Every way to end before a flash could erase leaves the part as it was:
  // the usage, a refused line, a file not opened, no adapter, no supported
  // part, a file refused by its IDs or before the erase.
  const std::vector<std::uint8_t>& partAfter = sim::EepromContents(machine.adapters.front());
  const bool unchanged = partAfter == partBefore;
  const bool endedBeforeErase = exitCode == -1 || exitCode == 2 || exitCode == 3 || exitCode == 4 ||
                                exitCode == 5 || exitCode == 9;
  if (endedBeforeErase && !unchanged)
    fuzz::Finding("the part changed in a run that ended before the erase");
  if (exitCode == 0 && !unchanged) {
    bool flashedAFile = false;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      flashedAFile = flashedAFile || Begins(partAfter, fuzz::ReadFile(entry.path().string()));
    }
    if (!flashedAFile)
      fuzz::Finding("a run that succeeded left the part holding no file of the run");
  }
  return 0;
}
