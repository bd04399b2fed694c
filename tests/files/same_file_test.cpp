// Whether two names of the command line reach one file, as the refusals of
// -b, --dump and -f onto one another judge it.
#include "files/same_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class SameFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/same-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    std::ofstream(folder + "/image.rom") << "image";
    std::ofstream(folder + "/other.rom") << "other";
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string At(const std::string& name) const { return folder + "/" + name; }

  std::string folder;
};

TEST_F(SameFile, NamesOfOneFile) {
  std::filesystem::create_hard_link(At("image.rom"), At("hard.rom"));
  std::filesystem::create_symlink(At("image.rom"), At("soft.rom"));
  EXPECT_TRUE(NameSameFile(At("image.rom").c_str(), At("image.rom").c_str()));
  EXPECT_TRUE(NameSameFile(At("image.rom").c_str(), (folder + "/./image.rom").c_str()));
  EXPECT_TRUE(NameSameFile(At("image.rom").c_str(), At("hard.rom").c_str()));
  EXPECT_TRUE(NameSameFile(At("soft.rom").c_str(), At("image.rom").c_str()));
  // A backup not written yet, named twice.
  EXPECT_TRUE(NameSameFile(At("new.rom").c_str(), (folder + "/x/../new.rom").c_str()));
}

TEST_F(SameFile, NamesOfTwoFiles) {
  EXPECT_FALSE(NameSameFile(At("image.rom").c_str(), At("other.rom").c_str()));
  EXPECT_FALSE(NameSameFile(At("image.rom").c_str(), At("new.rom").c_str()));
  EXPECT_FALSE(NameSameFile(At("new.rom").c_str(), At("image.rom").c_str()));
  EXPECT_FALSE(NameSameFile(At("new.rom").c_str(), At("newer.rom").c_str()));
}

// Names the system cannot look up (longer than a path may be) are never
// taken for one file: the run goes on, and the open says what is wrong.
TEST_F(SameFile, NamesThatCannotBeLookedUpAreNotTheSame) {
  const std::string longName = folder + "/" + std::string(5000, 'a');
  const std::string otherLong = folder + "/" + std::string(5000, 'b');
  EXPECT_FALSE(NameSameFile(longName.c_str(), otherLong.c_str()));
  EXPECT_FALSE(NameSameFile(longName.c_str(), At("image.rom").c_str()));
  EXPECT_FALSE(NameSameFile(At("image.rom").c_str(), longName.c_str()));
}

}  // namespace
