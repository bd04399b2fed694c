// Whether a file just written outlasts a restart, judged by what it is and
// the file system it is on: a device keeps nothing, and so is never warned
// of, even where its file system is in memory (/dev, a devtmpfs). A file in
// memory is the bench's save test's case (tests/sim).
#include "files/file_storage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr long TmpfsMagic = 0x01021994;

TEST(Storage, ADeviceOnAFileSystemInMemoryKeepsNothingToLose) {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct statfs system {};
  if (::fstatfs(fd, &system) != 0 || system.f_type != TmpfsMagic) {
    ::close(fd);
    GTEST_SKIP() << "/dev is no file system in memory here";
  }
  EXPECT_EQ(StorageOfFile(fd), FileStorage::Lasting);
  ::close(fd);
}

TEST(Storage, ADescriptorThatIsNoFileIsLasting) {
  EXPECT_EQ(StorageOfFile(-1), FileStorage::Lasting);
  EXPECT_EQ(FileMayNotLastText("x.rom", FileStorage::Lasting), "");
}

}  // namespace
