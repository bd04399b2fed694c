#include "operations/loaded_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "host/console_output.h"
#include "operations/operation_file.h"
#include "operations/run_state.h"
#include "platform/sim/machine.h"
#include "support/rom_fixture.h"

namespace rom_test {
namespace {

constexpr const char* ReadFailed = "ERROR! Error reading file into buffer.\n";

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = sim::FillerByte(static_cast<std::uint32_t>(i) + seed);
  }
  return bytes;
}

class FileLoading : public ::testing::Test {
 protected:
  void SetUp() override { CaptureConsoleOutput(&output); }
  void TearDown() override { CaptureConsoleOutput(nullptr); }
  RunState run;
  std::string output;
};

struct LoadCase {
  const char* name;
  std::size_t fileSize;
  std::uint32_t loaded;
};

// Names the case in failure reports instead of dumping its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class FileLoadingSizes : public FileLoading, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(FileLoadingSizes, LoadsTheWholeFileFromTheStart) {
  const LoadCase& c = GetParam();
  std::vector<std::uint8_t> bytes = Pattern(c.fileSize, 7);
  MemoryFile file(bytes);  // left at its end: the load must rewind

  EXPECT_TRUE(ReadFileIntoBuffer(file.stream, run.loadedImage, "new.rom"));
  EXPECT_EQ(run.loadedImage.LoadedImageLength(), c.loaded);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + c.loaded, run.loadedImage.bytes.begin()));
  EXPECT_EQ(run.loadedImage.cutAtCapacity, c.fileSize > LoadedImageCapacity);
  EXPECT_EQ(output, "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileLoadingSizes,
    ::testing::Values(LoadCase{"OneByte", 1, 1}, LoadCase{"HundredBytes", 100, 100},
                      LoadCase{"Exactly64K", 65536, 65536},
                      LoadCase{"SeventyThousand", 70000, 70000},
                      LoadCase{"LargestRom", 130560, 130560},
                      LoadCase{"Capacity", LoadedImageCapacity, LoadedImageCapacity},
                      LoadCase{"PastTheCapacity", LoadedImageCapacity + 1, LoadedImageCapacity}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(FileLoading, EmptyFileFailsWithItsMessage) {
  MemoryFile longer(Pattern(1000, 0));
  ASSERT_TRUE(ReadFileIntoBuffer(longer.stream, run.loadedImage, "new.rom"));
  output.clear();

  MemoryFile empty;
  EXPECT_FALSE(ReadFileIntoBuffer(empty.stream, run.loadedImage, "new.rom"));
  EXPECT_EQ(run.loadedImage.LoadedImageLength(), 0u);
  EXPECT_EQ(output, ReadFailed);
}

TEST_F(FileLoading, UnreadableStreamFailsWithItsMessage) {
  // A stream opened for writing only yields no byte to read.
  std::string path = ::testing::TempDir() + "txprom-write-only.rom";
  std::FILE* stream = std::fopen(path.c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  std::fputs("data", stream);
  EXPECT_FALSE(ReadFileIntoBuffer(stream, run.loadedImage, "new.rom"));
  std::fclose(stream);
  std::remove(path.c_str());
  EXPECT_EQ(run.loadedImage.LoadedImageLength(), 0u);
  EXPECT_EQ(output, ReadFailed);
}

// A second file of the run replaces the first, however much shorter.
TEST_F(FileLoading, ShorterFileIsAllThatIsLoaded) {
  std::vector<std::uint8_t> first = Pattern(5000, 1);
  std::vector<std::uint8_t> second = Pattern(100, 99);
  MemoryFile a(first);
  MemoryFile b(second);
  ASSERT_TRUE(ReadFileIntoBuffer(a.stream, run.loadedImage, "new.rom"));
  ASSERT_TRUE(ReadFileIntoBuffer(b.stream, run.loadedImage, "new.rom"));
  EXPECT_EQ(run.loadedImage.LoadedImageLength(), 100u);
  EXPECT_TRUE(std::equal(second.begin(), second.end(), run.loadedImage.bytes.begin()));
}

TEST(OpenFileHandle, CloseReportsTheResultOnce) {
  OpenFile none;
  EXPECT_FALSE(none.Close());

  OpenFile file(std::tmpfile());
  ASSERT_NE(file.stream, nullptr);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(file.stream, nullptr);
  EXPECT_FALSE(file.Close());
}

// A file of a compare or flash that will not close: the line on standard
// output, the reason on standard error, and status 7.
TEST_F(FileLoading, AFileThatWillNotCloseIsReportedByName) {
  sim::Machine machine;  // for the failure beeps
  sim::UseMachine(&machine);
  OpenFile file(std::tmpfile());
  ASSERT_NE(file.stream, nullptr);
  ::close(::fileno(file.stream));  // its descriptor is gone behind the stream's back
  std::string errors;
  CaptureConsoleErrors(&errors);
  EXPECT_EQ(CloseReadFile(run.feedback, file, "new.rom"), Stop{ExitFileNotClosed});
  CaptureConsoleErrors(nullptr);
  sim::UseMachine(nullptr);
  EXPECT_EQ(machine.tones.size(), 3u);
  EXPECT_EQ(output, "ERROR: Closing file new.rom.\n");
  EXPECT_NE(errors.find("cannot close new.rom: "), std::string::npos) << errors;
}

// A file too short to hold a signature is said to be no image as well.
TEST_F(FileLoading, ATwoByteFileThatIsNoImageIsSaidToBeNone) {
  std::string errors;
  CaptureConsoleErrors(&errors);
  run.loadedImage.bytes = {'P', 'K'};
  WarnIfNoImage(run.loadedImage, "two.rom");
  CaptureConsoleErrors(nullptr);
  EXPECT_NE(errors.find("two.rom"), std::string::npos) << errors;
}

}  // namespace
}  // namespace rom_test
