// The part models against what the data sheets promise, driven through the
// PROM window the way the program drives a real part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "eeprom/part_table.h"
#include "platform/sim/part_facts.h"
#include "sim_bench.h"

namespace sim_test {
namespace {

// Supplies the parameter lists for the suites below, so it runs while tests are being registered,
// before one of them starts. A row that is not page-write EEPROM counts as flash, whatever its
// family value. The order is that of the table.
std::vector<std::string> PartNames(bool wantPage, bool wantFlash) {
  std::vector<std::string> names;
  sim::PartFactsTable table = sim::AllPartFacts();
  for (std::size_t i = 0; i < table.count; ++i) {
    bool page = table.rows[i].family == sim::PartFamily::PageWriteEeprom;
    if ((page && wantPage) || (!page && wantFlash)) names.push_back(table.rows[i].name);
  }
  return names;
}

// GoogleTest accepts just letters, digits and underscores in a parameter name, and the names
// within a suite must differ. Two part names that differ in punctuation alone would collide here.
// The cast is needed because isalnum is undefined for negative char values.
std::string TestName(const ::testing::TestParamInfo<std::string>& test) {
  std::string name;
  for (char c : test.param) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return name;
}

// The caller gets a reference, so an unknown name records a failure and yields a zeroed static row
// instead of a null dereference. ASSERT_NE can't be used here, as it returns without a value.
const sim::PartFacts& Facts(const std::string& name) {
  const sim::PartFacts* facts = sim::FindPartFacts(name);
  EXPECT_NE(facts, nullptr) << name;
  static const sim::PartFacts none{};
  return facts != nullptr ? *facts : none;
}

// An image with every byte set, so programming can clear bits anywhere.
std::vector<std::uint8_t> Filled(std::uint32_t size, std::uint8_t value) {
  return std::vector<std::uint8_t>(size, value);
}

// ---------------------------------------------------------------------------
// The bench's facts and the program's part table describe the same parts.

TEST(PartFacts, EverySupportedRowOfTheProgramIsOnTheBenchWithItsCodesAndSize) {
  int supported = 0;
  for (const EepromPart& row : EepromPartTable) {
    if (row.kind != PartSupported) continue;
    ++supported;
    // The direction matters: this loop starts from the program's rows, so it finds parts the bench
    // lacks but not extra bench rows. The count after the loop covers those.
    const sim::PartFacts* facts = sim::FindPartFacts(row.partName);
    ASSERT_NE(facts, nullptr) << row.partName;
    EXPECT_EQ(facts->makerId, row.makerId) << row.partName;
    EXPECT_EQ(facts->deviceId, row.deviceId) << row.partName;
    // Looking the part up by its codes must lead to the same row object as by name, which also
    // shows that no earlier row answers to the same pair of codes.
    EXPECT_EQ(sim::FindPartFacts(row.makerId, row.deviceId), facts) << row.partName;
    // Only the text "64Kx8" gives 64 KB; another organisation string is taken as 128 KB, so a part
    // of a third size needs a new case here.
    std::uint32_t capacity = std::string(row.organisation) == "64Kx8" ? 0x10000u : 0x20000u;
    EXPECT_EQ(facts->capacity, capacity) << row.partName;
    // An equivalence, checked both ways: a page part must have a write unit of 128, and a flash
    // part must not.
    EXPECT_EQ(facts->family == sim::PartFamily::PageWriteEeprom, row.writeUnit == 128)
        << row.partName;
  }
  // Each supported row was found above, so with distinct names equal counts mean the bench has no
  // row that the program doesn't support.
  EXPECT_EQ(sim::AllPartFacts().count, static_cast<std::size_t>(supported));
}

// The limits are inclusive and apply by family. Tests below rely on them when they use fixed
// waits, such as 1 ms for a byte program of at most 50 us or 50 ms for a page write of at most 20
// ms.
TEST(PartFacts, EveryRowHasTheTimingsOfItsFamily) {
  sim::PartFactsTable table = sim::AllPartFacts();
  for (std::size_t i = 0; i < table.count; ++i) {
    const sim::PartFacts& f = table.rows[i];
    EXPECT_GT(f.chipEraseNs, 0u) << f.name;
    if (f.family == sim::PartFamily::PageWriteEeprom) {
      EXPECT_GE(f.byteLoadTimeoutNs, 100 * Us) << f.name;
      EXPECT_LE(f.byteLoadTimeoutNs, 200 * Us) << f.name;
      EXPECT_GE(f.pageWriteNs, 1 * Ms) << f.name;
      EXPECT_LE(f.pageWriteNs, 20 * Ms) << f.name;
    } else {
      EXPECT_GE(f.byteProgramNs, 5 * Us) << f.name;
      EXPECT_LE(f.byteProgramNs, 50 * Us) << f.name;
      // The flash tests count on this flag: they expect SdpEnabled to stay true even after the
      // protection-off sequence.
      EXPECT_TRUE(f.sdpPermanent) << f.name;
    }
  }
}

TEST(PartFacts, LookupsMissForNamesAndCodesNotInTheTable) {
  EXPECT_EQ(sim::FindPartFacts("39sf010"), nullptr);  // the spelling must be exact
  EXPECT_EQ(sim::FindPartFacts("39SF010 "), nullptr);
  // The maker code alone is not enough: BFh occurs in the table, but a lookup has to match the
  // device code too.
  EXPECT_EQ(sim::FindPartFacts(0xBF, 0x00), nullptr);
  EXPECT_EQ(sim::FindPartFacts(0xFF, 0xFF), nullptr);
}

// ---------------------------------------------------------------------------
// Software ID: every part answers with its codes at addresses 0 and 1, and
// reads its array again after the exit or a lone F0h.

class SoftwareId : public SimBench, public ::testing::WithParamInterface<std::string> {};

TEST_P(SoftwareId, AnswersWithItsCodesUntilTheExit) {
  const sim::PartFacts& facts = Facts(GetParam());
  // The pattern fills just the first 256 bytes. Cell 5555h lies beyond it and starts as FFh, which
  // lets the last check notice a command byte that was stored by mistake.
  OpenCard(GetParam(), PageOf(0x11, 256));
  Command(0x90);
  EXPECT_EQ(Read(0), facts.makerId);
  EXPECT_EQ(Read(1), facts.deviceId);
  Command(0xF0);
  EXPECT_EQ(Read(0), PageOf(0x11)[0]);
  EXPECT_EQ(Read(1), PageOf(0x11)[1]);

  Command(0x90);
  EXPECT_EQ(Read(1), facts.deviceId);
  // One write of F0h ends the ID mode without the two unlock cycles, and its address doesn't
  // matter.
  Write(0x1234, 0xF0);  // the short exit
  EXPECT_EQ(Read(1), PageOf(0x11)[1]);
  EXPECT_EQ(Cells()[0x5555], 0xFF);  // no command byte reached the array
}

INSTANTIATE_TEST_SUITE_P(AllParts, SoftwareId, ::testing::ValuesIn(PartNames(true, true)),
                         TestName);

class SoftwareIdCodes : public SimBench {};

TEST_F(SoftwareIdCodes, CodesOfATableRowMakeThatPart) {
  // The part is chosen by maker and device code in hex instead of by name. As the pair is in the
  // table, the card gets that row's name and its 128 KB.
  OpenCard("bf:07");
  EXPECT_STREQ(Chip().facts.name, "29EE010");
  EXPECT_EQ(Cells().size(), 0x20000u);
}

TEST_F(SoftwareIdCodes, UnknownCodesMakeA64KbFlashPartAnsweringWithThem) {
  OpenCard("12:34");
  EXPECT_EQ(Cells().size(), 0x10000u);
  EXPECT_EQ(Chip().facts.family, sim::PartFamily::ByteProgramFlash);
  Command(0x90);
  EXPECT_EQ(Read(0), 0x12);
  EXPECT_EQ(Read(1), 0x34);
  Command(0xF0);
  ProgramByte(0x10, 0x0F);
  Wait(1 * Ms);
  EXPECT_EQ(Read(0x10), 0x0F);
}

// The unlock cycles compare the low 15 address bits only; a broken sequence
// is no command.
TEST_F(SoftwareIdCodes, UnlockComparesTheLow15AddressBitsAndNeedsBothCycles) {
  OpenCard("39SF010", PageOf(0x20));
  // Masked with 7FFFh, D555h gives 5555h, 1AAAAh gives 2AAAh and 15555h gives 5555h, so these
  // three writes are a complete ID entry.
  Write(0xD555, 0xAA);
  Write(0x1AAAA, 0x55);
  Write(0x15555, 0x90);
  EXPECT_EQ(Read(0), 0xBF);
  Command(0xF0);

  struct Broken {
    std::uint32_t a1, a2, a3;
    std::uint8_t d1, d2;
  };
  // Each row spoils a single address or data value of the sequence and leaves the rest right. Had
  // the part accepted it, address 0 would read the maker code BFh and not the array.
  for (const Broken& b :
       {Broken{0x5554, 0x2AAA, 0x5555, 0xAA, 0x55}, Broken{0x5555, 0x2AAB, 0x5555, 0xAA, 0x55},
        Broken{0x5555, 0x2AAA, 0x5556, 0xAA, 0x55}, Broken{0x5555, 0x2AAA, 0x5555, 0xAB, 0x55},
        Broken{0x5555, 0x2AAA, 0x5555, 0xAA, 0x54}}) {
    Write(b.a1, b.d1);
    Write(b.a2, b.d2);
    Write(b.a3, 0x90);
    EXPECT_EQ(Read(0), PageOf(0x20)[0]) << std::hex << b.a1 << " " << b.a2 << " " << b.a3;
  }
}

// ---------------------------------------------------------------------------
// Addresses beyond the capacity alias onto the part.

TEST_F(SoftwareIdCodes, AddressesBeyondTheCapacityAlias) {
  OpenCard("W29EE512", PageOf(0x40, 0x10000));
  // The capacity is 10000h, so addresses are reduced modulo that: 10005h becomes 5 and FFFFFh
  // becomes FFFFh.
  EXPECT_EQ(Read(0x10005), Cells()[5]);
  EXPECT_EQ(Read(0xFFFFF), Cells()[0xFFFF]);
  ProgramByte(0x10000 + 0x300, 0x42);  // a page write of one byte, at 300h
  Wait(20 * Ms);
  EXPECT_EQ(Cells()[0x300], 0x42);
}

// ---------------------------------------------------------------------------
// Byte-program flash.

class FlashPart : public SimBench, public ::testing::WithParamInterface<std::string> {};

TEST_P(FlashPart, ProgrammingOnlyClearsBitsAndPollsUntilDone) {
  const sim::PartFacts& facts = Facts(GetParam());
  OpenCard(GetParam(), Filled(0x100, 0xF0));
  // Bit 7 of 3Ch is 0, so DQ7 must read 1 while the part is busy. The cell ends as F0h AND 3Ch =
  // 30h.
  ProgramByte(0x40, 0x3C);
  // While busy: DQ7 the complement of bit 7 of the data, DQ6 toggling.
  std::uint8_t first = Read(0x40);
  // DQ6 changes from one read to the next, so a single status read says nothing; the two must be
  // kept and compared.
  std::uint8_t second = Read(0x40);
  EXPECT_EQ(first & 0x80, 0x80);
  EXPECT_NE(first & 0x40, second & 0x40);
  // The poll waits for 30h, the value the cell can reach. Waiting for the 3Ch that was written
  // would run into the limit.
  std::uint64_t took = PollUntil(0x40, 0x30, 1 * Ms);
  // Polling starts after the two status reads, so up to 2 us of the programming time may have
  // passed already. The upper bound leaves 3 us for the polling itself.
  EXPECT_GE(took + 2 * Us, facts.byteProgramNs);
  EXPECT_LE(took, facts.byteProgramNs + 3 * Us);
  EXPECT_EQ(Cells()[0x40], 0x30);  // F0h AND 3Ch

  // Bits can't be set again by programming: the part reads the old data and
  // a poll for the wanted value never ends.
  ProgramByte(0x40, 0xFF);
  // UINT64_MAX is how PollUntil reports that the limit passed without a match. Here 30h AND FFh is
  // still 30h.
  EXPECT_EQ(PollUntil(0x40, 0xFF, 1 * Ms), UINT64_MAX);
  EXPECT_EQ(Read(0x40), 0x30);
}

TEST_P(FlashPart, WritesWithoutTheCommandAreIgnored) {
  OpenCard(GetParam(), Filled(0x100, 0xFF));
  Write(0x10, 0x00);
  // Longer than a byte program can take, so a write taken by mistake would have finished and would
  // show in the cell.
  Wait(1 * Ms);
  EXPECT_EQ(Read(0x10), 0xFF);
  EXPECT_EQ(Cells()[0x10], 0xFF);
}

TEST_P(FlashPart, ChipEraseTakesThePartsEraseTime) {
  const sim::PartFacts& facts = Facts(GetParam());
  OpenCard(GetParam(), PageOf(0x01, 0x1000));
  ChipErase();
  // Stops 1 ms short of the end to see the part still busy; the second wait then crosses the end.
  // This needs an erase time of more than 1 ms, since the subtraction would otherwise go below
  // zero.
  Wait(facts.chipEraseNs - 1 * Ms);
  std::uint8_t busy = Read(0x123);
  EXPECT_EQ(busy & 0x80, 0x00);  // DQ7 shows the complement of FFh
  EXPECT_NE(busy & 0x40, Read(0x123) & 0x40);
  Wait(1 * Ms);
  EXPECT_TRUE(
      std::all_of(Cells().begin(), Cells().end(), [](std::uint8_t c) { return c == 0xFF; }));
  EXPECT_EQ(Read(0x123), 0xFF);
}

// After AAh,55h,A0h the part waits for its data with no time-out: the next
// write of any kind, even the first byte of the next command, is programmed.
TEST_P(FlashPart, TheProtectionOnSequenceArmsAByteProgram) {
  // The image has to reach past 5555h, so that the cell hit by the stray unlock byte holds a
  // pattern value and not FFh.
  OpenCard(GetParam(), PageOf(0x33, 0x8000));
  std::uint8_t before = Cells()[0x5555];
  Command(0xA0);
  // Far longer than a page part's load time-out, which would have ended the wait for data there.
  Wait(500 * Ms);
  Command(0x90);  // its AAh@5555h is the data
  Wait(1 * Ms);
  // The AAh is ANDed into the old value like other programmed data: a cell of 0Fh would become
  // 0Ah.
  EXPECT_EQ(Cells()[0x5555], before & 0xAA);
  EXPECT_EQ(Read(0), PageOf(0x33)[0]);  // the rest of that command was lost
  EXPECT_TRUE(sim::SdpEnabled(machine.adapters.back()));
}

TEST_P(FlashPart, TheProtectionOffSequenceIsNoCommand) {
  OpenCard(GetParam(), PageOf(0x44, 0x8000));
  std::vector<std::uint8_t> before = Cells();
  ProtectionOff();
  Wait(100 * Ms);
  EXPECT_EQ(Cells(), before);
  EXPECT_TRUE(sim::SdpEnabled(machine.adapters.back()));
  // A normal byte program must still work, which shows that the sequence left the part neither
  // busy nor waiting for data.
  ProgramByte(0x20, 0x00);
  Wait(1 * Ms);
  EXPECT_EQ(Cells()[0x20], 0x00);
}

// 80h, then the second unlock and 30h at any address of a 4 KB sector:
// the parts that have it clear that sector alone, the others take nothing.
TEST_P(FlashPart, ASectorEraseClearsItsSectorWhereThePartHasOne) {
  const sim::PartFacts& facts = Facts(GetParam());
  OpenCard(GetParam(), PageOf(0x11, 0x4000));
  const std::vector<std::uint8_t> before = Cells();
  Command(0x80);
  Write(0x5555, 0xAA);
  Write(0x2AAA, 0x55);
  Write(0x1234, 0x30);  // in the sector from 1000h
  if (facts.sectorEraseNs == 0) {
    Wait(facts.chipEraseNs);
    EXPECT_EQ(Cells(), before);
    return;
  }
  Wait(facts.sectorEraseNs - 1 * Ms);
  EXPECT_EQ(Read(0x1234) & 0x80, 0x00);  // busy: DQ7 the complement of FFh
  Wait(1 * Ms);
  EXPECT_TRUE(std::all_of(Cells().begin() + 0x1000, Cells().begin() + 0x2000,
                          [](std::uint8_t c) { return c == 0xFF; }));
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 0x1000, Cells().begin()));
  EXPECT_TRUE(std::equal(before.begin() + 0x2000, before.end(), Cells().begin() + 0x2000));
}

