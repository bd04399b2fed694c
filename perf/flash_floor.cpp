#include "perf/flash_floor.h"

#include <cstring>

#include "eeprom/part_table.h"
#include "platform/sim/machine.h"

namespace {

constexpr std::uint64_t MsNs = 1000000;
constexpr std::uint32_t PageBytes = 128;

// What one call of WaitRefreshToggles(count) is charged: count + 1 periods.
std::uint64_t CallNs(std::uint32_t count) {
  return (std::uint64_t{count} + 1) * sim::RefreshToggleNs;
}

// Further reads needed, each after a wait of `perPollNs`, until `firstReadNs`
// plus those waits covers `doneNs`.
std::uint64_t PollsUntil(std::uint64_t doneNs, std::uint64_t firstReadNs, std::uint64_t perPollNs) {
  if (doneNs <= firstReadNs) return 0;
  return (doneNs - firstReadNs + perPollNs - 1) / perPollNs;
}

}  // namespace

void WaitSum::AddToggleWaits(std::uint64_t callCount, std::uint32_t count) {
  calls += callCount;
  toggles += callCount * count;
}

void WaitSum::Add(const WaitSum& other) {
  calls += other.calls;
  toggles += other.toggles;
  delayNs += other.delayNs;
}

std::uint64_t FloorNs(const WaitSum& waits) {
  return (waits.toggles + waits.calls) * sim::RefreshToggleNs + waits.delayNs;
}

WaitSum IdentifyWaits() {
  WaitSum waits;
  waits.AddToggleWaits(2, prescribed::SoftwareIdToggles);
  return waits;
}

WaitSum EraseWaits() {
  WaitSum waits;
  waits.delayNs += prescribed::EraseStartBeepMs * MsNs;
  waits.AddToggleWaits(prescribed::ErasePauses, prescribed::ErasePauseToggles);
  waits.AddToggleWaits(prescribed::EraseBeats, prescribed::EraseBeatToggles);
  waits.delayNs += std::uint64_t{prescribed::EraseDots} * prescribed::EraseDotBeepMs * MsNs;
  return waits;
}

WaitSum ProgramWaits(const EepromPart& row, const sim::PartFacts& facts, std::uint32_t bytes) {
  WaitSum waits;
  if (row.writeUnit == 1) {
    // The first read comes after WaitRefreshToggles(3), each further one
    // after WaitRefreshToggles(1).
    std::uint64_t polls = PollsUntil(facts.byteProgramNs, CallNs(prescribed::ByteFirstPollToggles),
                                     CallNs(prescribed::BytePollToggles));
    waits.AddToggleWaits(bytes, prescribed::ByteFirstPollToggles);
    waits.AddToggleWaits(std::uint64_t{bytes} * polls, prescribed::BytePollToggles);
  } else if (row.writeUnit == PageBytes) {
    // The first read of the page's last byte comes at once; each further one
    // after WaitRefreshToggles(13). The part starts writing when no load has
    // come for its byte-load time-out.
    std::uint64_t polls = PollsUntil(std::uint64_t{facts.byteLoadTimeoutNs} + facts.pageWriteNs, 0,
                                     CallNs(prescribed::PagePollToggles));
    waits.AddToggleWaits(std::uint64_t{bytes / PageBytes} * polls, prescribed::PagePollToggles);
  }
  return waits;
}

WaitSum FlashWaits(const EepromPart& row, const sim::PartFacts& facts, std::uint32_t bytes) {
  WaitSum waits = IdentifyWaits();
  if (row.eraseBeforeWrite) waits.Add(EraseWaits());
  waits.Add(ProgramWaits(row, facts, bytes));
  waits.delayNs += prescribed::CompletionBeepMs * MsNs;
  return waits;
}

std::uint64_t PhysicalFlashNs(const EepromPart& row, const sim::PartFacts& facts,
                              std::uint32_t bytes) {
  std::uint64_t ns = 0;
  if (row.writeUnit == 1) {
    ns = std::uint64_t{bytes} * facts.byteProgramNs;
  } else if (row.writeUnit == PageBytes) {
    ns = std::uint64_t{(bytes + PageBytes - 1) / PageBytes} * facts.pageWriteNs;
  }
  if (row.eraseBeforeWrite) ns += facts.chipEraseNs;
  return ns;
}

const EepromPart* FindPartRow(const char* partName) {
  for (const EepromPart& row : EepromPartTable) {
    if (row.kind == PartSupported && std::strcmp(row.partName, partName) == 0) return &row;
  }
  return nullptr;
}
