// Detection: the scan for supported chips in table-row order, the dialogue
// when several are present, and the opening of the chosen adapter.
#include "adapter/detection.h"

#include <cstdio>

#include "adapter/aperture.h"
#include "adapter/chip_table.h"
#include "adapter/pci_config.h"
#include "host/console_output.h"

namespace {

constexpr std::uint8_t KeyEscape = 27;
constexpr std::uint16_t CommandMemorySpace = 0x0002;
constexpr std::uint16_t ConfigVendorOffset = 0x00;
constexpr std::uint16_t ConfigDeviceOffset = 0x02;
constexpr std::uint16_t ConfigClassOffset = 0x0A;  // subclass 0Ah, class 0Bh
constexpr std::uint8_t DisplayClass = 0x03;
// Also the starting value for IDs about to be read. A PCI configuration read where no function
// answers gives all ones, so FFFFh means nothing is there.
constexpr std::uint16_t AbsentVendor = 0xFFFF;
// Taken from the "Overridden" row, which carries a vendor ID although it stands for no chip.
constexpr std::uint16_t NvVendorId = SupportedChipTable[OverriddenChipIndex].vendorId;

void PrintSupportedChips() {
  ConsoleWrite("Supported device not found. Supported devices are:\n");
  for (const ChipEntry& chip : SupportedChipTable) {
    if (chip.supported) {
      ConsolePrintf("%-16s (PCI DeviceID=%04xh)\n", chip.name, chip.deviceId);
    }
  }
}

// With chip detection overridden and no supported chip on the bus, the first
// NV display function is the one adapter whose BAR0 can hold NV registers.
bool FindNvDisplayFunction(PciLocation& location) {
  // Tries all 256 x 32 x 8 = 65,536 locations in ascending order, so the lowest matching bus,
  // device and function wins. A location that cannot be read is skipped and does not end the
  // search.
  for (unsigned bus = 0; bus < 256; ++bus) {
    for (unsigned device = 0; device < 32; ++device) {
      for (unsigned function = 0; function < 8; ++function) {
        const PciLocation candidate = MakePciLocation(bus, device, function);
        std::uint16_t vendor = AbsentVendor;
        if (!PciReadConfigWord(candidate, ConfigVendorOffset, vendor)) continue;
        if (vendor != NvVendorId) continue;
        std::uint16_t classWord = 0;
        if (!PciReadConfigWord(candidate, ConfigClassOffset, classWord)) continue;
        // The class is the high byte of the word: 0300h gives 03h and matches, while 0403h gives
        // 04h and is passed over. The subclass in the low byte does not matter.
        if ((classWord >> 8) == DisplayClass) {
          location = candidate;
          return true;
        }
      }
    }
  }
  return false;
}

// Counts entries up to the first with chipIndex 0. Row 0 is not a supported row, so the scan
// cannot store it and 0 can mark an unused entry; this relies on unfilled entries being zero. The
// capacity test comes first so that a full list is not read past its end.
int ListLength(const AdapterScan& scan) {
  int length = 0;
  while (length < FoundDeviceCapacity && scan.FoundDeviceList[length].chipIndex != 0) {
    ++length;
  }
  return length;
}

}  // namespace

// Fills the list in table-row order, not bus order, and returns the number of entries stored. The
// scan passed in must start with zero counts, as they also steer the search.
int ScanSupportedChips(AdapterScan& scan) {
  int found = 0;
  for (int row = 0; row < ChipTableRows; ++row) {
    const ChipEntry& chip = SupportedChipTable[row];
    if (!chip.supported) continue;
    PciLocation location = 0;
    // The row's count so far is the index of the next card to ask for: with two equal cards, index
    // 0 finds the first, 1 the second, and 2 fails and ends the loop.
    while (PciFindDevice(chip.vendorId, chip.deviceId, scan.foundCount[row], location)) {
      // The list holds 9 and the dialogue takes one digit: keep the first 9.
      if (found == FoundDeviceCapacity) {
        // Reached only when a tenth card turns up; exactly nine give no message.
        ConsoleWrite("More than 9 supported devices found; only the first 9 can be chosen.\n");
        return found;
      }
      ++scan.foundCount[row];
      scan.FoundDeviceList[found] = {static_cast<std::int16_t>(row), location};
      ++found;
    }
  }
  return found;
}

