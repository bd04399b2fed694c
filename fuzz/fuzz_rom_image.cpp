// An EEPROM image, the input after its first byte, through one of: the
// backup (-b) and the compare of that backup (-k); the compare of the image
// as a file (-k); the report that ends a flash. Each reads the part byte by
// byte, as the program does, so one of them an input keeps the fuzzer fast.
// The part is the 128 KB page-mode SST part, so the whole 130,560-byte
// maximum fits; the card takes the IDs the image declares when they name a
// supported chip, so that the identity check lets the compare run. The
// report is called directly on the card the run opened: it reads the
// EEPROM, not a file, and reaching it through a real flash would program
// the part first for nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "adapter/chip_table.h"
#include "adapter/detection.h"
#include "eeprom/identify.h"
#include "fuzz_support.h"
#include "host/console_output.h"
#include "operations/rom_report.h"
#include "operations/run_state.h"

namespace {

constexpr std::size_t PartCapacity = 0x20000;
constexpr std::size_t MaxRomSize = 255 * 512;

std::uint16_t Word(const std::vector<std::uint8_t>& image, std::size_t offset) {
  if (offset + 1 >= image.size()) return 0;
  return static_cast<std::uint16_t>(image[offset] | (image[offset + 1] << 8));
}

bool SupportedDevice(std::uint16_t vendorId, std::uint16_t deviceId) {
  return std::any_of(SupportedChipTable.begin(), SupportedChipTable.end(),
                     [&](const ChipEntry& row) {
                       return row.supported && row.vendorId == vendorId && row.deviceId == deviceId;
                     });
}

}  // namespace

enum Operation { BackupAndCompare, CompareTheImage, Report };

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto operation = static_cast<Operation>(data[0] % 3);
  std::vector<std::uint8_t> rom(data + 1, data + 1 + std::min(size - 1, PartCapacity));

  sim::AdapterSpec card;
  card.eeprom = "BF:07";
  card.rom = rom;
  std::uint16_t pciData = Word(rom, 0x18);
  std::uint16_t vendorId = Word(rom, pciData + 4u);
  std::uint16_t deviceId = Word(rom, pciData + 6u);
  if (SupportedDevice(vendorId, deviceId)) {
    card.deviceId = deviceId;
    card.subsystemId = Word(rom, 0x56);
  }

  fuzz::ScratchDirectory scratch;
  sim::Machine machine;
  const sim::Adapter& adapter = fuzz::AddAdapterOrTrap(machine, card);
  const std::vector<std::uint8_t> before = sim::EepromContents(adapter);
  const std::uint8_t flagsBefore = machine.keyboardFlags;

  std::string output;
  if (operation == CompareTheImage) {
    fuzz::WriteFile("i.rom", rom);
    const int exitCode = fuzz::RunProgram(machine, {"-k", "i.rom"}, output);
    fuzz::CheckRunInvariants(machine, flagsBefore, exitCode);
    // The part holds the file and then FFh: only a shorter or longer ROM
    // than the file, or a file for another card, may tell them apart.
    if (exitCode == 8 && output.find("EEPROM miscompared with file") != std::string::npos) {
      fuzz::Finding("an image compared unequal with the part that holds it");
    }
  }
  if (operation == BackupAndCompare) {
    const int exitCode = fuzz::RunProgram(machine, {"-b", "b.rom", "-k", "b.rom"}, output);
    fuzz::CheckRunInvariants(machine, flagsBefore, exitCode);
    if (output.find("Successfully created b.rom.") != std::string::npos) {
      std::vector<std::uint8_t> backup = fuzz::ReadFile("b.rom");
      if (backup.empty() || backup.size() > MaxRomSize || backup.size() % 512 != 0) {
        fuzz::Finding("a backup of a size no ROM can have");
      }
      if (!std::equal(backup.begin(), backup.end(), before.begin())) {
        fuzz::Finding("a backup that is not the EEPROM's first bytes");
      }
      // The backup is the ROM, so its compare can only fail the identity check.
      if (exitCode != 0 && exitCode != 9)
        fuzz::Finding("a backup that does not compare with its ROM");
    }
  }
  if (operation == Report) {
    // On a card opened as a run opens it.
    RunState run;
    sim::UseMachine(&machine);
    const EepromPart* part = nullptr;
    CaptureConsoleOutput(&output);
    if (DetectAdapter(false, true, run.aperture, run.adapterInfo) &&
        IdentifyEeprom(run.aperture, run.feedback, part, false) == Identified) {
      ReportRomVersionAndCrc(run.aperture, run.feedback, *part);
    }
    CaptureConsoleOutput(nullptr);
    fuzz::CheckRunInvariants(machine, flagsBefore, 0);
  }

  if (sim::EepromContents(adapter) != before) fuzz::Finding("reading the EEPROM changed it");
  sim::UseMachine(nullptr);
  return 0;
}