INSTANTIATE_TEST_SUITE_P(FlashParts, FlashPart, ::testing::ValuesIn(PartNames(false, true)),
                         TestName);

TEST(PartFacts, TheSstFlashPartsHaveTheir4KbSectorEraseAndNoOtherPartHasOne) {
  sim::PartFactsTable table = sim::AllPartFacts();
  for (std::size_t i = 0; i < table.count; ++i) {
    const sim::PartFacts& f = table.rows[i];
    const bool sst39 = f.makerId == 0xBF && f.family == sim::PartFamily::ByteProgramFlash;
    EXPECT_EQ(f.sectorEraseNs, sst39 ? 18 * Ms : 0) << f.name;
  }
}

// ---------------------------------------------------------------------------
// Page-write EEPROM.

class PagePart : public SimBench, public ::testing::WithParamInterface<std::string> {};

TEST_P(PagePart, APrefixedPageIsWrittenAfterTheLoadTimeOutAndTheWriteCycle) {
  const sim::PartFacts& facts = Facts(GetParam());
  OpenCard(GetParam(), PageOf(0x05, 0x400));
  std::vector<std::uint8_t> page = PageOf(0x90);
  // With its third argument left out, LoadPage sends the A0h prefix before the 128 bytes; passing
  // false, as later tests do, omits it.
  LoadPage(0x200, page);
  // The status refers to the last byte loaded, here page[127] at 27Fh, so that address is the one
  // to poll.
  std::uint8_t first = Read(0x27F);
  EXPECT_EQ(first & 0x80, (~page[127]) & 0x80);
  EXPECT_NE(first & 0x40, Read(0x27F) & 0x40);
  std::uint64_t took = PollUntil(0x27F, page[127], 100 * Ms);
  // The time-out restarts with each load, so after the last byte one full time-out and then the
  // write cycle must pass. The 2 us cover the status reads made before the poll.
  EXPECT_GE(took + 2 * Us, facts.byteLoadTimeoutNs + facts.pageWriteNs);
  EXPECT_LE(took, facts.byteLoadTimeoutNs + facts.pageWriteNs + 3 * Us);
  EXPECT_TRUE(std::equal(page.begin(), page.end(), Cells().begin() + 0x200));
  // The bytes just before and just after the page, 1FFh and 280h, must keep the old image.
  EXPECT_EQ(Cells()[0x1FF], PageOf(0x05, 0x400)[0x1FF]);
  EXPECT_EQ(Cells()[0x280], PageOf(0x05, 0x400)[0x280]);
  EXPECT_TRUE(sim::SdpEnabled(machine.adapters.back()));  // the part stays protected
}

