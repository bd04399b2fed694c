/*
 * Parses the text of --card into a CardSpec and ties it to a row of the chip table. The device ID
 * up to the first comma is read first, then the key=value items from left to right, and last the
 * chip is looked up by that ID. Fields are written as the items are read, so after a refusal the
 * CardSpec can hold part of the text's values.
 */
#include "info/card_spec.h"

#include <charconv>
#include <cstdio>

#include "adapter/chip_table.h"
#include "eeprom/part_table.h"

namespace {

// Hexadecimal, with or without 0x, as for the simulated PC's options.
bool ParseHex16(std::string_view text, std::uint16_t& value) {
  // A bare "0x" keeps its prefix, as its size is 2, and then fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  }
  if (text.empty() || text.size() > 4) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // Parsing must reach the end of the text: "01G0" stops at the G and is refused, though value has
  // been written by then.
  return error == std::errc{} && end == text.data() + text.size();
}

bool Fail(std::string& error, std::string reason) {
  error = std::move(reason);
  return false;
}

// A supported row of the part table by its name or its MM:DD codes.
const EepromPart* FindPart(std::string_view text) {
  std::uint16_t maker = 0;
  std::uint16_t device = 0;
  const std::size_t colon = text.find(':');
  const bool codes = colon != std::string_view::npos && ParseHex16(text.substr(0, colon), maker) &&
                     ParseHex16(text.substr(colon + 1), device);
  // Text without a colon, or with a side that is not hex, is tried as a name. "DA:C8" is compared
  // as maker 00DAh and device 00C8h.
  if (!codes) return FindPartNamed(text);
  for (const EepromPart& part : EepromPartTable) {
    if (part.kind == PartSupported && part.makerId == maker && part.deviceId == device)
      return &part;
  }
  return nullptr;
}

}  // namespace

bool ParseCardSpec(std::string_view text, CardSpec& card, std::string& error) {
  const std::size_t comma = text.find(',');
  const std::string_view device = text.substr(0, comma);
  if (!ParseHex16(device, card.deviceId)) {
    return Fail(error, "--card wants a PCI device ID in hex (e.g. 0110), not '" +
                           std::string(device) + "'");
  }
  // Without the test for npos, adding 1 would wrap to 0 and the device ID would be read again as
  // an item.
  std::string_view rest = comma == std::string_view::npos ? "" : text.substr(comma + 1);
  while (!rest.empty()) {
    const std::size_t next = rest.find(',');
    const std::string_view item = rest.substr(0, next);
    rest = next == std::string_view::npos ? "" : rest.substr(next + 1);
    const std::size_t equals = item.find('=');
    const std::string_view key = item.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1);
    if (key == "eeprom") {
      const EepromPart* part = FindPart(value);
      if (part == nullptr) {
        return Fail(error,
                    "--card: eeprom= wants a part of the part table, by name (W29EE512) "
                    "or MM:DD codes (DA:C8), not '" +
                        std::string(value) + "'");
      }
      // A repeated key overwrites the earlier value, so the last one counts.
      card.partCapacity = part->capacity;
      card.partName = part->partName;
      continue;
    }
    std::uint16_t* field = key == "subsys"      ? &card.subsystemId
                           : key == "subvendor" ? &card.subsystemVendorId
                                                : nullptr;
    if (field == nullptr) {
      return Fail(error,
                  "--card knows subsys=, subvendor= and eeprom=, not '" + std::string(item) + "'");
    }
    if (!ParseHex16(value, *field)) {
      return Fail(error, "--card: " + std::string(key) + "= wants 4 hex digits, not '" +
                             std::string(value) + "'");
    }
    // subvendor= alone does not set this, so the subsystem ID stays unjudged.
    if (field == &card.subsystemId) card.subsystemGiven = true;
  }
  for (int row = 0; row < ChipTableRows; ++row) {
    const ChipEntry& chip = SupportedChipTable[static_cast<std::size_t>(row)];
    // A device ID identifies a chip only within its vendor, so the vendor is compared too, taken
    // from the row at OverriddenChipIndex.
    if (chip.supported && chip.vendorId == SupportedChipTable[OverriddenChipIndex].vendorId &&
        chip.deviceId == card.deviceId) {
      card.chipRow = row;
      return true;
    }
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(card.deviceId));
  return Fail(error, "--card: device " + std::string(hex) +
                         " is no chip that tx_prom supports, so tx_prom would not open that card");
}
