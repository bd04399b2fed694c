// Finding the run that holds an adapter, from the kernel's list of locks.
#include "platform/linux/lock_holder.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

namespace {

// Gives FindLockHolder a fixed list of locks and checks which process it returns for a file,
// identified by device and inode. The list repeats one inode on two devices and includes a process
// that is still waiting, so a match on the inode alone is not enough.
constexpr const char* Locks =
    "1: POSIX  ADVISORY  WRITE 811 00:19:1040 0 EOF\n"
    "2: FLOCK  ADVISORY  WRITE 4242 00:16:31337 0 EOF\n"
    "2: -> FLOCK  ADVISORY  WRITE 4343 00:16:31337 0 EOF\n"
    "3: FLOCK  ADVISORY  WRITE 99 08:01:31337 0 EOF\n";

struct HolderCase {
  const char* name;
  const char* locks;
  // The list writes device numbers in hex: 00:16 is minor 0x16, which is 22 in decimal.
  unsigned major;
  unsigned minor;
  ino_t inode;
  // 0 means that no holder was found, which is also the answer for a line that cannot be read.
  pid_t holder;
};

class LockHolder : public ::testing::TestWithParam<HolderCase> {};

TEST_P(LockHolder, IsTheProcessOfTheLineForThatFile) {
  const HolderCase& c = GetParam();
  EXPECT_EQ(FindLockHolder(c.locks, makedev(c.major, c.minor), c.inode), c.holder);
}

// In HeldByOne, 4343 is marked "->" because it waits for the lock; the holder is 4242.
INSTANTIATE_TEST_SUITE_P(
    ProcLocks, LockHolder,
    ::testing::Values(
        HolderCase{"HeldByOne", Locks, 0x00, 0x16, 31337, 4242},
        HolderCase{"SameInodeOnAnotherDevice", Locks, 0x08, 0x01, 31337, 99},
        HolderCase{"NoLineForTheFile", Locks, 0x00, 0x16, 31338, 0},
        HolderCase{"Empty", "", 0x00, 0x16, 31337, 0},
        HolderCase{"CutShortLine", "2: FLOCK  ADVISORY  WRITE\n", 0x00, 0x16, 31337, 0},
        HolderCase{"NotANumber", "2: FLOCK ADVISORY WRITE x1 00:16:31337 0 EOF\n", 0x00, 0x16,
                   31337, 0},
        // found by fuzzing: a number past any process read as one
        HolderCase{"TooLarge", "2: FLOCK ADVISORY WRITE 039900000000000000 00:16:31337 0 EOF\n",
                   0x00, 0x16, 31337, 0}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
