// Whether a file just written outlasts a restart, judged by what it is and
// the file system it is on: a file in memory (here /dev/shm, a tmpfs) does
// not; a pipe or a device there keeps nothing, and so is never warned of.
#include "files/file_storage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr long TmpfsMagic = 0x01021994;

class StorageInMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    struct statfs system {};
    if (::statfs("/dev/shm", &system) != 0 || system.f_type != TmpfsMagic) {
      GTEST_SKIP() << "no tmpfs at /dev/shm";
    }
    std::string pattern = "/dev/shm/txprom-storage-XXXXXX";
    folder = ::mkdtemp(pattern.data());
  }
  void TearDown() override {
    if (folder.empty()) return;
    ::unlink((folder + "/file").c_str());
    ::unlink((folder + "/pipe").c_str());
    ::rmdir(folder.c_str());
  }
  std::string folder;
};

TEST_F(StorageInMemory, AFileThereIsLostAtTheRestart) {
  const int fd = ::open((folder + "/file").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(StorageOfFile(fd), FileStorage::InMemory);
  ::close(fd);
}

TEST_F(StorageInMemory, APipeThereKeepsNothingToLose) {
  ASSERT_EQ(::mkfifo((folder + "/pipe").c_str(), 0600), 0);
  const int fd = ::open((folder + "/pipe").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(StorageOfFile(fd), FileStorage::Lasting);
  ::close(fd);
}

TEST(Storage, ADescriptorThatIsNoFileIsLasting) {
  EXPECT_EQ(StorageOfFile(-1), FileStorage::Lasting);
  EXPECT_EQ(FileMayNotLastText("x.rom", FileStorage::Lasting), "");
}

}  // namespace