namespace {

// The list of the dialogue, with a line before it for each adapter a
// driver holds or the console is drawn on.
void PrintAdapterList(const AdapterScan& scan, int listed) {
  for (int i = 0; i < listed; ++i) ReportAdapterUse(scan.FoundDeviceList[i].location);
  ConsoleWrite("Found multiple supported devices...\n");
  for (int i = 0; i < listed; ++i) {
    const FoundDevice& entry = scan.FoundDeviceList[i];
    // The number shown is the list index, which is also the digit ChooseAdapter accepts.
    ConsolePrintf("<%u> %-16s Bus=%02xh ", static_cast<unsigned>(i),
                  SupportedChipTable[entry.chipIndex].name, PciBusOf(entry.location));
    ConsoleWrite(IsAgpDevice(entry.location) ? "AGP" : "PCI");
    ConsolePrintf(", Device=%02xh, Function=%02xh\n", PciDeviceOf(entry.location),
                  PciFunctionOf(entry.location));
  }
}

void PrintSelected(unsigned n, const FoundDevice& entry) {
  ConsolePrintf("\nSelected <%u> : %-16s Bus=%02xh, Device=%02xh, Function=%02xh\n", n,
                SupportedChipTable[entry.chipIndex].name, PciBusOf(entry.location),
                PciDeviceOf(entry.location), PciFunctionOf(entry.location));
}

// After the no-device list for a --pci that names no supported card: what
// is at that location.
void SayWhatIsAt(PciLocation at) {
  char named[16];
  std::snprintf(named, sizeof named, "%02x:%02x.%x", PciBusOf(at), PciDeviceOf(at),
                PciFunctionOf(at));
  std::uint16_t vendor = AbsentVendor;
  std::uint16_t device = AbsentVendor;
  // A failed read and a vendor of FFFFh both count as an empty location; the device ID is read
  // only once a vendor is known.
  if (!PciReadConfigWord(at, ConfigVendorOffset, vendor) || vendor == AbsentVendor ||
      !PciReadConfigWord(at, ConfigDeviceOffset, device)) {
    ConsoleErrorPrintf(
        "--pci=%s names no supported card: no PCI function is there; tx_prom-info --cards lists "
        "the display adapters and where they are.",
        named);
  } else if (const ChipEntry* chip = FindChip(vendor, device); chip == nullptr) {
    ConsoleErrorPrintf(
        "--pci=%s names no supported card: the function there is of vendor %04X, device %04X, "
        "no chip of tx_prom's; tx_prom-info --cards lists the display adapters.",
        named, vendor, device);
  } else if (!chip->supported) {
    ConsoleErrorPrintf(
        "--pci=%s names no supported card: its chip, the %s (%04X:%04X), is one tx_prom knows but "
        "does not work with.",
        named, chip->name, vendor, device);
  } else {
    // No list entry had this location, yet its chip is supported: the case of a card left out when
    // the scan stopped at its limit.
    ConsoleErrorPrintf(
        "--pci=%s names a %s beyond the first %d supported cards, among which tx_prom chooses.",
        named, chip->name, FoundDeviceCapacity);
  }
}

}  // namespace

// Asks until a listed number or ESC is typed. The chosen entry is written only on success, so
// after false the caller's value is unchanged.
bool ChooseAdapter(const AdapterScan& scan, int foundTotal, FoundDevice& chosen) {
  const int listed = ListLength(scan);
  PrintAdapterList(scan, listed);
  for (;;) {
    ConsoleWrite("Select a number, or ESC to quit ");
    // The prompt has no newline, so it is flushed before the wait for a key.
    ConsoleFlush();
    while (!KeyAvailable()) {
    }
    std::uint8_t key = ReadKey();
    if (key == 0) key = ReadKey();  // an extended key: judge its second code

    if (key == KeyEscape) {
      ConsoleWrite(" Quitting\n");
      return false;
    }
    if (key >= '0' && key <= '9') {
      const unsigned n = key - '0';
      // Both the caller's total and the entries really filled limit the choice. With two cards, 0
      // and 1 are taken and 2 is refused.
      if (n < static_cast<unsigned>(foundTotal) && n < static_cast<unsigned>(listed)) {
        PrintSelected(n, scan.FoundDeviceList[n]);
        chosen = scan.FoundDeviceList[n];
        return true;
      }
      ConsolePrintf(" {%u} is not valid\n", n);
      continue;
    }
    // Control codes show as a full stop and other codes lose their top bit, so E1h is shown as
    // "a".
    const char shown = key < 32 ? '.' : static_cast<char>(key & 0x7F);
    ConsolePrintf(" <%c> is not valid\n", shown);
  }
}

// Takes the listed card at the named location without asking. Otherwise it prints the supported
// chips, then what is at that location, and leaves the chosen entry alone.
bool ChooseNamedAdapter(const AdapterScan& scan, PciLocation named, FoundDevice& chosen) {
  const int listed = ListLength(scan);
  for (int n = 0; n < listed; ++n) {
    if (scan.FoundDeviceList[n].location != named) continue;
    // With several cards the user sees the same list and selection line as in the dialogue; a
    // single card is taken silently.
    if (listed > 1) {
      PrintAdapterList(scan, listed);
      PrintSelected(static_cast<unsigned>(n), scan.FoundDeviceList[n]);
    }
    chosen = scan.FoundDeviceList[n];
    return true;
  }
  PrintSupportedChips();
  SayWhatIsAt(named);
  return false;
}

namespace {

void PrintMappingFailure(std::int16_t chipIndex) {
  const ChipEntry& chip = SupportedChipTable[chipIndex];
  ConsolePrintf("ERROR: Cannot map %s, PCI DeviceID=0x%02x.\n", chip.name, chip.deviceId);
}

}  // namespace

