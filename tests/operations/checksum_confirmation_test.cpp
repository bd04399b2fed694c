// An image whose checksum a system BIOS would refuse: the flash warns, asks
// for a typed YES (under -f too, once for a bare file name), writes nothing
// without it, and after a failure does not send the user back to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "operations/operations_fixture.h"
#include "romimage/image_check.h"
#include "romimage/rom_crc.h"

namespace {

using namespace operations_test;
using Bytes = std::vector<std::uint8_t>;

// The new image with one byte of its filler moved by 6: its sum is 06h.
Bytes WrongSumImage() {
  Bytes image = NewImage();
  image[0x8000] = static_cast<std::uint8_t>(image[0x8000] + 6);
  return image;
}

const std::string Prompt = "Type \"YES\" to confirm (all caps):  ";

class ChecksumConfirmation : public ProgramRun {
 protected:
  void SetUp() override {
    ProgramRun::SetUp();
    AddAdapter();
    before = sim::EepromContents(machine.adapters[0]);
    WriteFileBytes(TempPath("new.rom"), WrongSumImage());
  }
  std::string Warning() const {
    return "tx_prom: warning: the 8-bit checksum of " + TempPath("new.rom") +
           " over its first 65536 bytes (byte 02h x 512) is 06h, not 00h; a system BIOS will "
           "not start a card whose ROM checksum is wrong.\n";
  }
  // The line before the prompt: the file, its version and ~CRC32, the card.
  std::string AboutToWrite() const {
    const Bytes image = WrongSumImage();
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08Xh", ~RomCrc(image.data(), 0x10000));
    return "tx_prom: about to write " + TempPath("new.rom") + " (BIOS version 03.22.00.42.02, " +
           "~CRC32 " + crc +
           ") to the GeForce2 MX (device 0110h, subsystem ID 0000h) at bus 01h, device 00h, "
           "function 0\n";
  }
  std::string NotFlashed() const {
    return "tx_prom: " + TempPath("new.rom") +
           " was not flashed: a system BIOS would not start the card with its checksum; nothing "
           "was written. Use an image whose checksum is right, or type YES to flash it anyway.\n";
  }
  bool PartHolds(const Bytes& image) const {
    const Bytes& cells = sim::EepromContents(machine.adapters[0]);
    return std::equal(image.begin(), image.end(), cells.begin());
  }
  // A byte that the flash must change and that never takes the new value.
  void StickAByteTheFlashChanges() {
    const Bytes image = NewImage();
    std::uint32_t at = 0;
    while (at < image.size() && image[at] == before[at]) ++at;
    machine.faults.stuckBytes = {at};
  }
  static int Count(const std::string& text, const std::string& piece) {
    int count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + 1)) {
      ++count;
    }
    return count;
  }
  Bytes before;
};

TEST_F(ChecksumConfirmation, AnythingButYesUnderDashFWritesNothing) {
  machine.lines = {"yes"};
  EXPECT_EQ(Run({"-f", TempPath("new.rom")}), 9) << output << errors;
  EXPECT_EQ(errors, Warning() + AboutToWrite() + NotFlashed());
  EXPECT_EQ(Count(output, Prompt), 1);
  EXPECT_EQ(sim::EepromContents(machine.adapters[0]), before) << "the part changed";
}

TEST_F(ChecksumConfirmation, YesFlashesItAnyway) {
  machine.lines = {"YES"};
  EXPECT_EQ(Run({"-f", TempPath("new.rom")}), 0) << output << errors;
  EXPECT_EQ(errors, Warning() + AboutToWrite());
  EXPECT_TRUE(PartHolds(WrongSumImage()));
}

// A bare file name asks once, not twice.
TEST_F(ChecksumConfirmation, ABareFileNameAsksOnce) {
  const std::string bare = std::filesystem::relative(TempPath("new.rom")).string();
  machine.lines = {"YES", "YES"};
  EXPECT_EQ(Run({bare}), 0) << output << errors;
  EXPECT_EQ(Count(output, Prompt), 1);
  EXPECT_TRUE(PartHolds(WrongSumImage()));

  machine.lines = {"no"};
  EXPECT_EQ(Run({bare}), 9) << output << errors;
}

