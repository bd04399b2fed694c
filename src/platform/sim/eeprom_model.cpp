#include "platform/sim/eeprom_model.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/sim/bench_text.h"
#include "platform/sim/sim_trace.h"

namespace sim {
namespace {

// The JEDEC bus cycles, as the data sheets give them. The parts compare
// only the low 15 address bits of the unlock cycles. The program has its own
// copy of these in the eeprom layer; the bench does not share it on purpose,
// so that a wrong constant in the program fails on the bench as it would on
// a real part.
constexpr std::uint32_t UnlockAddressMask = 0x7FFF;
constexpr std::uint32_t UnlockAddress1 = 0x5555;
constexpr std::uint32_t UnlockAddress2 = 0x2AAA;
constexpr std::uint8_t UnlockData1 = 0xAA;
constexpr std::uint8_t UnlockData2 = 0x55;
constexpr std::uint8_t CommandSoftwareIdEntry = 0x90;
constexpr std::uint8_t CommandSoftwareIdExit = 0xF0;
constexpr std::uint8_t CommandProgram = 0xA0;
constexpr std::uint8_t CommandEraseSetup = 0x80;
constexpr std::uint8_t CommandChipErase = 0x10;
constexpr std::uint8_t CommandSectorErase = 0x30;  // written to an address of the sector
constexpr std::uint8_t CommandProtectionOff = 0x20;

constexpr std::uint64_t Forever = std::numeric_limits<std::uint64_t>::max();

bool Contains(const std::vector<std::uint32_t>& list, std::uint32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

std::uint32_t PageOf(std::uint32_t address) { return address & ~(PageBytes - 1); }

// Fault addresses alias like bus addresses do.
bool FaultHits(const EepromChip& chip, const std::vector<std::uint32_t>& list,
               std::uint32_t address) {
  for (std::uint32_t entry : list) {
    if (ChipAddress(chip, entry) == address) return true;
  }
  return false;
}

bool FaultHitsPage(const EepromChip& chip, const std::vector<std::uint32_t>& list,
                   std::uint32_t page) {
  for (std::uint32_t entry : list) {
    if (PageOf(ChipAddress(chip, entry)) == page) return true;
  }
  return false;
}

void Decoded(const ChipBus& bus, std::uint64_t atNs, const char* what) {
  if (bus.commandsDecoded != nullptr) ++*bus.commandsDecoded;
  if (bus.trace != nullptr) TraceLine(bus.trace, atNs, std::string("eeprom: ") + what);
}

void Note(const ChipBus& bus, std::uint64_t atNs, const char* what) {
  if (bus.trace != nullptr) TraceLine(bus.trace, atNs, std::string("eeprom: ") + what);
}

// What a sheet calls undefined: fixed garbage that differs from address to
// address, so a program that relies on it is caught.
std::uint8_t UndefinedByte(std::uint32_t address) {
  return static_cast<std::uint8_t>((address * 0x9Du) ^ 0x5Au ^ (address >> 7));
}

// The sdp-on fault holds from the start until the part decodes a
// protection-off, however late the test switched it on.
void PowerUp(EepromChip& chip, const Faults& faults) {
  chip.poweredUp = true;
  if (faults.sdpOn && !chip.emptySocket && !chip.protectionOffSeen) chip.sdpEnabled = true;
}

void StartCycle(EepromChip& chip, std::uint64_t startNs, std::uint64_t lengthNs,
                std::uint8_t pollData) {
  chip.mode = ChipMode::Busy;
  chip.busyUntilNs = lengthNs == Forever ? Forever : startNs + lengthNs;
  chip.busyData = pollData;
}

void SetCell(EepromChip& chip, std::uint32_t address, std::uint8_t value) {
  chip.cells[address] = value;
  if (chip.mirror != nullptr) chip.mirror[address] = value;
}

void FinishCycle(EepromChip& chip, const Faults& faults) {
  const std::uint32_t eraseEnd = chip.eraseFrom + chip.eraseLength;
  for (std::uint32_t a = chip.eraseFrom; a < eraseEnd; ++a) {
    if (!FaultHits(chip, faults.stuckBytes, a)) SetCell(chip, a, 0xFF);
  }
  for (const auto& [address, value] : chip.pendingWrites) {
    if (!FaultHits(chip, faults.stuckBytes, address)) SetCell(chip, address, value);
  }
  chip.eraseLength = 0;
  chip.pendingWrites.clear();
  chip.mode = ChipMode::ReadArray;
}

// A flaky page loses its first write cycle; every later one works.
bool FirstWriteOfFlakyPage(EepromChip& chip, const Faults& faults, std::uint32_t page) {
  if (!FaultHitsPage(chip, faults.pageFlaky, page)) return false;
  if (Contains(chip.pagesWrittenOnce, page)) return false;
  chip.pagesWrittenOnce.push_back(page);
  return true;
}

void StartPageWrite(EepromChip& chip, const ChipBus& bus, std::uint64_t startNs) {
  std::uint32_t page = chip.pageBase;
  char line[64];
  std::snprintf(line, sizeof line, "page-write %05X loads=%u", static_cast<unsigned>(page),
                static_cast<unsigned>(chip.pageLoads));
  Note(bus, startNs, line);

  chip.pendingWrites.clear();
  for (std::uint32_t i = 0; i < PageBytes; ++i) {
    std::uint32_t address = page + i;
    if (address >= chip.cells.size()) break;
    std::uint8_t value;
    if (chip.pageLoaded[i]) {
      value = chip.pageData[i];
    } else if (chip.facts.unloadedBytes == UnloadedBytes::BecomeFF) {
      value = 0xFF;
    } else if (chip.facts.unloadedBytes == UnloadedBytes::Undefined) {
      value = UndefinedByte(address);
    } else {
      continue;
    }
    if (FaultHits(chip, bus.faults.pageMiscompares, address))
      value = static_cast<std::uint8_t>(~value);
    chip.pendingWrites.emplace_back(address, value);
  }
  bool never = FaultHitsPage(chip, bus.faults.pageTimeouts, page);
  if (never || FirstWriteOfFlakyPage(chip, bus.faults, page)) chip.pendingWrites.clear();
  // Data polling reports on the byte loaded last (LoadByte keeps it).
  StartCycle(chip, startNs, never ? Forever : chip.facts.pageWriteNs, chip.busyData);
}

void ProgramByte(EepromChip& chip, const ChipBus& bus, std::uint32_t address, std::uint8_t value) {
  char line[64];
  std::snprintf(line, sizeof line, "byte-program %05X %02X", static_cast<unsigned>(address),
                static_cast<unsigned>(value));
  Note(bus, bus.nowNs, line);
  std::uint32_t page = PageOf(address);
  bool never = FaultHitsPage(chip, bus.faults.pageTimeouts, page);
  chip.pendingWrites.clear();
  // Programming can only clear bits; erasing sets them.
  if (!never && !FirstWriteOfFlakyPage(chip, bus.faults, page)) {
    chip.pendingWrites.emplace_back(address,
                                    static_cast<std::uint8_t>(chip.cells[address] & value));
  }
  StartCycle(chip, bus.nowNs, never ? Forever : chip.facts.byteProgramNs, value);
}

void StartPageLoad(EepromChip& chip) {
  chip.mode = ChipMode::PageLoading;
  chip.pageLoaded.fill(false);
  chip.pageLoads = 0;
}

void LoadByte(EepromChip& chip, const ChipBus& bus, std::uint32_t address, std::uint8_t value) {
  const std::uint64_t nowNs = bus.nowNs;
  // Where the load ends at a read, a pause that would have ended it on the
  // real part is worth knowing about.
  if (bus.pageLoadEndsAtRead && chip.pageLoads > 0 &&
      nowNs - chip.lastWriteNs > chip.facts.byteLoadTimeoutNs) {
    char line[96];
    std::snprintf(line, sizeof line, "page-load gap %llu us, beyond the part's %u us",
                  static_cast<unsigned long long>((nowNs - chip.lastWriteNs) / 1000),
                  static_cast<unsigned>(chip.facts.byteLoadTimeoutNs / 1000));
    Note(bus, nowNs, line);
  }
  chip.lastWriteNs = nowNs;
  if (chip.pageLoads == 0) chip.pageBase = PageOf(address);
  // The page address is latched at the first load; a write into another
  // page is not taken, though it does restart the load timer.
  if (PageOf(address) != chip.pageBase) return;
  std::uint32_t i = address - chip.pageBase;
  chip.pageData[i] = value;
  chip.pageLoaded[i] = true;
  ++chip.pageLoads;
  chip.busyData = value;
}

// The load ends at endNs: the page is written from then on, or, after a
// prefix with no data, the part only stays protected.
void EndPageLoad(EepromChip& chip, const ChipBus& bus, std::uint64_t endNs) {
  if (chip.pageLoads == 0) {
    chip.mode = ChipMode::ReadArray;
  } else {
    StartPageWrite(chip, bus, endNs);
  }
}

void EndSequence(EepromChip& chip) {
  chip.unlockStep = 0;
  chip.eraseSetup = false;
}

void ChipErase(EepromChip& chip, const ChipBus& bus) {
  Decoded(bus, bus.nowNs, "chip-erase");
  chip.pendingWrites.clear();
  chip.eraseFrom = 0;
  chip.eraseLength = static_cast<std::uint32_t>(chip.cells.size());
  StartCycle(chip, bus.nowNs, chip.facts.chipEraseNs, 0xFF);
}

void SectorErase(EepromChip& chip, const ChipBus& bus, std::uint32_t address) {
  const std::uint32_t sector = address & ~(SectorBytes - 1);
  char line[40];
  std::snprintf(line, sizeof line, "sector-erase %05X", static_cast<unsigned>(sector));
  Decoded(bus, bus.nowNs, line);
  chip.pendingWrites.clear();
  chip.eraseFrom = sector;
  chip.eraseLength =
      std::min<std::uint32_t>(SectorBytes, static_cast<std::uint32_t>(chip.cells.size()) - sector);
  StartCycle(chip, bus.nowNs, chip.facts.sectorEraseNs, 0xFF);
}

// A write that is no step of a command sequence.
void PlainWrite(EepromChip& chip, const ChipBus& bus, std::uint32_t address, std::uint8_t value) {
  if (chip.mode != ChipMode::ReadArray) return;
  if (chip.facts.family != PartFamily::PageWriteEeprom || chip.sdpEnabled) return;
  // An unprotected page part takes any write as the first load of a page.
  StartPageLoad(chip);
  Note(bus, bus.nowNs, "page-load unprotected");
  LoadByte(chip, bus, address, value);
}

void Command(EepromChip& chip, const ChipBus& bus, std::uint8_t command) {
  bool page = chip.facts.family == PartFamily::PageWriteEeprom;
  if (chip.eraseSetup) {
    EndSequence(chip);
    if (chip.mode == ChipMode::SoftwareId) return;
    if (command == CommandChipErase && chip.facts.chipEraseNs != 0) {
      ChipErase(chip, bus);
    } else if (command == CommandProtectionOff && page) {
      Decoded(bus, bus.nowNs,
              chip.facts.sdpPermanent ? "protection-off (refused)" : "protection-off");
      if (!chip.facts.sdpPermanent) {
        chip.sdpEnabled = false;
        chip.protectionOffSeen = true;
      }
    }
    return;
  }
  if (command == CommandEraseSetup && chip.mode == ChipMode::ReadArray) {
    // The second unlock pair and the erase command follow.
    chip.unlockStep = 0;
    chip.eraseSetup = true;
    return;
  }
  EndSequence(chip);
  switch (command) {
    case CommandSoftwareIdEntry:
      Decoded(bus, bus.nowNs, "software-id-entry");
      chip.mode = ChipMode::SoftwareId;
      return;
    case CommandSoftwareIdExit:
      Decoded(bus, bus.nowNs, "software-id-exit");
      chip.mode = ChipMode::ReadArray;
      return;
    case CommandProgram:
      if (chip.mode != ChipMode::ReadArray) return;
      if (page) {
        bool wasOn = chip.sdpEnabled;
        chip.sdpEnabled = true;
        Decoded(bus, bus.nowNs, wasOn ? "page-load" : "protection-on, page-load");
        StartPageLoad(chip);
        chip.lastWriteNs = bus.nowNs;
      } else {
        Decoded(bus, bus.nowNs, "byte-program armed");
        chip.mode = ChipMode::ProgramArmed;
      }
      return;
    default:
      return;  // no command of these parts: back to reading
  }
}

}  // namespace

std::uint32_t ChipAddress(const EepromChip& chip, std::uint32_t address) {
  std::uint32_t capacity = static_cast<std::uint32_t>(chip.cells.size());
  return capacity == 0 ? 0 : address % capacity;
}

bool MakeEepromChip(std::string_view partText, EepromChip& chip, std::string& error) {
  chip = EepromChip{};
  if (partText == "none") {
    chip.emptySocket = true;
    chip.facts = PartFacts{};
    chip.facts.capacity = 0;
    return true;
  }
  if (partText.find(':') != std::string_view::npos) {
    std::uint32_t makerCode = 0;
    std::uint32_t deviceCode = 0;
    if (partText.size() != 5 || partText[2] != ':' ||
        !ParseHexNumber(partText.substr(0, 2), 0xFF, makerCode) ||
        !ParseHexNumber(partText.substr(3, 2), 0xFF, deviceCode)) {
      error = "malformed EEPROM codes '" + std::string(partText) + "' (want MM:DD in hex)";
      return false;
    }
    auto maker = static_cast<std::uint8_t>(makerCode);
    auto device = static_cast<std::uint8_t>(deviceCode);
    const PartFacts* row = FindPartFacts(maker, device);
    chip.facts = row != nullptr ? *row : UnknownPartFacts(maker, device);
  } else {
    const PartFacts* row = FindPartFacts(partText);
    if (row == nullptr) {
      error = "unknown EEPROM part '" + std::string(partText) + "'";
      return false;
    }
    chip.facts = *row;
  }
  chip.cells.assign(chip.facts.capacity, 0xFF);
  chip.sdpEnabled = chip.facts.sdpPermanent;
  return true;
}

void EepromSettle(EepromChip& chip, const ChipBus& bus) {
  PowerUp(chip, bus.faults);
  if (chip.mode == ChipMode::PageLoading) {
    const std::uint64_t endNs = chip.lastWriteNs + chip.facts.byteLoadTimeoutNs;
    const std::uint64_t seenNs =
        bus.pageLoadEndsAtRead ? chip.lastWriteNs + PageLoadStallNs : endNs;
    if (bus.nowNs < seenNs) return;
    EndPageLoad(chip, bus, endNs);
  }
  if (chip.mode == ChipMode::Busy && bus.nowNs >= chip.busyUntilNs) FinishCycle(chip, bus.faults);
}

void EepromDeselected(EepromChip& chip, const ChipBus& bus) {
  if (chip.mode != ChipMode::PageLoading || !bus.pageLoadEndsAtRead) return;
  EndPageLoad(chip, bus, chip.lastWriteNs + chip.facts.byteLoadTimeoutNs);
  EepromSettle(chip, bus);
}

std::uint8_t EepromRead(EepromChip& chip, const ChipBus& bus, std::uint32_t address) {
  if (chip.emptySocket) return 0xFF;
  // The common case, a backup or a compare: an idle part whose start-up is
  // done gives its cells, and settling would change nothing.
  if (chip.mode == ChipMode::ReadArray && chip.poweredUp && !bus.faults.sdpOn) {
    return chip.cells[ChipAddress(chip, address)];
  }
  EepromSettle(chip, bus);
  std::uint32_t a = ChipAddress(chip, address);
  if (chip.mode == ChipMode::PageLoading && bus.pageLoadEndsAtRead) {
    EndPageLoad(chip, bus, bus.nowNs);  // the read ends the load
  }
  switch (chip.mode) {
    case ChipMode::SoftwareId:
      return (a & 1) != 0 ? chip.facts.deviceId : chip.facts.makerId;
    case ChipMode::PageLoading:
      if (chip.pageLoads == 0) return chip.cells[a];
      [[fallthrough]];
    case ChipMode::Busy: {
      // Status: DQ7 the complement of the data being written, DQ6 toggling.
      chip.toggleBit = !chip.toggleBit;
      return static_cast<std::uint8_t>((~chip.busyData & 0x80) | (chip.toggleBit ? 0x40 : 0x00));
    }
    case ChipMode::ReadArray:
    case ChipMode::ProgramArmed:
      break;
  }
  return chip.cells[a];
}

void EepromWrite(EepromChip& chip, const ChipBus& bus, std::uint32_t address, std::uint8_t value) {
  if (chip.emptySocket) return;
  EepromSettle(chip, bus);
  if (bus.faults.ignoreCommands) return;
  std::uint32_t a = ChipAddress(chip, address);
  switch (chip.mode) {
    case ChipMode::Busy:
      return;  // the part takes nothing while its cycle runs
    case ChipMode::ProgramArmed:
      // Whatever comes next is the data, even the first byte of a command.
      ProgramByte(chip, bus, a, value);
      return;
    case ChipMode::PageLoading:
      LoadByte(chip, bus, a, value);
      return;
    case ChipMode::ReadArray:
    case ChipMode::SoftwareId:
      break;
  }

  std::uint32_t low = address & UnlockAddressMask;
  if (chip.unlockStep == 1) {
    if (value == UnlockData2 && low == UnlockAddress2) {
      chip.unlockStep = 2;
      return;
    }
    EndSequence(chip);  // a broken sequence: this write starts afresh
  } else if (chip.unlockStep == 2) {
    // The sector erase is the one command written to an address of its own.
    if (chip.eraseSetup && value == CommandSectorErase && chip.facts.sectorEraseNs != 0 &&
        chip.mode == ChipMode::ReadArray) {
      EndSequence(chip);
      SectorErase(chip, bus, a);
      return;
    }
    if (low == UnlockAddress1) {
      Command(chip, bus, value);
      return;
    }
    EndSequence(chip);
  }
  if (value == UnlockData1 && low == UnlockAddress1) {
    chip.unlockStep = 1;
    return;
  }
  chip.eraseSetup = false;
  if (value == CommandSoftwareIdExit) {
    // A lone F0h is the short form of the exit, a reset to reading.
    Decoded(bus, bus.nowNs, "reset");
    chip.mode = ChipMode::ReadArray;
    return;
  }
  PlainWrite(chip, bus, a, value);
}

}  // namespace sim
