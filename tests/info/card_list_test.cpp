// --cards as text: each display adapter, what tx_prom calls it, and the
// bench options that rehearse it.
#include "info/card_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds one adapter with the values the tests do not vary, so a case states only its IDs, bus,
// driver and console flag. An empty driver stands for no driver bound, which the text shows as
// "none" and the JSON as null.
DisplayFunction Card(std::uint16_t vendorId, std::uint16_t deviceId, BusKind bus,
                     const char* driver, bool drawsConsole = false) {
  DisplayFunction card;
  // The high byte is the bus, the next five bits the device, the low three the function, so 0x0100
  // is listed as 01:00.0.
  card.location = 0x0100;
  card.vendorId = vendorId;
  card.deviceId = deviceId;
  card.subsystemVendorId = 0x107D;
  card.subsystemId = 0x2801;
  card.bus = bus;
  card.driver = driver;
  card.drawsConsole = drawsConsole;
  // The advice for a card that draws the console quotes this word as the one to put on the kernel
  // command line.
  card.kernelWord = "nomodeset";
  return card;
}

TEST(CardList, SaysSoWhenThereIsNone) {
  EXPECT_EQ(CardListText({}, ""),
            "No display adapter (PCI class 03h) is in the PCI tree under /sys/bus/pci/devices.\n");
}

TEST(CardList, NamesEachCardAndRehearsesTheSupportedOnes) {
  // The lockdown state "none" adds no line, just as an empty one does not. The three cards differ
  // so that each optional part shows once: the unbinding advice needs a bound nouveau, ",pci"
  // needs a PCI bus, and the unknown chip gets no rehearsal line.
  const std::string text = CardListText(
      {Card(0x10DE, 0x0150, BusKind::Agp, "nouveau"), Card(0x10DE, 0x0110, BusKind::Pci, ""),
       Card(0x1234, 0x1111, BusKind::UnknownNeedsRoot, "bochs")},
      "none");
  EXPECT_EQ(
      text,
      "01:00.0  10DE:0150  subsystem 107D:2801  GeForce2 GTS, supported by tx_prom  bus: AGP  "
      "driver: nouveau\n"
      "  tx_prom flashes it only with nouveau unbound (tx_prom says how; see tx_prom(1))\n"
      "  rehearse it: tx_prom-sim --adapter=0150,subsys=2801,subvendor=107D --eeprom=PART "
      "(sudo tx_prom -c tells the part)\n"
      "01:00.0  10DE:0110  subsystem 107D:2801  GeForce2 MX, supported by tx_prom  bus: PCI  "
      "driver: none\n"
      "  rehearse it: tx_prom-sim --adapter=0110,subsys=2801,subvendor=107D,pci --eeprom=PART "
      "(sudo tx_prom -c tells the part)\n"
      "01:00.0  1234:1111  subsystem 107D:2801  a chip tx_prom does not know  bus: unknown, "
      "needs root  driver: bochs\n");
}

// What keeps tx_prom from a card: the driver of the console's card (no
// unbind command for it: the screen would go blank), pci-stub
// (which keeps drivers off on purpose), a lockdown.
TEST(CardList, SaysWhatKeepsTxPromFromACard) {
  // The lockdown line comes once, ahead of the cards. Both cards have the same IDs, so the
  // differences below come from the driver and the console flag alone.
  EXPECT_EQ(
      CardListText({Card(0x10DE, 0x0110, BusKind::Agp, "nouveau", true),
                    Card(0x10DE, 0x0110, BusKind::Agp, "pci-stub")},
                   "integrity"),
      "Kernel lockdown is in force (integrity): tx_prom can reach no card until Secure Boot is "
      "off (see tx_prom(1)).\n"
      "01:00.0  10DE:0110  subsystem 107D:2801  GeForce2 MX, supported by tx_prom  bus: AGP  "
      "driver: nouveau  draws the console\n"
      "  tx_prom flashes it only with nouveau off it: start the PC once with nomodeset on the "
      "kernel command line, or unbind it from another PC over ssh or from a serial console (see "
      "tx_prom(1))\n"
      "  rehearse it: tx_prom-sim --adapter=0110,subsys=2801,subvendor=107D --eeprom=PART "
      "(sudo tx_prom -c tells the part)\n"
      "01:00.0  10DE:0110  subsystem 107D:2801  GeForce2 MX, supported by tx_prom  bus: AGP  "
      "driver: pci-stub\n"
      "  rehearse it: tx_prom-sim --adapter=0110,subsys=2801,subvendor=107D --eeprom=PART "
      "(sudo tx_prom -c tells the part)\n");
}

// --cards --json: the same facts for a program, every key present, null
// where the PC does not tell.
TEST(CardList, AsJsonHasEveryKeyOfEachCard) {
  DisplayFunction unknown = Card(0x1234, 0x1111, BusKind::UnknownNeedsRoot, "");
  // 0x2B19 is bus 2Bh, and 0x19 is 00011 001 in binary: device 3, function 1, hence "2b:03.1".
  unknown.location = 0x2B19;
  unknown.kernelWord.clear();
  const nlohmann::ordered_json json =
      CardListJson({Card(0x10DE, 0x0110, BusKind::Agp, "nouveau", true), unknown}, "");
  // The comparison is of the dumped string, and ordered_json keeps insertion order, so the order
  // of the keys is checked too.
  EXPECT_EQ(json.dump(),
            R"({"lockdown":null,"cards":[)"
            R"({"location":"01:00.0","vendor_id":"10DE","device_id":"0110",)"
            R"("subsystem_vendor_id":"107D","subsystem_id":"2801","chip":"GeForce2 MX",)"
            R"("supported":true,"bus":"AGP","driver":"nouveau","draws_console":true,)"
            R"("kernel_word":"nomodeset"},)"
            R"({"location":"2b:03.1","vendor_id":"1234","device_id":"1111",)"
            R"("subsystem_vendor_id":"107D","subsystem_id":"2801","chip":null,)"
            R"("supported":false,"bus":null,"driver":null,"draws_console":false,)"
            R"("kernel_word":null}]})");
  // Without cards the list is an empty array, not null.
  EXPECT_EQ(CardListJson({}, "integrity").dump(), R"({"lockdown":"integrity","cards":[]})");
}

}  // namespace