// After a failure the image that was refused by its checksum is no image to
// flash again; the backup of the run is.
TEST_F(ChecksumConfirmation, AFailedFlashSendsTheUserToAGoodImage) {
  StickAByteTheFlashChanges();
  machine.lines = {"YES"};
  EXPECT_EQ(Run({"-f", TempPath("new.rom")}), 1) << output << errors;
  EXPECT_NE(errors.find("flash the backup of this card or a known good image now: tx_prom -f "
                        "FILE\n"),
            std::string::npos)
      << errors;

  machine.lines = {"YES"};
  errors.clear();
  EXPECT_EQ(Run({"-b", TempPath("old.rom"), "-f", TempPath("new.rom")}), 1) << output << errors;
  EXPECT_NE(errors.find("flash a good image now: tx_prom -f " + TempPath("old.rom") + "\n"),
            std::string::npos)
      << errors;
}

TEST_F(ChecksumConfirmation, ASoundImageIsNamedForTheRetry) {
  WriteFileBytes(TempPath("sound.rom"), NewImage());
  StickAByteTheFlashChanges();
  EXPECT_EQ(Run({"-f", TempPath("sound.rom")}), 1) << output << errors;
  EXPECT_NE(errors.find("flash a good image now: tx_prom -f " + TempPath("sound.rom") + "\n"),
            std::string::npos)
      << errors;
}

// A name with an escape and a line end: the advice stays one line, shows no
// raw escape, and reads back as the name in bash; the utility's own lines
// on standard output keep the name as it is.
TEST_F(ChecksumConfirmation, ANameWithControlCharactersStaysOnOneLineInTheAdvice) {
  const std::string name = TempPath("\x1B[2Jesc\n.rom");
  WriteFileBytes(name, NewImage());
  StickAByteTheFlashChanges();
  EXPECT_EQ(Run({"-f", name}), 1) << output << errors;
  const std::string quoted = "$'" + TempPath("") + "\\e[2Jesc\\n.rom'";
  EXPECT_NE(errors.find("flash a good image now: tx_prom -f " + quoted + "\n"), std::string::npos)
      << errors;
  EXPECT_EQ(errors.find('\x1B'), std::string::npos) << "a raw escape: " << errors;
  EXPECT_EQ(Count(errors, "\n"), Count(errors, "tx_prom: ")) << "a line split: " << errors;
  EXPECT_NE(output.find("Writing Flash with file " + name + ".\n"), std::string::npos) << output;
}

// ---- the one checksum rule ----

struct ChecksumCase {
  const char* name;
  Bytes bytes;
  ChecksumOutcome outcome;
  std::uint8_t sum;
  const char* problem;  // for a file named x.rom; "" when a BIOS starts it
};

Bytes Header(std::uint8_t units, std::size_t length) {
  Bytes bytes(length, 0);
  bytes[0] = 0x55;
  bytes[1] = 0xAA;
  bytes[2] = units;
  return bytes;
}

const ChecksumCase ChecksumCases[] = {
    // 55h + AAh + 01h = 100h: a sum of 0 over 512 bytes.
    {"SumsToZero", Header(1, 512), ChecksumOutcome::Sound, 0x00, ""},
    {"OnlyTheDeclaredLengthCounts",
     [] {
       Bytes b = Header(1, 600);
       b[550] = 0x42;
       return b;
     }(),
     ChecksumOutcome::Sound, 0x00, ""},
    {"WrongSum",
     [] {
       Bytes b = Header(1, 512);
       b[100] = 6;
       return b;
     }(),
     ChecksumOutcome::Sound, 0x06,
     "the 8-bit checksum of x.rom over its first 512 bytes (byte 02h x 512) is 06h, not 00h"},
    {"NoLength", Header(0, 512), ChecksumOutcome::NoLength, 0,
     "x.rom declares a length of 0 at byte 02h, so it has no checksum a system BIOS would "
     "accept"},
    {"FileShorter", Header(2, 1000), ChecksumOutcome::FileShorter, 0,
     "x.rom is shorter than the 1024 bytes its byte 02h declares, so it has no checksum a system "
     "BIOS would accept"},
    {"TwoBytes", Bytes{0x55, 0xAA}, ChecksumOutcome::FileShorter, 0,
     "x.rom ends before its byte 02h, so it has no checksum a system BIOS would accept"},
};

class Checksum : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(Checksum, IsTheSumOfByte02hTimes512Bytes) {
  const ChecksumCase& c = GetParam();
  const RomChecksum checksum =
      RomChecksumOf(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
  EXPECT_EQ(checksum.outcome, c.outcome);
  EXPECT_EQ(checksum.sum, c.sum);
  EXPECT_EQ(checksum.Starts(), std::string(c.problem).empty());
  EXPECT_EQ(DescribeChecksumProblem(checksum, "x.rom"), c.problem);
}

INSTANTIATE_TEST_SUITE_P(Rule, Checksum, ::testing::ValuesIn(ChecksumCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
