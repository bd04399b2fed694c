// The part model alone under bus cycles the input makes up, checked against
// a small reference of what the data sheets allow. Byte 0 picks the part;
// then 4 bytes a step: the step kind, an address (two bytes) and a value.
// Kinds: a write; a read; a short wait; an unlock pair and a command byte;
// a byte-program command with its data; the whole chip-erase sequence; a
// long wait; a write to one of the unlock addresses.
//
// What must hold, besides no crash: a cell changes only where a command the
// part accepts could change it. On a byte-program part, that is a byte
// written right after the program prefix, and only by clearing bits; on a
// page-write part, a page that a write loaded; a 4 KB sector after a sector
// erase (30h at an address of it, after 80h); on any part, all of it after a
// chip-erase command.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_finding.h"
#include "platform/sim/eeprom_model.h"
#include "platform/sim/machine.h"
#include "platform/sim/part_facts.h"

namespace {

// Each part as every input finds it, made once: an image in its cells, not
// erased ones. An input works on a copy, which reuses the copy's memory.
struct Parts {
  std::vector<sim::EepromChip> fresh;
  std::vector<sim::EepromChip> working;
  Parts() {
    const sim::PartFactsTable table = sim::AllPartFacts();
    for (std::size_t row = 0; row < table.count; ++row) {
      sim::EepromChip chip;
      std::string error;
      if (!sim::MakeEepromChip(table.rows[row].name, chip, error)) {
        fuzz::Finding("a part of the table the model refuses");
      }
      for (std::size_t i = 0; i < chip.cells.size(); ++i) {
        chip.cells[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
      }
      fresh.push_back(chip);
    }
    working = fresh;
  }
};

constexpr std::size_t StepBytes = 4;
constexpr std::size_t MaxSteps = 512;
constexpr std::uint32_t Unlock1 = 0x5555;
constexpr std::uint32_t Unlock2 = 0x2AAA;

// What the reference has seen of the write cycles, in order.
struct Reference {
  bool pageWrite = false;
  std::uint32_t capacity = 0;
  std::vector<std::uint32_t> recent;       // (address << 8) | value of the last six writes
  bool armed = false;                      // the program prefix came just before
  bool eraseSetup = false;                 // 80h at 5555h has come
  bool erased = false;                     // and 10h at 5555h after it
  std::vector<std::uint8_t> sectorErased;  // 30h in the sector after an 80h: its bits may rise
  // What a command could have reached: a page of a page-write part (any
  // write can load one, unprotected or after the prefix, and its bytes not
  // loaded may change too), a byte of a flash part.
  std::vector<std::uint8_t> mayChange;

  std::uint32_t Unit(std::uint32_t cell) const { return pageWrite ? cell / sim::PageBytes : cell; }
  void Start(bool pageWritePart, std::uint32_t cells) {
    pageWrite = pageWritePart;
    capacity = cells;
    recent.clear();
    armed = eraseSetup = erased = false;
    mayChange.assign(pageWrite ? (cells + sim::PageBytes - 1) / sim::PageBytes : cells, 0);
    sectorErased.assign(cells / sim::SectorBytes + 1, 0);
  }

  void Write(std::uint32_t address, std::uint8_t value) {
    const std::uint32_t cell = capacity == 0 ? 0 : address % capacity;
    if (capacity != 0 && (pageWrite || armed)) mayChange[Unit(cell)] = 1;
    recent.push_back(((address & 0x7FFF) << 8) | value);
    if (recent.size() > 6) recent.erase(recent.begin());
    armed = Ends({{Unlock1, 0xAA}, {Unlock2, 0x55}, {Unlock1, 0xA0}});
    // Generous: any 10h at 5555h after an 80h there may have erased it all,
    // and any 30h after it the sector it was written to.
    const bool atUnlock = (address & 0x7FFF) == Unlock1;
    erased = erased || (eraseSetup && atUnlock && value == 0x10);
    if (eraseSetup && value == 0x30 && capacity != 0) {
      const std::uint32_t sector = cell / sim::SectorBytes;
      sectorErased[sector] = 1;
      for (std::uint32_t c = sector * sim::SectorBytes;
           c < std::min(capacity, (sector + 1) * sim::SectorBytes); ++c) {
        mayChange[Unit(c)] = 1;
      }
    }
    eraseSetup = eraseSetup || (atUnlock && value == 0x80);
  }