// Loads that come within the time-out of each other are one page; a load
// after it has run out finds the part busy writing and is lost.
TEST_P(PagePart, AProgramThatDawdlesBetweenLoadsGetsAPartialPage) {
  const sim::PartFacts& facts = Facts(GetParam());
  std::vector<std::uint8_t> old = Filled(0x400, 0x77);
  OpenCard(GetParam(), old);
  std::vector<std::uint8_t> page(128);
  // The values run from 80h to FEh, and the last one is 80h again. None equals the old 77h or FFh,
  // so a byte that wasn't loaded can't pass for one that was.
  for (std::uint32_t i = 0; i < 128; ++i) page[i] = static_cast<std::uint8_t>(0x80 | (i % 0x7F));
  Command(0xA0);
  for (std::uint32_t i = 0; i < 64; ++i) {
    Write(0x100 + i, page[i]);
    // Half a time-out after each load keeps the page open, although the 64 loads together take
    // about 32 time-outs. The limit applies to the gap between loads, not to their sum.
    Wait(facts.byteLoadTimeoutNs / 2);
  }
  // Together with the half after load 63 this makes one and a half time-outs, so the part has
  // closed the page and is writing when the second half arrives.
  Wait(facts.byteLoadTimeoutNs);
  for (std::uint32_t i = 64; i < 128; ++i) Write(0x100 + i, page[i]);
  Wait(50 * Ms);
  EXPECT_TRUE(std::equal(page.begin(), page.begin() + 64, Cells().begin() + 0x100));
  for (std::uint32_t i = 64; i < 128; ++i) {
    std::uint8_t cell = Cells()[0x100 + i];
    EXPECT_NE(cell, page[i]) << i;
    // Parts differ in what they do with bytes that weren't loaded. For a kind other than these
    // two, only the check that the new data was lost applies.
    if (facts.unloadedBytes == sim::UnloadedBytes::Kept) {
      EXPECT_EQ(cell, 0x77) << i;
    } else if (facts.unloadedBytes == sim::UnloadedBytes::BecomeFF) {
      EXPECT_EQ(cell, 0xFF) << i;
    }
  }
}

