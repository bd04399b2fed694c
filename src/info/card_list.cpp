#include "info/card_list.h"

#include <cstdio>

#include "adapter/chip_table.h"
#include "platform/linux/pci_sysfs.h"

namespace {

std::string Hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  return text;
}

std::string LocationText(PciLocation location) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x:%02x.%x", static_cast<unsigned>(location >> 8),
                static_cast<unsigned>((location >> 3) & 0x1F),
                static_cast<unsigned>(location & 0x7));
  return text;
}

// UnknownNeedsRoot leaves the switch for the last return, which also serves a value that is no
// enumerator.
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

std::string CardListText(const std::vector<DisplayFunction>& cards, const std::string& lockdown) {
  std::string text;
  if (!lockdown.empty() && lockdown != "none") {
    text += "Kernel lockdown is in force (" + lockdown +
            "): tx_prom can reach no card until Secure Boot is off (see tx_prom(1)).\n";
  }
  if (cards.empty()) {
    return text +
           "No display adapter (PCI class 03h) is in the PCI tree under /sys/bus/pci/devices.\n";
  }
  for (const DisplayFunction& card : cards) {
    const ChipEntry* chip = FindChip(card.vendorId, card.deviceId);
    const bool supported = chip != nullptr && chip->supported;
    const std::string name = chip == nullptr ? "a chip tx_prom does not know"
                             : supported     ? std::string(chip->name) + ", supported by tx_prom"
                                         : std::string(chip->name) + ", not supported by tx_prom";
    char line[512];
    std::snprintf(
        line, sizeof line, "%s  %04X:%04X  subsystem %04X:%04X  %s  bus: %s  driver: %s%s\n",
        LocationText(card.location).c_str(), static_cast<unsigned>(card.vendorId),
        static_cast<unsigned>(card.deviceId), static_cast<unsigned>(card.subsystemVendorId),
        static_cast<unsigned>(card.subsystemId), name.c_str(), BusText(card.bus),
        card.driver.empty() ? "none" : card.driver.c_str(),
        card.drawsConsole ? "  draws the console" : "");
    text += line;
    if (!supported) continue;
    if (DriverHoldsCard(card.driver) && card.drawsConsole) {
      // Unbinding the driver of the console's card blanks the screen.
      text += "  tx_prom flashes it only with " + card.driver + " off it: start the PC once with " +
              card.kernelWord +
              " on the kernel command line, or unbind it from another PC over ssh or from a "
              "serial console (see tx_prom(1))\n";
    } else if (DriverHoldsCard(card.driver)) {
      text += "  tx_prom flashes it only with " + card.driver +
              " unbound (tx_prom says how; see tx_prom(1))\n";
    }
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

nlohmann::ordered_json CardListJson(const std::vector<DisplayFunction>& cards,
                                    const std::string& lockdown) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const DisplayFunction& card : cards) {
    const ChipEntry* chip = FindChip(card.vendorId, card.deviceId);
    nlohmann::ordered_json entry;
    entry["location"] = LocationText(card.location);
    entry["vendor_id"] = Hex4(card.vendorId);
    entry["device_id"] = Hex4(card.deviceId);
    entry["subsystem_vendor_id"] = Hex4(card.subsystemVendorId);
    entry["subsystem_id"] = Hex4(card.subsystemId);
    entry["chip"] = chip != nullptr ? nlohmann::ordered_json(chip->name) : nullptr;
    entry["supported"] = chip != nullptr && chip->supported;
    entry["bus"] =
        card.bus == BusKind::UnknownNeedsRoot ? nullptr : nlohmann::ordered_json(BusText(card.bus));
    entry["driver"] = card.driver.empty() ? nullptr : nlohmann::ordered_json(card.driver);
    entry["draws_console"] = card.drawsConsole;
    entry["kernel_word"] =
        card.kernelWord.empty() ? nullptr : nlohmann::ordered_json(card.kernelWord);
    list.push_back(entry);
  }
  nlohmann::ordered_json result;
  result["lockdown"] = lockdown.empty() ? nullptr : nlohmann::ordered_json(lockdown);
  result["cards"] = list;
  return result;
}