  bool Ends(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& sequence) const {
    if (recent.size() < sequence.size()) return false;
    const std::size_t from = recent.size() - sequence.size();
    for (std::size_t i = 0; i < sequence.size(); ++i) {
      if (recent[from + i] != ((sequence[i].first << 8) | sequence[i].second)) return false;
    }
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static Parts parts;
  const std::size_t row = data[0] % parts.fresh.size();
  sim::EepromChip& chip = parts.working[row];
  chip = parts.fresh[row];
  const sim::PartFacts& facts = chip.facts;
  const std::uint8_t* before = parts.fresh[row].cells.data();

  sim::Faults faults;
  std::uint64_t nowNs = 0;
  static Reference reference;
  reference.Start(facts.family == sim::PartFamily::PageWriteEeprom,
                  static_cast<std::uint32_t>(chip.cells.size()));

  auto bus = [&] { return sim::ChipBus{faults, nowNs}; };
  auto write = [&](std::uint32_t address, std::uint8_t value) {
    nowNs += sim::MmioAccessNs;
    sim::EepromWrite(chip, bus(), address, value);
    reference.Write(address, value);
  };

  const std::size_t steps = std::min((size - 1) / StepBytes, MaxSteps);
  for (std::size_t step = 0; step < steps; ++step) {
    const std::uint8_t* at = data + 1 + step * StepBytes;
    const std::uint32_t address =
        static_cast<std::uint32_t>(at[1] | (at[2] << 8)) | ((at[0] & 0x10u) << 12);
    const std::uint8_t value = at[3];
    switch (at[0] & 7) {
      case 0:
        write(address, value);
        break;
      case 1:
        nowNs += sim::MmioAccessNs;
        sim::EepromRead(chip, bus(), address);
        break;
      case 2:
        nowNs += std::uint64_t{value} * 1000;
        break;
      case 3:
        write(Unlock1, 0xAA);
        write(Unlock2, 0x55);
        write(Unlock1, value);
        break;
      case 4:
        write(Unlock1, 0xAA);
        write(Unlock2, 0x55);
        write(Unlock1, 0xA0);
        write(address, value);
        break;
      case 5:
        for (std::uint8_t command : {std::uint8_t{0x80}, std::uint8_t{0x10}}) {
          write(Unlock1, 0xAA);
          write(Unlock2, 0x55);
          write(Unlock1, command);
        }
        break;
      case 6:
        nowNs += std::uint64_t{value} * 1'000'000;
        break;
      default:
        write((value & 1) != 0 ? Unlock1 : Unlock2, static_cast<std::uint8_t>(address));
        break;
    }
  }
  // Long enough for every cycle of every part to end.
  nowNs += 30'000'000'000ULL;
  sim::EepromSettle(chip, bus());

  if (reference.erased) return 0;
  // Block by block with memcmp, which the fuzzer's comparison tracing sees
  // as one call, not as a comparison a cell.
  const std::uint8_t* cells = chip.cells.data();
  constexpr std::size_t Block = 256;
  for (std::size_t i = 0; i < chip.cells.size(); ++i) {
    if (i % Block == 0 &&
        std::memcmp(cells + i, before + i, std::min(Block, chip.cells.size() - i)) == 0) {
      i += Block - 1;
      continue;
    }
    if (cells[i] == before[i]) continue;
    if (reference.mayChange[reference.Unit(static_cast<std::uint32_t>(i))] == 0)
      fuzz::Finding("a cell changed that no accepted command reached");
    const bool sectorErased = reference.sectorErased[i / sim::SectorBytes] != 0;
    if (!reference.pageWrite && !sectorErased && (chip.cells[i] & ~before[i]) != 0) {
      fuzz::Finding("byte programming set a bit without an erase");
    }
  }
  return 0;
}