// Loads outside the page of the first load are not taken.
TEST_P(PagePart, ThePageIsThatOfTheFirstLoad) {
  OpenCard(GetParam(), Filled(0x400, 0x66));
  Command(0xA0);
  // The first load picks the page by its address without the low 7 bits: 181h gives 180h to 1FFh.
  // It needn't be the first byte of that page.
  Write(0x181, 0x01);
  Write(0x17F, 0x02);  // the page before
  Write(0x200, 0x03);  // the page after
  // Comes after the two refused loads and must still be taken, so a load outside the page doesn't
  // end or move the page.
  Write(0x1FF, 0x04);
  Wait(50 * Ms);
  EXPECT_EQ(Cells()[0x181], 0x01);
  EXPECT_EQ(Cells()[0x1FF], 0x04);
  EXPECT_EQ(Cells()[0x17F], 0x66);
  EXPECT_EQ(Cells()[0x200], 0x66);
}

TEST_P(PagePart, UnprefixedWritesAreIgnoredWhileProtected) {
  OpenCard(GetParam(), Filled(0x400, 0x55));
  LoadPage(0x000, PageOf(0x01));  // switches the protection on
  Wait(50 * Ms);
  // Without protection the next load would rightly be stored and the checks below would mean
  // nothing, so the test stops here if it is off.
  ASSERT_TRUE(sim::SdpEnabled(machine.adapters.back()));
  LoadPage(0x080, PageOf(0x02), false);
  Wait(50 * Ms);
  EXPECT_EQ(Read(0x080), 0x55);
  EXPECT_EQ(Cells()[0x0FF], 0x55);
}