// The order matters: claim the card, switch on its memory decoding, map BAR0, and only then touch
// registers. The subsystem ID is set only when all steps succeed.
bool OpenAdapter(Aperture& aperture, PciLocation location, std::int16_t chipIndex, bool changesPart,
                 std::uint16_t& subsystemId) {
  switch (ClaimAdapter(location, changesPart)) {
    case AdapterClaim::Claimed:
      break;
    case AdapterClaim::Refused:
      return false;
    case AdapterClaim::NoRegisters:
      PrintMappingFailure(chipIndex);
      return false;
  }
  std::uint32_t subsystem = 0;
  if (!ReadConfigDword(location, ConfigSubsystem, subsystem)) return false;

  // The command register is the low half of this dword and the status the high half. Status bits
  // are cleared by writing ones, so only the command word goes back: 02900005h yields 0007h.
  std::uint32_t commandStatus = 0;
  if (!ReadConfigDword(location, ConfigCommandStatus, commandStatus)) return false;
  // Written even when memory decoding is already on; the status half is not.
  PciWriteConfigWord(location, ConfigCommandOffset,
                     static_cast<std::uint16_t>((commandStatus & 0xFFFF) | CommandMemorySpace));

  std::uint32_t bar0 = 0;
  if (!ReadConfigDword(location, ConfigBar0, bar0)) return false;
  aperture.RegisterAperture = MapPhysicalRegion(bar0, RegisterApertureSize);
  // Zero means the mapping failed, the same value the aperture holds before it is opened.
  if (aperture.RegisterAperture == 0) {
    PrintMappingFailure(chipIndex);
    return false;
  }

  // The first register access, possible only with decoding on and the region mapped. If the PFB
  // bit is clear it is added and the others are kept: 00000110h becomes 00100110h. The line
  // printed afterwards shows a fresh read, not the value written.
  const std::uint32_t pmc = aperture.ReadRegister(NV_PMC_ENABLE);
  if ((pmc & NV_PMC_ENABLE_PFB) == 0) {
    ConsoleWrite(" *** Enabling the NV_PMC_ENABLE_PFB ***.\n");
    aperture.WriteRegister(NV_PMC_ENABLE, pmc | NV_PMC_ENABLE_PFB);
    ConsolePrintf("%08x NV_PMC_ENABLE -> %08x\n", NV_PMC_ENABLE,
                  aperture.ReadRegister(NV_PMC_ENABLE));
  }

  // The subsystem ID is the high half, above the subsystem vendor: 002110DEh gives 0021h.
  subsystemId = static_cast<std::uint16_t>(subsystem >> 16);
  return true;
}

// Scans, settles on one card, then opens it; info is filled in only after the opening succeeded.
bool DetectAdapter(bool chipDetectOverride, bool changesPart, Aperture& aperture, AdapterInfo& info,
                   std::optional<PciLocation> named) {
  AdapterScan scan;
  const int found = ScanSupportedChips(scan);
  FoundDevice chosen{};
  // The override counts only when the scan found nothing; with a supported card present the normal
  // choice applies.
  if (found == 0 && chipDetectOverride) {
    ConsoleWrite("NV chip detect overridden.\n");
    chosen.chipIndex = OverriddenChipIndex;
    // --pci says which function to open; else the first NV display one.
    if (named) {
      chosen.location = *named;
    } else if (!FindNvDisplayFunction(chosen.location)) {
      ConsoleWrite("Error: No NV display adapter found to override.\n");
      return false;
    }
  } else if (named) {
    // Comes before the test for no cards, so a named location with an empty list still gets its
    // own explanation.
    if (!ChooseNamedAdapter(scan, *named, chosen)) return false;
  } else if (found == 0) {
    PrintSupportedChips();
    ExplainNoDeviceFound();
    return false;
  } else if (found == 1) {
    chosen = scan.FoundDeviceList[0];
  } else if (!ChooseAdapter(scan, found, chosen)) {
    return false;
  }

  std::uint16_t subsystemId = 0;
  if (!OpenAdapter(aperture, chosen.location, chosen.chipIndex, changesPart, subsystemId))
    return false;
  info.chipIndex = chosen.chipIndex;
  info.location = chosen.location;
  info.subsystemId = subsystemId;
  return true;
}

void PrintChipInfo(std::int16_t chipIndex) {
  // Valid indexes are 0 to 33 for the 34 rows. Index 0 passes, so an overridden card prints as
  // "Overridden" with device ID 0000h.
  if (chipIndex < 0 || chipIndex >= ChipTableRows) {
    ConsoleWrite("INTERNAL ERROR: bad index while displaying PCI device info.\n");
    return;
  }
  const ChipEntry& chip = SupportedChipTable[chipIndex];
  ConsolePrintf("Chip name=%s, ", chip.name);
  ConsolePrintf("VendorID=%04Xh, ", chip.vendorId);
  ConsolePrintf("DeviceID=%04Xh\n", chip.deviceId);
}
