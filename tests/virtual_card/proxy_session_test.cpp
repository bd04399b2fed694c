// The virtual card against a scripted proxy over a socket pair: the start
// as QEMU 7.2 sends it, a start that differs, the configuration space, BAR
// accesses and their replies, messages in pieces, broken ones, and a reset.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sim/image_builder.h"
#include "session_fixture.h"

namespace vcard_test {
namespace {

using vcard::ProxyCommand;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

const std::string MadeFor = "the proxy of QEMU 7.2 (Debian's 1:7.2+dfsg-7+deb12u18) sends ";

TEST_F(CardSession, AnswersTheStartAsTheReleaseSendsIt) {
  sim::AdapterSpec card;
  card.deviceId = 0x0150;
  card.subsystemId = 0x1234;
  Serve(card);
  const std::vector<std::uint64_t> reads = proxy.Start();
  // The IDs, the class, the subsystem; BAR0 sizes to 16 MiB of memory and
  // 14h to 28h to nothing (28h too, or the proxy makes a seventh region).
  const std::vector<std::uint64_t> wanted{0x10DE, 0x0150, 0x0300, 0x1234, 0xFF000000, 0,
                                          0,      0,      0,      0,      0};
  EXPECT_EQ(reads, wanted);
  // Later, as during a boot: the memory map again, a reset.
  proxy.SyncSysmem(3);
  EXPECT_EQ(proxy.DeviceReset(), 0u);
  EXPECT_EQ(proxy.ConfigRead(0x00, 4), 0x015010DEu);
  EXPECT_EQ(Finish(), vcard::Served::Ended) << failure;
  EXPECT_TRUE(vcard::StartComplete(session));
}

// Anything else first: the card ends with one line that names the release.
struct DifferingStart {
  const char* name;
  void (*send)(ScriptedProxy& proxy);
  const char* said;
};

void ConfigReadFirst(ScriptedProxy& proxy) { proxy.ConfigRead(0x00, 2); }
void AnotherFirstRead(ScriptedProxy& proxy) {
  proxy.SetIrqFd();
  proxy.ConfigRead(0x04, 2);
}
void SizingWithoutAllOnes(ScriptedProxy& proxy) {
  proxy.SetIrqFd();
  for (std::uint32_t address : {0x00u, 0x02u, 0x0Au, 0x2Eu}) proxy.ConfigRead(address, 2);
  proxy.ConfigRead(0x10, 4);
  const vcard::ConfigAccessMessage access{0x10, 0x12345678, 4};
  proxy.Send(ProxyCommand::ConfigWrite, &access, sizeof access);
  proxy.Reply();
}
void BarReadFirst(ScriptedProxy& proxy) { proxy.BarRead(0xE0000000, 4); }
void InterruptWithOneDescriptor(ScriptedProxy& proxy) {
  proxy.Send(ProxyCommand::SetIrqFd, nullptr, 0, 1);
  proxy.ConfigRead(0, 2);
}

const DifferingStart DifferingStarts[] = {
    {"AConfigurationReadFirst", ConfigReadFirst,
     "at its start the proxy sent PCI_CFGREAD 00h (2 bytes) (message 1) where "},
    {"AnotherFirstRead", AnotherFirstRead,
     "sent PCI_CFGREAD 04h (2 bytes) (message 2) where the proxy of QEMU 7.2 (Debian's "
     "1:7.2+dfsg-7+deb12u18) sends PCI_CFGREAD 00h (2 bytes); this card speaks that release's "
     "protocol only"},
    {"ASizingWriteOfOtherBits", SizingWithoutAllOnes, "sends PCI_CFGWRITE 10h (4 bytes)"},
    {"ABarReadFirst", BarReadFirst, "sent BAR_READ (message 1) where "},
    {"AnInterruptWithOneDescriptor", InterruptWithOneDescriptor,
     "the proxy's SET_IRQFD came with 1 descriptors where QEMU 7.2"},
};

class StartThatDiffers : public CardSession,
                         public ::testing::WithParamInterface<DifferingStart> {};

TEST_P(StartThatDiffers, EndsTheCardWithALineThatNamesTheRelease) {
  Serve();
  GetParam().send(proxy);
  EXPECT_EQ(Finish(), vcard::Served::Failed);
  EXPECT_TRUE(Contains(failure, GetParam().said)) << failure;
  EXPECT_TRUE(Contains(failure, "QEMU 7.2 (Debian's 1:7.2+dfsg-7+deb12u18)")) << failure;
}

INSTANTIATE_TEST_SUITE_P(Starts, StartThatDiffers, ::testing::ValuesIn(DifferingStarts),
                         [](const auto& test) { return std::string(test.param.name); });

// Only the writable bits of each register take a write.
struct RegisterCase {
  const char* name;
  std::uint32_t address;
  std::int32_t length;
  std::uint32_t written;
  std::uint64_t reads;
};

const RegisterCase RegisterCases[] = {
    {"VendorAndDevice", 0x00, 4, 0x00000000, 0x011010DE},
    {"CommandWithTheIntxDisableBit", 0x04, 2, 0xFFFF, 0x0547},
    {"StatusShowsTheCapabilityList", 0x06, 2, 0xFFFF, 0x0010},
    {"RevisionAndClass", 0x08, 4, 0x00000000, 0x030000A1},
    {"CacheLineSize", 0x0C, 1, 0xFF, 0xFF},
    {"Bar0Of16MiBOfMemory", 0x10, 4, 0x12345678, 0x12000000},
    {"NoBar1", 0x14, 4, 0xFFFFFFFF, 0},
    {"NoCardbusPointerAt28h", 0x28, 4, 0xFFFFFFFF, 0},
    {"Subsystem", 0x2C, 4, 0, 0x000010DE},
    {"NoExpansionRomBar", 0x30, 4, 0xFFFFFFFF, 0},
    {"CapabilitiesAt60h", 0x34, 1, 0, 0x60},
    {"InterruptLine", 0x3C, 1, 0x0B, 0x0B},
    {"InterruptPinA", 0x3D, 1, 0x00, 0x01},
    {"AgpAfterPowerManagement", 0x60, 2, 0, 0x4401},
    {"AgpCommand", 0x4C, 4, 0xFFFFFFFF, 0xFF000307},
    {"PowerState", 0x64, 2, 0xFFFF, 0x0003},
    {"BeyondTheSpace", 0xFE, 4, 0xFFFFFFFF, 0xFFFF0000},
};

class ConfigRegister : public CardSession, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(ConfigRegister, TakesOnlyItsWritableBits) {
  const RegisterCase& c = GetParam();
  Serve();
  proxy.Start();
  proxy.ConfigWrite(c.address, c.written, c.length);
  EXPECT_EQ(proxy.ConfigRead(c.address, c.length), c.reads);
  EXPECT_EQ(Finish(), vcard::Served::Ended) << failure;
}

INSTANTIATE_TEST_SUITE_P(Registers, ConfigRegister, ::testing::ValuesIn(RegisterCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(CardSession, APciCardHasNoAgpCapabilityToWrite) {
  sim::AdapterSpec card;
  card.agp = false;
  Serve(card);
  proxy.Start();
  proxy.ConfigWrite(0x4C, 0xFFFFFFFF, 4);
  EXPECT_EQ(proxy.ConfigRead(0x4C, 4), 0u);
  EXPECT_EQ(proxy.ConfigRead(0x60, 2), 0x0001u);  // power management, the end of the list
  EXPECT_EQ(Finish(), vcard::Served::Ended) << failure;
}

// The proxy sends guest-physical addresses: the card takes its offsets from
// the BAR0 the guest wrote, and what lies outside it, or in I/O space,
// reaches nothing.
TEST_F(CardSession, BarAccessesReachTheChipAndItsPartAtEachWidth) {
  sim::AdapterSpec card;
  card.pmcBoot0 = 0x011000A1;
  card.eeprom = "39SF010";
  Serve(card);
  StartAndDecode();
  const std::vector<std::uint8_t> image = sim::BuildSampleImage(0x0110, 0x10DE, 0x0000);
  EXPECT_EQ(proxy.BarRead(Bar0, 4), 0x011000A1u);
  EXPECT_EQ(proxy.BarRead(Bar0 + 0x200, 4), 0x00100000u);
  EXPECT_EQ(proxy.BarRead(Bar0 + 0x300000, 1), 0xFFu) << "the pins are off";
  proxy.BarWrite(Bar0 + 0x1850, 0, 4);
  EXPECT_EQ(proxy.BarRead(Bar0 + 0x300000, 1), image[0]);
  EXPECT_EQ(proxy.BarRead(Bar0 + 0x300000, 2), image[0] | image[1] << 8);
  std::uint64_t eight = 0;
  std::memcpy(&eight, image.data() + 8, 8);
  EXPECT_EQ(proxy.BarRead(Bar0 + 0x300008, 8), eight);
  EXPECT_EQ(proxy.BarRead(Bar0 + 0x300000, 4, false), 0xFFFFFFFFu) << "I/O space";
  EXPECT_EQ(proxy.BarRead(Bar0 + 0x1000000, 4), 0xFFFFFFFFu) << "beyond BAR0";
  EXPECT_EQ(proxy.BarRead(Bar0 - 4, 2), 0xFFFFu) << "below BAR0";
  EXPECT_EQ(proxy.BarRead(Bar0 - 1, 1), 0xFFu) << "a byte below BAR0";
  // The software ID through the window, byte by byte as tx_prom sends it.
  proxy.BarWrite(Bar0 + 0x305555, 0xAA, 1);
  proxy.BarWrite(Bar0 + 0x302AAA, 0x55, 1);
  proxy.BarWrite(Bar0 + 0x305555, 0x90, 1);
  EXPECT_EQ(proxy.BarRead(Bar0 + 0x300000, 2), 0xB5BFu);
  EXPECT_EQ(Finish(), vcard::Served::Ended) << failure;
  EXPECT_TRUE(Contains(log.str(), "bar-read 00000000/4 -> 11000A1")) << log.str();
  EXPECT_TRUE(Contains(log.str(), "eeprom: software-id-entry")) << log.str();
}

// A write of two bytes reaches the window as two byte cycles, the low byte
// first: the part sees the first command byte of its software ID at 5555h.
TEST_F(CardSession, AWriteOfTwoBytesIsTwoByteCyclesLowFirst) {
  sim::AdapterSpec card;
  card.eeprom = "39SF010";
  Serve(card);
  StartAndDecode();
  proxy.BarWrite(Bar0 + 0x1850, 0, 4);
  proxy.BarWrite(Bar0 + 0x305554, 0xAA00, 2);
  proxy.BarWrite(Bar0 + 0x302AAA, 0x55, 1);
  proxy.BarWrite(Bar0 + 0x305555, 0x90, 1);
  EXPECT_EQ(proxy.BarRead(Bar0 + 0x300000, 2), 0xB5BFu);
  EXPECT_EQ(Finish(), vcard::Served::Ended) << failure;
}

// The guest may place BAR0 at any multiple of its 16 MiB: the card answers
// at the base the guest wrote, whatever bits of it are set.
TEST_F(CardSession, BarZeroIsWhereverTheGuestPutsIt) {
  sim::AdapterSpec card;
  card.pmcBoot0 = 0x011000A1;
  Serve(card);
  proxy.Start();
  constexpr std::uint64_t base = 0xF1000000;  // bit 24 set
  proxy.ConfigWrite(0x10, base, 4);
  proxy.ConfigWrite(0x04, 0x0002, 2);
  EXPECT_EQ(proxy.BarRead(base, 4), 0x011000A1u);
  EXPECT_EQ(proxy.BarRead(base - 0x1000000, 4), 0xFFFFFFFFu) << "the 16 MiB below";
  EXPECT_EQ(Finish(), vcard::Served::Ended) << failure;
}

// One proxied access takes tens of microseconds: a page load is written at
// the first read after it, however long the gaps, and each gap beyond the
// part's time-out is in the log.
TEST_F(CardSession, APageIsWrittenAtTheFirstReadAfterItsLoads) {
  sim::AdapterSpec card;
  card.eeprom = "29EE010";
  card.rom = std::vector<std::uint8_t>(0x20000, 0x00);
  Serve(card);
  StartAndDecode();
  proxy.BarWrite(Bar0 + 0x1850, 0, 4);
  proxy.BarWrite(Bar0 + 0x305555, 0xAA, 1);
  proxy.BarWrite(Bar0 + 0x302AAA, 0x55, 1);
  proxy.BarWrite(Bar0 + 0x305555, 0xA0, 1);
  for (std::uint32_t i = 0; i < 128; ++i) {
    clockNs += 400'000;  // 400 us between loads
    proxy.BarWrite(Bar0 + 0x300100 + i, static_cast<std::uint8_t>(i | 0x80), 1);
  }
  const std::uint64_t busy = proxy.BarRead(Bar0 + 0x30017F, 1);
  EXPECT_NE(busy & 0x80, 0xFFu & 0x80) << "not busy after the read";
  clockNs += 10'000'000;
  EXPECT_EQ(proxy.BarRead(Bar0 + 0x30017F, 1), 0xFFu);
  EXPECT_EQ(proxy.BarRead(Bar0 + 0x300100, 1), 0x80u);
  EXPECT_EQ(Finish(), vcard::Served::Ended) << failure;
  EXPECT_TRUE(Contains(log.str(), "page-load gap 400 us, beyond the part's 150 us")) << log.str();
}

// A reset of the bus takes the guest's settings and the chip's registers;
// the part keeps what it holds.
TEST_F(CardSession, AResetKeepsThePart) {
  sim::AdapterSpec card;
  card.eeprom = "39SF010";
  Serve(card);
  StartAndDecode();
  proxy.BarWrite(Bar0 + 0x1850, 0, 4);
  proxy.BarWrite(Bar0 + 0x305555, 0xAA, 1);
  proxy.BarWrite(Bar0 + 0x302AAA, 0x55, 1);
  proxy.BarWrite(Bar0 + 0x305555, 0xA0, 1);
  proxy.BarWrite(Bar0 + 0x300000, 0x00, 1);
  clockNs += 1'000'000;
  EXPECT_EQ(proxy.BarRead(Bar0 + 0x300000, 1), 0x00u);
  EXPECT_EQ(proxy.DeviceReset(), 0u);
  EXPECT_EQ(proxy.ConfigRead(0x04, 2), 0u);
  EXPECT_EQ(proxy.ConfigRead(0x10, 4), 0u);
  EXPECT_EQ(proxy.BarRead(Bar0, 4), 0xFFFFFFFFu) << "BAR0 is no longer there";
  proxy.ConfigWrite(0x10, Bar0, 4);
  proxy.ConfigWrite(0x04, 0x0002, 2);
  EXPECT_EQ(proxy.BarRead(Bar0 + 0x300000, 1), 0xFFu) << "the pins are off again";
  proxy.BarWrite(Bar0 + 0x1850, 0, 4);
  EXPECT_EQ(proxy.BarRead(Bar0 + 0x300000, 1), 0x00u);
  EXPECT_EQ(Finish(), vcard::Served::Ended) << failure;
}

// A message arrives in as many pieces as the socket makes of it. The
// guest's memory and interrupt descriptors that come with them are closed
// (about fifty a boot): the card keeps none.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

TEST_F(CardSession, TakesMessagesThatArriveInPieces) {
  const std::size_t before = OpenDescriptors();
  Serve();
  vcard::SyncSysmemMessage regions{};
  proxy.Send(ProxyCommand::SyncSysmem, &regions, sizeof regions, 2, 5);
  proxy.Send(ProxyCommand::SetIrqFd, nullptr, 0, 2, 3);
  EXPECT_EQ(proxy.ConfigRead(0x00, 2, 4), 0x10DEu);
  EXPECT_EQ(proxy.ConfigRead(0x02, 2, 28), 0x0110u);
  EXPECT_EQ(Finish(), vcard::Served::Ended) << failure;
  EXPECT_EQ(OpenDescriptors(), before - 2) << "the socket pair's two ends are closed, no more";
  EXPECT_TRUE(Contains(log.str(), "sync-sysmem 2 descriptors")) << log.str();
  EXPECT_TRUE(Contains(log.str(), "set-irqfd")) << log.str();
}

struct BrokenCase {
  const char* name;
  void (*send)(ScriptedProxy& proxy);
  const char* said;
};

const BrokenCase BrokenCases[] = {
    {"AnUnknownCommand", [](ScriptedProxy& p) { p.SendHeaderOnly(9, 0); },
     "the proxy sent command 9, which its release does not have"},
    {"AWrongSize",
     [](ScriptedProxy& p) {
       const std::uint64_t eight = 0;
       p.Send(ProxyCommand::ConfigRead, &eight, sizeof eight);
     },
     "the proxy sent PCI_CFGREAD with 8 bytes, where its release sends 12"},
    {"DescriptorsWithARead",
     [](ScriptedProxy& p) {
       const vcard::ConfigAccessMessage access{0, 0, 2};
       p.Send(ProxyCommand::ConfigRead, &access, sizeof access, 1);
     },
     "the proxy sent descriptors with PCI_CFGREAD"},
    {"ClosedInsideAMessage",
     [](ScriptedProxy& p) {
       p.SendHeaderOnly(static_cast<std::int32_t>(ProxyCommand::ConfigRead), 12);
       p.CloseOwnEnd();
     },
     "the proxy closed the socket inside PCI_CFGREAD"},
    {"AReplyFromTheProxy",
     [](ScriptedProxy& p) {
       const std::uint64_t value = 0;
       p.Send(ProxyCommand::Return, &value, sizeof value);
     },
     "the proxy sent RET, which only a remote sends"},
    {"AReadOfThreeBytes", [](ScriptedProxy& p) { p.ConfigRead(0, 3); },
     "the proxy sent PCI_CFGREAD 00h (3 bytes), a width no configuration access has"},
};

class BrokenMessage : public CardSession, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenMessage, EndsTheCardWithWhatWasWrong) {
  Serve();
  proxy.Start();
  GetParam().send(proxy);
  EXPECT_EQ(Finish(), vcard::Served::Failed);
  EXPECT_EQ(failure, GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(Messages, BrokenMessage, ::testing::ValuesIn(BrokenCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vcard_test