TEST_P(PagePart, ProtectionOffLetsUnprefixedWritesInUnlessItIsPermanent) {
  const sim::PartFacts& facts = Facts(GetParam());
  OpenCard(GetParam(), Filled(0x400, 0x55));
  Command(0xA0);  // protection on, no data
  Wait(10 * Ms);
  ASSERT_TRUE(sim::SdpEnabled(machine.adapters.back()));
  // The image ends at 400h, so this cell starts as FFh; another value would mean that a byte of
  // the command had been stored.
  EXPECT_EQ(Cells()[0x5555 % Cells().size()], 0xFF);
  ProtectionOff();
  Wait(10 * Ms);
  // The flag of the part's row decides the outcome: a permanently protected part ignores the off
  // sequence and stays enabled, the others become unprotected.
  EXPECT_EQ(sim::SdpEnabled(machine.adapters.back()), facts.sdpPermanent);
  std::vector<std::uint8_t> page = PageOf(0x03);
  LoadPage(0x080, page, false);
  Wait(50 * Ms);
  if (facts.sdpPermanent) {
    EXPECT_EQ(Cells()[0x080], 0x55);
  } else {
    EXPECT_TRUE(std::equal(page.begin(), page.end(), Cells().begin() + 0x080));
    EXPECT_FALSE(sim::SdpEnabled(machine.adapters.back()));  // an unprefixed write leaves it off
  }
}

