#include "virtual_card/card_options.h"

#include <string_view>

#include "adapter/chip_table.h"
#include "platform/sim/bench_options.h"
#include "platform/sim/bench_text.h"

namespace vcard {
namespace {

bool Fail(std::string& error, std::string reason) {
  error = std::move(reason);
  return false;
}

// The bench's keys that place a card or give it files of its own mean
// nothing here: the guest's firmware places the card, and --part-file is
// its part.
bool NoBenchOnlyKey(std::string_view text, std::string& error) {
  constexpr std::string_view BenchOnly[] = {"bus", "device", "function", "rom", "save"};
  std::size_t at = text.find(',');
  while (at != std::string_view::npos) {
    const std::size_t next = text.find(',', at + 1);
    const std::string_view item =
        text.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
    const std::string_view key = item.substr(0, item.find('='));
    for (std::string_view bench : BenchOnly) {
      if (key == bench) {
        return Fail(error, "--adapter key " + std::string(key) +
                               " is the bench's: the guest's firmware places the card, and "
                               "--part-file holds its part");
      }
    }
    at = next;
  }
  return true;
}

bool ParseCard(std::string_view text, sim::AdapterSpec& card, std::string& error) {
  if (!NoBenchOnlyKey(text, error)) return false;
  BenchAdapter adapter;
  if (!ParseAdapterOption(text, 0, adapter, error)) return false;
  const ChipEntry* chip = FindChip(sim::NvVendorId, adapter.fields.deviceId);
  if (chip == nullptr || !chip->supported) {
    return Fail(error, "--adapter device " + std::string(text.substr(0, text.find(','))) +
                           " is no chip of tx_prom's chip table that it supports");
  }
  const std::uint32_t boot0 = card.pmcBoot0;
  card = adapter.fields;
  card.pmcBoot0 = boot0;
  return true;
}

}  // namespace

bool ParseVirtualCardOptions(const std::vector<std::string>& arguments, VirtualCardOptions& options,
                             std::string& error) {
  VirtualCardOptions parsed;
  bool cardGiven = false;
  for (const std::string& argument : arguments) {
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
    std::uint32_t number = 0;
    if (name == "--help" && equals == std::string::npos) {
      parsed.help = true;
    } else if (equals == std::string::npos || value.empty()) {
      return Fail(error, "'" + argument + "' is no option of tx_prom-vcard (--help lists them)");
    } else if (name == "--fd") {
      if (!sim::ParseDecimalNumber(value, 0x7FFFFFFF, number)) {
        return Fail(error, "--fd wants the number of an open socket, not '" + value + "'");
      }
      parsed.socket = static_cast<int>(number);
    } else if (name == "--adapter") {
      if (cardGiven) return Fail(error, "--adapter given twice: one card a process");
      cardGiven = true;
      if (!ParseCard(value, parsed.card, error)) return false;
    } else if (name == "--boot0") {
      if (!sim::ParseHexNumber(value, 0xFFFFFFFF, number)) {
        return Fail(error, "--boot0 wants HHHHHHHH (hex), not '" + value + "'");
      }
      parsed.card.pmcBoot0 = number;
    } else if (name == "--part-file") {
      parsed.partFile = value;
    } else if (name == "--log") {
      parsed.logFile = value;
    } else if (name == "--control") {
      parsed.controlSocket = value;
    } else {
      return Fail(error, "'" + argument + "' is no option of tx_prom-vcard (--help lists them)");
    }
  }
  if (!parsed.help && parsed.socket < 0) return Fail(error, "--fd=N is missing");
  if (!parsed.help && parsed.partFile.empty()) return Fail(error, "--part-file=FILE is missing");
  options = std::move(parsed);
  return true;
}

const char* const VirtualCardHelp =
    "Usage: tx_prom-vcard --fd=N --part-file=FILE [OPTION ...]\n"
    "\n"
    "Serves one NV display adapter of the simulated PC to QEMU's multi-process\n"
    "PCI proxy (-device x-pci-proxy-dev,fd=M), whose socket pair has its other\n"
    "end here as descriptor N, so that a real kernel in the emulator meets the\n"
    "card. For developers and testers: x86-64 and QEMU 7.2 only.\n"
    "\n"
    "  --fd=N             this end of the socket pair (inherited)\n"
    "  --part-file=FILE   the whole part: read at the start (a shorter file is\n"
    "                     padded with FFh), written through as the part changes\n"
    "  --adapter=DEV[,KEY=VALUE...]\n"
    "                     the card as tx_prom-sim's --adapter describes one\n"
    "                     (subsys=, subvendor=, pci, pmc=, eeprom=); DEV from the\n"
    "                     chip table. Default: 0110, a 39SF010 (BF:B5)\n"
    "  --boot0=HHHHHHHH   what NV_PMC_BOOT_0 reads (default 0: no driver knows\n"
    "                     the chip)\n"
    "  --log=FILE         every configuration and BAR access and every command\n"
    "                     the part decoded, with the time since the start\n"
    "  --control=SOCKET   listen there for: boot0 HHHHHHHH, mark TEXT\n"
    "  --help             this text\n";

}  // namespace vcard
