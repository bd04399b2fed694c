#include "platform/sim/part_facts.h"

#include <array>
#include <cstddef>

namespace sim {
namespace {

// Times are in nanoseconds. S is 64 bits wide because 10 * S is 10,000,000,000, more than 32 bits
// can hold.
constexpr std::uint32_t Us = 1000;
constexpr std::uint32_t Ms = 1000 * Us;
constexpr std::uint64_t S = 1000ull * Ms;
constexpr std::uint32_t Kb64 = 0x10000;
constexpr std::uint32_t Kb128 = 0x20000;

constexpr PartFacts Flash(const char* name, std::uint8_t maker, std::uint8_t device,
                          std::uint32_t capacity, std::uint32_t programNs, std::uint64_t eraseNs) {
  PartFacts f;
  f.name = name;
  f.makerId = maker;
  f.deviceId = device;
  f.capacity = capacity;
  f.family = PartFamily::ByteProgramFlash;
  f.byteProgramNs = programNs;
  f.chipEraseNs = eraseNs;
  // Set here and not by a parameter, so a part whose protection can be lifted has to be built with
  // Page.
  f.sdpPermanent = true;
  return f;
}

// The SST flash parts also erase one 4 KB sector at a time.
constexpr PartFacts WithSectors(PartFacts f, std::uint64_t sectorEraseNs) {
  f.sectorEraseNs = sectorEraseNs;
  return f;
}

// Whether the protection-off sequence lifts a page part's software data
// protection, or the part keeps it on for good.
enum class Protection : bool { Lifts, Permanent };
constexpr Protection Lifts = Protection::Lifts;
constexpr Protection Permanent = Protection::Permanent;

// writeNs and loadTimeoutNs are neighbours of the same type, so a swapped pair still compiles: 5 *
// Ms, 150 * Us means the write cycle first, then the gap that ends loading.
constexpr PartFacts Page(const char* name, std::uint8_t maker, std::uint8_t device,
                         std::uint32_t capacity, std::uint32_t writeNs, std::uint32_t loadTimeoutNs,
                         std::uint64_t eraseNs, UnloadedBytes unloaded, Protection protection) {
  PartFacts f;
  f.name = name;
  f.makerId = maker;
  f.deviceId = device;
  f.capacity = capacity;
  f.family = PartFamily::PageWriteEeprom;
  f.pageWriteNs = writeNs;
  f.byteLoadTimeoutNs = loadTimeoutNs;
  f.chipEraseNs = eraseNs;
  f.unloadedBytes = unloaded;
  f.sdpPermanent = protection == Protection::Permanent;
  return f;
}

// Typical figures where the sheets give them, else their maximum. The SST
// page parts may start writing 100 to 200 us after the last load; 150 us sits
// in between. The 5 V Atmel sector parts erase the bytes not loaded, the 3 V
// ones leave them undefined and keep their protection on for good.
constexpr auto Table = std::to_array<PartFacts>({
    Page("29EE512", 0xBF, 0x5D, Kb64, 5 * Ms, 150 * Us, 20 * Ms, UnloadedBytes::Kept, Lifts),
    Page("29LE/VE512", 0xBF, 0x3D, Kb64, 5 * Ms, 150 * Us, 20 * Ms, UnloadedBytes::Kept, Lifts),
    Page("29EE010", 0xBF, 0x07, Kb128, 5 * Ms, 150 * Us, 20 * Ms, UnloadedBytes::Kept, Lifts),
    Page("29LE/VE010", 0xBF, 0x08, Kb128, 5 * Ms, 150 * Us, 20 * Ms, UnloadedBytes::Kept, Lifts),
    WithSectors(Flash("39VF512", 0xBF, 0xD4, Kb64, 14 * Us, 70 * Ms), 18 * Ms),
    WithSectors(Flash("39VF010", 0xBF, 0xD5, Kb128, 14 * Us, 70 * Ms), 18 * Ms),
    WithSectors(Flash("39SF010", 0xBF, 0xB5, Kb128, 14 * Us, 70 * Ms), 18 * Ms),
    Page("29C512", 0x1F, 0x5D, Kb64, 10 * Ms, 150 * Us, 20 * Ms, UnloadedBytes::BecomeFF, Lifts),
    Page("29C010A", 0x1F, 0xD5, Kb128, 10 * Ms, 150 * Us, 20 * Ms, UnloadedBytes::BecomeFF, Lifts),
    Page("29LV512", 0x1F, 0x3D, Kb64, 20 * Ms, 150 * Us, 20 * Ms, UnloadedBytes::Undefined,
         Permanent),
    Page("29LV/BV010A", 0x1F, 0x35, Kb128, 20 * Ms, 150 * Us, 20 * Ms, UnloadedBytes::Undefined,
         Permanent),
    Flash("49F512", 0x1F, 0x03, Kb64, 10 * Us, 10 * S),
    Flash("49F001", 0x1F, 0x05, Kb128, 50 * Us, 10 * S),
    Flash("49F001T", 0x1F, 0x04, Kb128, 50 * Us, 10 * S),
    Flash("49F010", 0x1F, 0x87, Kb128, 50 * Us, 10 * S),
    Flash("49(H)BV/LV010", 0x1F, 0x17, Kb128, 30 * Us, 10 * S),
    Flash("29LV010", 0x01, 0x6E, Kb128, 10 * Us, 1 * S),
    Flash("29LV001T", 0x01, 0xED, Kb128, 10 * Us, 1 * S),
    Flash("29LV001B", 0x01, 0x6D, Kb128, 10 * Us, 1 * S),
    Flash("29F001T", 0xC2, 0x18, Kb128, 7 * Us, 1 * S),
    Flash("29F001B", 0xC2, 0x19, Kb128, 7 * Us, 1 * S),
    Flash("M29W512B", 0x20, 0x27, Kb64, 10 * Us, 1 * S),
    Page("W29EE512", 0xDA, 0xC8, Kb64, 10 * Ms, 200 * Us, 50 * Ms, UnloadedBytes::BecomeFF, Lifts),
});

}  // namespace

// The name stays null, so check it before printing or comparing.
PartFacts UnknownPartFacts(std::uint8_t makerId, std::uint8_t deviceId) {
  PartFacts f = Flash(nullptr, makerId, deviceId, Kb64, 20 * Us, 1 * S);
  return f;
}

// The whole name must match, case and slash included: "29LE/VE512" finds its row, "29LE512" does
// not. Every row needs a non-null name, since the comparison reads it as a C string.
const PartFacts* FindPartFacts(std::string_view name) {
  for (const PartFacts& row : Table) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// Both codes must match, because makers reuse device codes: D5h is the 39VF010 under BFh but the
// 29C010A under 1Fh. If two rows shared a pair, only the first would be found.
const PartFacts* FindPartFacts(std::uint8_t makerId, std::uint8_t deviceId) {
  for (const PartFacts& row : Table) {
    if (row.makerId == makerId && row.deviceId == deviceId) return &row;
  }
  return nullptr;
}

PartFactsTable AllPartFacts() { return {Table.data(), Table.size()}; }

}  // namespace sim
