// The images of an option ROM file, walked by their lengths and last-image
// flags: where the walk ends and why, and what the flash advises for a file
// whose bytes past the first ROM are another image.
#include "romimage/image_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "romimage/image_check.h"
#include "support/option_roms.h"

namespace {

using option_roms::Bytes;
using option_roms::Chain;
using option_roms::ChainPart;

// Files are built when a case runs: the image builder's tables are not
// there yet when the table of cases is made.
struct WalkCase {
  const char* name;
  Bytes (*file)();
  std::size_t images;
  ChainEnd end;
  std::uint32_t endOffset;
};

Bytes WithTrailingBytes(Bytes file) {
  file.resize(file.size() + 100, 0x00);
  return file;
}

// A whole second image, but for its signature: 55h, then 00h.
Bytes HalfASignatureNext() {
  Bytes file = Chain({{}, {.last = true}});
  file[0x10000 + 1] = 0x00;
  return file;
}

Bytes X86ThenEfi() {
  return Chain({{.vendorId = 0x8086, .units = 0x93},
                {.vendorId = 0x8086, .codeType = 3, .units = 0x40, .last = true}});
}

const WalkCase WalkCases[] = {
    {"OneImageFlaggedLast", [] { return Chain({{.last = true}}); }, 1, ChainEnd::LastImageFlag, 0},
    {"X86ThenEfi", X86ThenEfi, 2, ChainEnd::LastImageFlag, 0x93 * 512},
    {"TheFileEndsWhereTheNextWouldBegin", [] { return Chain({{}}); }, 1, ChainEnd::FileEnd,
     0x10000},
    {"NoHeaderWhereTheNextWouldBegin", [] { return WithTrailingBytes(Chain({{}})); }, 1,
     ChainEnd::NoImageHeader, 0x10000},
    {"HalfASignatureWhereTheNextWouldBegin", HalfASignatureNext, 1, ChainEnd::NoImageHeader,
     0x10000},
    // Only bit 7 says last: the other bits of the indicator are reserved.
    {"OtherIndicatorBitsSayNothing", [] { return Chain({{.otherIndicatorBits = 0x7F}}); }, 1,
     ChainEnd::FileEnd, 0x10000},
    {"ALengthOfZero", [] { return Chain({{.units = 0}}); }, 1, ChainEnd::ZeroLength, 0},
    {"NoSignature", [] { return Bytes(64, 0x00); }, 0, ChainEnd::NoImageHeader, 0},
};

class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, StopsWhereTheChainSays) {
  const WalkCase& c = GetParam();
  const Bytes file = c.file();
  const ImageChain chain = WalkImages(file.data(), static_cast<std::uint32_t>(file.size()));
  EXPECT_EQ(chain.images.size(), c.images);
  EXPECT_EQ(chain.end, c.end);
  EXPECT_EQ(chain.endOffset, c.endOffset);
}

INSTANTIATE_TEST_SUITE_P(Files, Walk, ::testing::ValuesIn(WalkCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Walk, GivesEachImagesFields) {
  const Bytes file = X86ThenEfi();
  const ImageChain chain = WalkImages(file.data(), static_cast<std::uint32_t>(file.size()));
  ASSERT_EQ(chain.images.size(), 2u);
  EXPECT_EQ(chain.images[0].offset, 0u);
  EXPECT_EQ(chain.images[0].length, 0x93u * 512);
  EXPECT_EQ(chain.images[0].vendorId, 0x8086);
  EXPECT_FALSE(chain.images[0].last);
  EXPECT_EQ(chain.images[1].offset, 0x93u * 512);
  EXPECT_EQ(chain.images[1].codeType, 3);
  EXPECT_STREQ(CodeTypeName(chain.images[1].codeType), "EFI");
  EXPECT_TRUE(chain.images[1].last);
  EXPECT_EQ(CodeTypeName(7), nullptr);
}

// Bytes past the ROM that are padding may be cut away; a further image may
// not, and the advice does not say to.
TEST(FurtherImage, TakesTheCutAwayAdviceBack) {
  const Bytes padded = WithTrailingBytes(Chain({{.last = true}}));
  const ImageCheck pad =
      CheckImageForFlash(padded.data(), static_cast<std::uint32_t>(padded.size()), false, 0x20000);
  ASSERT_EQ(pad.problem, ImageProblem::LongerThanRom);
  EXPECT_FALSE(pad.furtherImage);
  EXPECT_NE(AdviseOnImageProblem(pad, "x.rom").find("head -c"), std::string::npos);

  const Bytes two = Chain({{}, {.codeType = 3, .units = 0x40, .last = true}});
  const ImageCheck chained =
      CheckImageForFlash(two.data(), static_cast<std::uint32_t>(two.size()), false, 0x20000);
  ASSERT_EQ(chained.problem, ImageProblem::LongerThanRom);
  EXPECT_TRUE(chained.furtherImage);
  const std::string advice = AdviseOnImageProblem(chained, "x.rom");
  EXPECT_EQ(advice.find("head -c"), std::string::npos) << advice;
  EXPECT_NE(advice.find("Further images follow the first"), std::string::npos) << advice;
}

}  // namespace