TEST_P(PagePart, ChipEraseTakesThePartsEraseTime) {
  const sim::PartFacts& facts = Facts(GetParam());
  OpenCard(GetParam(), PageOf(0x09, 0x1000));
  ChipErase();
  Wait(facts.chipEraseNs - 1 * Ms);
  EXPECT_EQ(Read(0x10) & 0x80, 0x00);
  // Crosses the end of the erase, which the read just above still found running with DQ7 at 0.
  Wait(1 * Ms);
  EXPECT_TRUE(
      std::all_of(Cells().begin(), Cells().end(), [](std::uint8_t c) { return c == 0xFF; }));
}

// Behind an emulator every access takes tens of microseconds of real time:
// the load there ends at the first read after it, however long the gaps
// between the loads, and each gap beyond the part's time-out is traced.
TEST_P(PagePart, WhereTheLoadEndsAtAReadGapsDoNotCutThePage) {
  const sim::PartFacts& facts = Facts(GetParam());
  std::ostringstream trace;
  machine.trace = &trace;
  machine.traceAccesses = false;
  machine.pageLoadEndsAtRead = true;
  OpenCard(GetParam(), Filled(0x400, 0x77));
  const std::vector<std::uint8_t> page = PageOf(0x40);
  Command(0xA0);
  for (std::uint32_t i = 0; i < 128; ++i) {
    Write(0x100 + i, page[i]);
    Wait(i == 64 ? 10 * facts.byteLoadTimeoutNs : facts.byteLoadTimeoutNs / 2);
  }
  EXPECT_NE(Read(0x17F) & 0x80, page[127] & 0x80);  // the read ends the load: busy
  EXPECT_NE(PollUntil(0x17F, page[127], 100 * Ms), UINT64_MAX);
  EXPECT_TRUE(std::equal(page.begin(), page.end(), Cells().begin() + 0x100));
  const std::string lines = trace.str();
  EXPECT_NE(lines.find("page-load gap " + std::to_string(10 * facts.byteLoadTimeoutNs / 1000) +
                       " us, beyond the part's " + std::to_string(facts.byteLoadTimeoutNs / 1000) +
                       " us"),
            std::string::npos)
      << lines;
  EXPECT_EQ(lines.find(" R "), std::string::npos) << "the accesses were traced too";
}

// A prefix with no loads (the protection switched on alone) that nothing
// reads ends where the program stops decoding the part (the pins off), or
// after a pause no emulator makes: the next write is a command again, as on
// the part after its time-out.
TEST_P(PagePart, WhereTheLoadEndsAtAReadAPrefixAloneEndsWithThePinsOrAStall) {
  const sim::PartFacts& facts = Facts(GetParam());
  machine.pageLoadEndsAtRead = true;
  OpenCard(GetParam(), Filled(0x8000, 0x77));
  for (bool pinsOff : {true, false}) {
    SCOPED_TRACE(pinsOff ? "the pins off" : "a stall");
    Command(0xA0);
    if (pinsOff) {
      MmioWrite32(aperture + sim::PromPinsControlOffset, 1);
      MmioWrite32(aperture + sim::PromPinsControlOffset, 0);
    } else {
      Wait(sim::PageLoadStallNs);
    }
    Command(0x90);
    EXPECT_EQ(Read(0), facts.makerId);
    EXPECT_EQ(Read(1), facts.deviceId);
    Command(0xF0);
    EXPECT_EQ(Cells()[0x5555 % Cells().size()], 0x77) << "the command was loaded as data";
    EXPECT_TRUE(sim::SdpEnabled(machine.adapters.back()));
  }
}

INSTANTIATE_TEST_SUITE_P(PageParts, PagePart, ::testing::ValuesIn(PartNames(true, false)),
                         TestName);

// Parts shipped unprotected take a plain write as a page load.
TEST_F(SoftwareIdCodes, AnUnprotectedPagePartTakesPlainWrites) {
  OpenCard("29EE010", Filled(0x200, 0x00));
  ASSERT_FALSE(sim::SdpEnabled(machine.adapters.back()));
  // A single write opens a page load for 100h to 17Fh. Over an image of zeros an AND would leave
  // 00h, so A5h can only come from replacement.
  Write(0x105, 0xA5);
  Wait(10 * Ms);
  EXPECT_EQ(Cells()[0x105], 0xA5);  // replaced, not ANDed: an EEPROM erases as it writes
  EXPECT_EQ(Cells()[0x104], 0x00);  // the SST parts keep the bytes not loaded
}

