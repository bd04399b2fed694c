#include "virtual_card/card_config.h"

namespace vcard {
namespace {

bool HasAgp(const sim::Adapter& card) {
  return card.config[sim::PowerManagementCap + 1] == sim::AgpCap &&
         card.config[sim::AgpCap] == sim::CapIdAgp;
}

// The bits of one byte of the space that a write changes.
std::uint8_t WritableBitsOf(const sim::Adapter& card, std::uint32_t offset) {
  for (const WritableRegister& row : WritableRegisters) {
    if (offset < row.offset || offset >= std::uint32_t{row.offset} + row.width) continue;
    if (row.offset == sim::AgpCommand && !HasAgp(card)) return 0;
    return static_cast<std::uint8_t>(row.mask >> (8 * (offset - row.offset)));
  }
  return 0;
}

void Clear(sim::Adapter& card, std::uint8_t offset, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length; ++i) card.config[offset + i] = 0;
}

}  // namespace

void ResetConfig(sim::Adapter& card) {
  Clear(card, sim::ConfigCommand, 2);
  Clear(card, sim::ConfigCacheLine, 2);
  Clear(card, sim::ConfigBar0, 4);
  Clear(card, sim::ConfigInterruptLine, 1);
  Clear(card, sim::PowerManagementControl, 2);
  if (HasAgp(card)) Clear(card, sim::AgpCommand, 4);
  // A reset of the bus resets the chip too; the part keeps what it holds.
  card.pmcEnable = sim::DefaultPmcEnable;
  card.promPinsControl = 1;
}

std::uint32_t ReadConfig(const sim::Adapter& card, std::uint32_t offset, std::uint32_t length) {
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint32_t at = offset + i;
    const std::uint32_t byte = at < ConfigSpaceSize ? card.config[at] : 0xFF;
    value |= byte << (8 * i);
  }
  return value;
}

void WriteConfig(sim::Adapter& card, std::uint32_t offset, std::uint32_t value,
                 std::uint32_t length) {
  for (std::uint32_t i = 0; i < length && offset + i < ConfigSpaceSize; ++i) {
    const std::uint32_t at = offset + i;
    const std::uint8_t writable = WritableBitsOf(card, at);
    const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
    card.config[at] = static_cast<std::uint8_t>((card.config[at] & ~writable) | (byte & writable));
  }
}

std::uint32_t Bar0Base(const sim::Adapter& card) {
  return ReadConfig(card, sim::ConfigBar0, 4) & ~(Bar0Size - 1);
}

}  // namespace vcard
