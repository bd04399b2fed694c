#include "info/card_list.h"

#include <cstdio>

#include "adapter/chip_table.h"

namespace {

const char* BusText(BusKind bus) {
  switch (bus) {
    case BusKind::Agp:
      return "AGP";
    case BusKind::Pci:
      return "PCI";
    case BusKind::UnknownNeedsRoot:
      break;
  }
  return "unknown, needs root";
}

}  // namespace

std::string CardListText(const std::vector<DisplayFunction>& cards) {
  if (cards.empty()) {
    return "No display adapter (PCI class 03h) is in the PCI tree under /sys/bus/pci/devices.\n";
  }
  std::string text;
  for (const DisplayFunction& card : cards) {
    const ChipEntry* chip = FindChip(card.vendorId, card.deviceId);
    const bool supported = chip != nullptr && chip->supported;
    const std::string name = chip == nullptr ? "a chip tx_prom does not know"
                             : supported     ? std::string(chip->name) + ", supported by tx_prom"
                                         : std::string(chip->name) + ", not supported by tx_prom";
    char line[512];
    std::snprintf(line, sizeof line,
                  "%02x:%02x.%x  %04X:%04X  subsystem %04X:%04X  %s  bus: %s  driver: %s\n",
                  static_cast<unsigned>(card.location >> 8),
                  static_cast<unsigned>((card.location >> 3) & 0x1F),
                  static_cast<unsigned>(card.location & 0x7), static_cast<unsigned>(card.vendorId),
                  static_cast<unsigned>(card.deviceId),
                  static_cast<unsigned>(card.subsystemVendorId),
                  static_cast<unsigned>(card.subsystemId), name.c_str(), BusText(card.bus),
                  card.driver.empty() ? "none" : card.driver.c_str());
    text += line;
    if (!supported) continue;
    std::snprintf(line, sizeof line,
                  "  rehearse it: tx_prom-sim --adapter=%04X,subsys=%04X,subvendor=%04X%s "
                  "--eeprom=PART (sudo tx_prom -c tells the part)\n",
                  static_cast<unsigned>(card.deviceId), static_cast<unsigned>(card.subsystemId),
                  static_cast<unsigned>(card.subsystemVendorId),
                  card.bus == BusKind::Pci ? ",pci" : "");
    text += line;
  }
  return text;
}