// ---------------------------------------------------------------------------
// The empty socket.

TEST_F(SoftwareIdCodes, AnEmptySocketReadsFFhAndTakesNothing) {
  OpenCard("none");
  // There are no cells to index in this test, so the rest goes through Read alone.
  EXPECT_TRUE(Cells().empty());
  Command(0x90);
  EXPECT_EQ(Read(0), 0xFF);
  EXPECT_EQ(Read(1), 0xFF);
  ProgramByte(0x10, 0x00);
  // Read with no wait before it: an empty socket must not show a busy status either.
  EXPECT_EQ(Read(0x10), 0xFF);
  EXPECT_EQ(Read(0xABCDE), 0xFF);
  EXPECT_FALSE(sim::SdpEnabled(machine.adapters.back()));
}

// ---------------------------------------------------------------------------
// Faults.

class PartFault : public SimBench {};

TEST_F(PartFault, AStuckByteNeverChangesByProgrammingOrErase) {
  machine.faults.stuckBytes = {0x10, 0x20000 + 0x90};  // the second aliases to 90h
  OpenCard("39SF010", Filled(0x100, 0x5A));
  ProgramByte(0x10, 0x00);
  Wait(1 * Ms);
  EXPECT_EQ(Read(0x10), 0x5A);
  ChipErase();
  // The neighbour at 11h must come out as FFh below, which proves that the erase ran and that just
  // the stuck cells resisted it.
  Wait(100 * Ms);
  EXPECT_EQ(Cells()[0x10], 0x5A);
  EXPECT_EQ(Cells()[0x90], 0x5A);
  EXPECT_EQ(Cells()[0x11], 0xFF);

  // The fault list stays in force for the second card, so cell 10h is stuck in a page part as
  // well, while 11h beside it takes its new value.
  OpenCard("29C010A", Filled(0x100, 0x5A));
  LoadPage(0x00, PageOf(0x01));
  Wait(50 * Ms);
  EXPECT_EQ(Cells()[0x10], 0x5A);
  EXPECT_EQ(Cells()[0x11], PageOf(0x01)[0x11]);
}

TEST_F(PartFault, APageThatTimesOutPollsForever) {
  // The fault may name any byte of a page: 1A3h stands for 180h to 1FFh.
  machine.faults.pageTimeouts = {0x1A3};
  OpenCard("29EE010", Filled(0x400, 0x00));
  std::vector<std::uint8_t> page = PageOf(0x21);
  LoadPage(0x180, page);
  // The limit of 2000 ms is a hundred times the longest page write the table allows, so running
  // into it means the part hangs and isn't merely slow.
  EXPECT_EQ(PollUntil(0x1FF, page[127], 2000 * Ms), UINT64_MAX);
  EXPECT_EQ(Cells()[0x180], 0x00);
  LoadPage(0x000, page);  // the part stays busy: nothing else is taken
  Wait(50 * Ms);
  EXPECT_EQ(Cells()[0x000], 0x00);

  OpenCard("39SF010", Filled(0x400, 0xFF));  // a byte program in that page too
  // 1A0h lies in the same 128-byte block as 1A3h. Flash has no pages of its own, yet the fault
  // applies to it by that block.
  ProgramByte(0x1A0, 0x00);
  EXPECT_EQ(PollUntil(0x1A0, 0x00, 100 * Ms), UINT64_MAX);
}

TEST_F(PartFault, AFlakyPageLosesItsFirstWriteOnly) {
  machine.faults.pageFlaky = {0x205};
  OpenCard("W29EE512", Filled(0x400, 0x00));
  std::vector<std::uint8_t> page = PageOf(0x61);
  LoadPage(0x200, page);
  Wait(50 * Ms);
  EXPECT_EQ(Read(0x27F), 0x00);
  // Comes between the two tries on purpose: a write to another page must succeed and must not
  // disturb the retry of page 200h.
  LoadPage(0x280, page);  // another page is not affected
  Wait(50 * Ms);
  EXPECT_EQ(Read(0x2FF), page[127]);
  LoadPage(0x200, page);
  Wait(50 * Ms);
  EXPECT_TRUE(std::equal(page.begin(), page.end(), Cells().begin() + 0x200));
}

TEST_F(PartFault, AMiscomparingByteReadsBackInvertedAfterEveryPageWrite) {
  machine.faults.pageMiscompares = {0x85};
  OpenCard("29C512", Filled(0x400, 0x00));
  std::vector<std::uint8_t> page = PageOf(0x71);
  for (int attempt = 0; attempt < 2; ++attempt) {
    LoadPage(0x80, page);
    // The poll looks at the last byte, FFh, which is not the faulty one. It therefore ends
    // normally, and the wrong byte shows up only when the page is read back. The second round
    // shows that writing again doesn't cure it.
    EXPECT_NE(PollUntil(0xFF, page[127], 50 * Ms), UINT64_MAX);
    // The complement is computed as an int, so it must be cut back to a byte: ~76h is FFFFFF89h as
    // an int but 89h as a byte.
    EXPECT_EQ(Read(0x85), static_cast<std::uint8_t>(~page[5]));
    EXPECT_EQ(Read(0x84), page[4]);
  }
}

