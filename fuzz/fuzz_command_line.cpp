// The whole program from an argument vector cut from the input. The first
// byte picks the bench (part, eleven more cards, faults, the reply to the
// YES prompt); the rest, cut at NUL, is the command line. It runs in the scratch
// directory, which holds a matching image (a.rom), one for another chip
// (b.rom), an empty file (e.rom), and matching images that the flash must
// refuse before it erases: one cut short (s.rom), one padded past its ROM
// (p.rom); inputs whose arguments could reach a file elsewhere are skipped.
//
// Only page-mode parts are fitted, so that a flash (-b then -f of the same
// file is easy to find) stays a few virtual seconds; the Winbond part also
// runs the 13-second erase wait, which costs little real time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/sim/image_builder.h"

namespace {

constexpr std::size_t MaxArguments = 12;

// Page-mode parts: 64 KB SST, 128 KB SST, the Winbond part that is erased
// first, and an empty socket.
constexpr const char* Parts[] = {"BF:5D", "BF:07", "DA:C8", "none"};

// Supported chips from several rows of the chip table.
constexpr std::uint16_t ExtraChips[] = {0x0020, 0x0028, 0x0029, 0x002C, 0x002D, 0x0100,
                                        0x0110, 0x0150, 0x0153, 0x0200, 0x0203};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t bench = data[0];
  std::vector<std::string> arguments = fuzz::SplitArguments(data + 1, size - 1, MaxArguments);
  if (!fuzz::ArgumentsStayInScratch(arguments)) return 0;

  fuzz::ScratchDirectory scratch;
  fuzz::WriteFile("a.rom", sim::BuildSampleImage(0x0110, 0x10DE, 0x0000));
  sim::ImageSpec other;
  other.deviceId = 0x0150;
  other.lengthUnits = 8;
  fuzz::WriteFile("b.rom", sim::BuildImage(other));
  fuzz::WriteFile("e.rom", {});
  const std::vector<std::uint8_t> sample = sim::BuildSampleImage(0x0110, 0x10DE, 0x0000);
  fuzz::WriteFile("s.rom", std::vector<std::uint8_t>(sample.begin(), sample.begin() + 40000));
  std::vector<std::uint8_t> padded = sample;
  padded.resize(0x20000, 0xFF);
  fuzz::WriteFile("p.rom", padded);

  sim::Machine machine;
  sim::AdapterSpec card;
  card.eeprom = Parts[bench & 3];
  fuzz::AddAdapterOrTrap(machine, card);
  if (bench & 4) {
    // Eleven more cards of other chips: more than the nine the choice can
    // list. A refused letter, an extended key, a digit past the list's end
    // (or not), then the ninth entry.
    for (std::uint8_t i = 0; i < 11; ++i) {
      sim::AdapterSpec more;
      more.deviceId = ExtraChips[i];
      more.bus = static_cast<std::uint8_t>(2 + i);
      more.agp = (i & 1) != 0;
      more.eeprom = card.eeprom;
      fuzz::AddAdapterOrTrap(machine, more);
    }
    machine.keys = {'x', 0, 0x3B, '9', '8'};
  }
  if (bench & 8) machine.faults.pinsStuckOff = true;
  if (bench & 16) machine.faults.mapFails = true;
  if (bench & 32) machine.lines.push_back("YES");
  switch (bench >> 6) {
    case 1: machine.faults.sdpOn = true; break;
    case 2: machine.faults.pageMiscompares.push_back(0x100); break;
    case 3: machine.faults.configReadFails = 0x2E; break;
    default: break;
  }

  const std::uint8_t flagsBefore = machine.keyboardFlags;
  const std::vector<std::uint8_t> partBefore = sim::EepromContents(machine.adapters.front());
  std::string output;
  int exitCode = fuzz::RunProgram(machine, arguments, output);
  sim::UseMachine(nullptr);
  fuzz::CheckRunInvariants(machine, flagsBefore, exitCode);
  // A refused command line never reaches the card.
  bool lineRefused = exitCode == -1 ||
      (exitCode == 2 && output.find("EEPROM override not allowed") == std::string::npos);
  if (lineRefused && (machine.counters.configReads != 0 || machine.counters.windowReads != 0 ||
                      machine.counters.windowWrites != 0)) {
    fuzz::Finding("the card was touched after the command line was refused");
  }
  if (exitCode != 0 && exitCode != 125 && machine.rebooted) fuzz::Finding("rebooted after a failure");
  // An image refused before the erase, or one that does not belong to the
  // card, leaves the part as it was.
  if (exitCode == 9 && sim::EepromContents(machine.adapters.front()) != partBefore) {
    fuzz::Finding("the part changed though the image was refused");
  }

  return 0;
}