TEST_F(PartFault, APartThatIgnoresCommandsReadsAsAnArrayOnly) {
  machine.faults.ignoreCommands = true;
  for (const char* part : {"39SF010", "29EE010"}) {
    OpenCard(part, PageOf(0x12, 0x200));
    Command(0x90);
    EXPECT_EQ(Read(0), PageOf(0x12)[0]) << part;
    ProgramByte(0x10, 0x00);
    // Sent without the prefix, because an unprotected page part would normally store it. The fault
    // has to stop plain loads as well as commands.
    LoadPage(0x80, PageOf(0x01), false);
    ChipErase();
    Wait(200 * Ms);
    EXPECT_EQ(Chip().mode, sim::ChipMode::ReadArray) << part;
    EXPECT_EQ(Cells()[0x10], PageOf(0x12, 0x200)[0x10]) << part;
    EXPECT_EQ(Cells()[0x80], PageOf(0x12, 0x200)[0x80]) << part;
    EXPECT_EQ(Cells()[0x300], 0xFF) << part;
  }
}

TEST_F(PartFault, SdpOnProtectsAPagePartFromTheStart) {
  OpenCard("29EE010", Filled(0x200, 0x00));
  // Set after the card is open, so the protection state must follow the fault as it is now. This
  // part starts unprotected, as an earlier test shows, so the protection comes from the fault.
  machine.faults.sdpOn = true;
  EXPECT_TRUE(sim::SdpEnabled(machine.adapters.back()));
  Write(0x10, 0x99);
  Wait(10 * Ms);
  EXPECT_EQ(Cells()[0x10], 0x00);
  ProtectionOff();  // the fault holds only until the part is switched off
  Write(0x10, 0x99);
  Wait(10 * Ms);
  EXPECT_EQ(Cells()[0x10], 0x99);
  EXPECT_FALSE(sim::SdpEnabled(machine.adapters.back()));
}

// ---------------------------------------------------------------------------
// The trace and the command counter.

TEST_F(PartFault, TheTraceShowsEveryAccessAndEveryDecodedCommand) {
  OpenCard("39SF010");
  std::ostringstream trace;
  // Set after OpenCard so that the lines made by opening the card stay out. The stream is local
  // and the machine belongs to the fixture, hence the reset to null before the test ends.
  machine.trace = &trace;
  // The counter may already have moved while the card was opened, so the test compares the
  // difference.
  std::uint64_t commands = machine.counters.commandsDecoded;
  Command(0x90);
  Read(1);
  Command(0xF0);
  ProgramByte(0x1234, 0x5A);
  MmioRead32(aperture + sim::PromPinsControlOffset);
  machine.trace = nullptr;
  // The three are the ID entry, the ID exit and the arming of the byte program. The data byte gets
  // its own trace line but doesn't count as a command.
  EXPECT_EQ(machine.counters.commandsDecoded - commands, 3u);

  std::istringstream lines(trace.str());
  std::vector<std::string> tails;
  for (std::string line; std::getline(lines, line);) {
    std::size_t blank = line.find(' ');
    ASSERT_NE(blank, std::string::npos) << line;
    // The point plus six digits take seven characters: in "12.345678 W" the blank is at 9 and the
    // point at 2. The time is then dropped, since only the rest of the line is compared.
    EXPECT_EQ(line.find('.'), blank - 7) << line;  // seconds with 6 decimals
    tails.push_back(line.substr(blank + 1));
  }
  // Addresses are offsets into the aperture, with the PROM window at 300000h, so 5555h shows as
  // 00305555. A decoded command's line follows the write that completed it. Byte accesses show two
  // digits, the 32-bit register read eight.
  std::vector<std::string> expected{"W 00305555 AA",
                                    "W 00302AAA 55",
                                    "W 00305555 90",
                                    "eeprom: software-id-entry",
                                    "R 00300001 B5",
                                    "W 00305555 AA",
                                    "W 00302AAA 55",
                                    "W 00305555 F0",
                                    "eeprom: software-id-exit",
                                    "W 00305555 AA",
                                    "W 00302AAA 55",
                                    "W 00305555 A0",
                                    "eeprom: byte-program armed",
                                    "W 00301234 5A",
                                    "eeprom: byte-program 01234 5A",
                                    "R 00001850 00000000"};
  EXPECT_EQ(tails, expected);
}

}  // namespace
}  // namespace sim_test
