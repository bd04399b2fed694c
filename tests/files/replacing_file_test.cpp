// The file a backup or a bench save is written to: whole or not at all.
#include "files/replacing_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/unfinished_files.h"
#include "support/device_nodes.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class Replacing : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = fs::temp_directory_path() /
                ("txprom-replacing-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(directory);
    fs::create_directories(directory);
  }
  void TearDown() override { fs::remove_all(directory); }
  std::string Path(const std::string& name) const { return (directory / name).string(); }
  bool Write(ReplacingFile& file, const Bytes& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file.stream) == bytes.size();
  }
  // Nothing but the named entries: no temporary file is left behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path directory;
};

TEST_F(Replacing, ANewFileAppearsOnlyWhenClosed) {
  ReplacingFile file;
  ASSERT_TRUE(file.Open(Path("new.rom")));
  ASSERT_TRUE(Write(file, Bytes(1000, 0x42)));
  EXPECT_FALSE(fs::exists(Path("new.rom")));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadFileBytes(Path("new.rom")), Bytes(1000, 0x42));
  EXPECT_EQ(Entries(), std::vector<std::string>{"new.rom"});
}

TEST_F(Replacing, AFileNotClosedLeavesTheOldBytesAndNoTemporary) {
  WriteFileBytes(Path("card.rom"), Bytes(500, 0x11));
  {
    ReplacingFile file;
    ASSERT_TRUE(file.Open(Path("card.rom")));
    ASSERT_TRUE(Write(file, Bytes(9, 0x22)));
  }
  EXPECT_EQ(ReadFileBytes(Path("card.rom")), Bytes(500, 0x11));
  EXPECT_EQ(Entries(), std::vector<std::string>{"card.rom"});
}

TEST_F(Replacing, AReplacedFileKeepsItsMode) {
  WriteFileBytes(Path("card.rom"), Bytes(10, 0x11));
  ASSERT_EQ(::chmod(Path("card.rom").c_str(), 0640), 0);
  ReplacingFile file;
  ASSERT_TRUE(file.Open(Path("card.rom")));
  ASSERT_TRUE(Write(file, Bytes(20, 0x22)));
  ASSERT_TRUE(file.Close());
  struct stat status {};
  ASSERT_EQ(::stat(Path("card.rom").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFileBytes(Path("card.rom")), Bytes(20, 0x22));
}

// Whose the file is once it is in place: a replaced file keeps its owner
// and group when the owner is root or the user who ran sudo; any other
// owner's file is made as a new one, the run's own; a new file in a folder
// the invoking user owns is theirs. The mode loses write for group and
// others and the special bits.
struct OwnerCase {
  const char* name;
  bool replaced;
  uid_t oldOwner;
  gid_t oldGroup;
  mode_t oldMode;
  bool folderOfTheInvokingUser;
  uid_t owner;
  gid_t group;
  mode_t mode;
};

constexpr uid_t InvokingUid = 65534;
constexpr gid_t InvokingGid = 65533;

const OwnerCase OwnerCases[] = {
    {"RootsFileStaysRoots", true, 0, 65532, 0664, false, 0, 65532, 0644},
    {"TheInvokingUsersStaysTheirs", true, InvokingUid, InvokingGid, 0666, false, InvokingUid,
     InvokingGid, 0644},
    // Root's group, which the run's new file has too, is kept as well.
    {"TheInvokingUsersInRootsGroupStaysTheirs", true, InvokingUid, 0, 0644, false, InvokingUid, 0,
     0644},
    {"AnotherUsersIsMadeAsANewOne", true, 65530, 65530, 0644, false, 0, 0, 0644},
    {"NoSpecialBitsSurvive", true, 0, 0, 06777, false, 0, 0, 0755},
    {"ANewFileIsTheRuns", false, 0, 0, 0, false, 0, 0, 0644},
    {"ANewFileInTheInvokingUsersFolderIsTheirs", false, 0, 0, 0, true, InvokingUid, InvokingGid,
     0644},
};

class WhoseFile : public Replacing, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(WhoseFile, IsTheRunsOrATrustedOwners) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
  const OwnerCase& c = GetParam();
  const mode_t savedMask = ::umask(022);
  ::setenv("SUDO_UID", std::to_string(InvokingUid).c_str(), 1);
  ::setenv("SUDO_GID", std::to_string(InvokingGid).c_str(), 1);
  if (c.folderOfTheInvokingUser) {
    ASSERT_EQ(::chown(directory.c_str(), InvokingUid, InvokingGid), 0);
  }
  if (c.replaced) {
    WriteFileBytes(Path("card.rom"), Bytes(10, 0x11));
    ASSERT_EQ(::chown(Path("card.rom").c_str(), c.oldOwner, c.oldGroup), 0);
    ASSERT_EQ(::chmod(Path("card.rom").c_str(), c.oldMode), 0);
  }
  ReplacingFile file;
  const bool written = file.Open(Path("card.rom")) && Write(file, Bytes(20, 0x22)) && file.Close();
  ::unsetenv("SUDO_UID");
  ::unsetenv("SUDO_GID");
  ::umask(savedMask);
  ASSERT_TRUE(written) << file.Refusal();
  struct stat status {};
  ASSERT_EQ(::stat(Path("card.rom").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, c.owner);
  EXPECT_EQ(status.st_gid, c.group);
  EXPECT_EQ(status.st_mode & 07777, c.mode);
  EXPECT_EQ(ReadFileBytes(Path("card.rom")), Bytes(20, 0x22));
}

INSTANTIATE_TEST_SUITE_P(Owners, WhoseFile, ::testing::ValuesIn(OwnerCases),
                         [](const auto& test) { return std::string(test.param.name); });

// As many links as the kernel follows (40): the file at the end of the
// chain is replaced, and every link stays.
TEST_F(Replacing, AChainOfFortyLinksReplacesTheFileAtItsEnd) {
  WriteFileBytes(Path("card.rom"), Bytes(10, 0x11));
  std::string next = "card.rom";
  for (int link = 40; link >= 1; --link) {
    const std::string name = "link" + std::to_string(link);
    fs::create_symlink(next, Path(name));
    next = name;
  }
  ReplacingFile file;
  ASSERT_TRUE(file.Open(Path("link1")));
  ASSERT_TRUE(Write(file, Bytes(20, 0x22)));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadFileBytes(Path("card.rom")), Bytes(20, 0x22));
  for (int link = 1; link <= 40; ++link) {
    EXPECT_TRUE(fs::is_symlink(Path("link" + std::to_string(link)))) << link;
  }
}

// New files get the mode a plain create gives them, the first and every one
// after it: the umask is the user's, and stays so.
TEST_F(Replacing, NewFilesGetTheModeOfThePlainCreateUnderTheUmask) {
  const mode_t saved = ::umask(022);
  for (const char* name : {"dump.part", "backup.rom"}) {
    ReplacingFile file;
    ASSERT_TRUE(file.Open(Path(name)));
    ASSERT_TRUE(Write(file, Bytes(4, 0x33)));
    ASSERT_TRUE(file.Close());
    struct stat status {};
    ASSERT_EQ(::stat(Path(name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u) << name;
  }
  EXPECT_EQ(::umask(saved), 022u) << "the umask was changed";
}

// The link stays a link; what it points at is replaced, also when that
// does not exist yet.
TEST_F(Replacing, ASymbolicLinkStaysAndItsTargetIsReplaced) {
  WriteFileBytes(Path("target.rom"), Bytes(10, 0x11));
  fs::create_symlink("target.rom", Path("link.rom"));
  fs::create_symlink("later.rom", Path("dangling.rom"));
  for (const char* name : {"link.rom", "dangling.rom"}) {
    ReplacingFile file;
    ASSERT_TRUE(file.Open(Path(name)));
    ASSERT_TRUE(Write(file, Bytes(30, 0x33)));
    ASSERT_TRUE(file.Close());
    EXPECT_TRUE(fs::is_symlink(Path(name)));
  }
  EXPECT_EQ(ReadFileBytes(Path("target.rom")), Bytes(30, 0x33));
  EXPECT_EQ(ReadFileBytes(Path("later.rom")), Bytes(30, 0x33));
}

// A device cannot be replaced: it is written directly. The null device is
// a node of the test's own, so that a fault replaces that one, not /dev's.
TEST_F(Replacing, ADeviceIsWrittenDirectly) {
  const std::string null = TestDeviceNode(Path("null"), "/dev/null");
  ASSERT_FALSE(null.empty());
  ReplacingFile file;
  ASSERT_TRUE(file.Open(null));
  ASSERT_TRUE(Write(file, Bytes(30, 0x33)));
  EXPECT_TRUE(file.Close());
  EXPECT_TRUE(fs::is_character_file(null));
}

// The longest name a folder takes still gets a temporary beside it: the
// temporary's name is cut to fit, never longer than NAME_MAX.
TEST_F(Replacing, ANameOfTheLongestLengthIsWritten) {
  const std::string longest(NAME_MAX, 'n');
  ReplacingFile file;
  ASSERT_TRUE(file.Open(Path(longest))) << file.Refusal();
  ASSERT_TRUE(Write(file, Bytes(30, 0x33)));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadFileBytes(Path(longest)), Bytes(30, 0x33));
  EXPECT_EQ(Entries(), std::vector<std::string>{longest});
}

// Each temporary is .NAME.txprom- and six letters or digits, as the next run
// that writes NAME recognises one that a killed run left.
std::vector<std::string> temporariesSeen;
fs::path momentFolder;

void NoteTheTemporary(FileMoment moment) {
  if (moment != FileMoment::TemporaryWritten) return;
  for (const auto& entry : fs::directory_iterator(momentFolder)) {
    const std::string name = entry.path().filename();
    if (name.rfind(".card.rom.", 0) == 0) temporariesSeen.push_back(name);
  }
}

TEST_F(Replacing, TemporariesAreNamedForTheFileTheyBecome) {
  temporariesSeen.clear();
  momentFolder = directory;
  UseFileMoments(NoteTheTemporary);
  for (int i = 0; i < 40; ++i) {
    ReplacingFile file;
    ASSERT_TRUE(file.Open(Path("card.rom")));
    ASSERT_TRUE(Write(file, Bytes(10, static_cast<std::uint8_t>(i))));
    ASSERT_TRUE(file.Close());
  }
  UseFileMoments(nullptr);
  ASSERT_EQ(temporariesSeen.size(), 40u);
  for (const std::string& name : temporariesSeen) {
    const std::string prefix = ".card.rom.txprom-";
    ASSERT_EQ(name.size(), prefix.size() + 6) << name;
    EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(name[i]))) << name;
    }
  }
}

// A file that the process reaches as one of its open descriptors (as
// /dev/stdout reaches a file the shell redirected to) is replaced by its
// path like any other: its old bytes are kept beside it.
TEST_F(Replacing, AFileReachedThroughAnOpenDescriptorIsReplacedByItsPath) {
  WriteFileBytes(Path("out.rom"), Bytes(10, 0x11));
  std::FILE* open = std::fopen(Path("out.rom").c_str(), "rb");
  ASSERT_NE(open, nullptr);
  const std::string procLink = "/proc/self/fd/" + std::to_string(::fileno(open));
  ReplacingFile file(OldBytes::Kept);
  ASSERT_TRUE(file.Open(procLink)) << file.Refusal();
  ASSERT_TRUE(Write(file, Bytes(20, 0x22)));
  ASSERT_TRUE(file.Close());
  std::fclose(open);
  EXPECT_EQ(ReadFileBytes(Path("out.rom")), Bytes(20, 0x22));
  EXPECT_EQ(ReadFileBytes(Path("out.rom.~1~")), Bytes(10, 0x11));
}

// Bytes that the file system refuses when the stream's buffer goes out
// (here a file-size limit, as a full disk would) make the close fail, and
// the old file stays as it was.
TEST_F(Replacing, BytesThatCannotReachTheDiskFailTheClose) {
  WriteFileBytes(Path("card.rom"), Bytes(500, 0x11));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool closed = true;
  {
    ReplacingFile file;
    if (file.Open(Path("card.rom"))) {
      Write(file, Bytes(4000, 0x22));  // stays in the stream's buffer
      closed = file.Close();
    }
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(closed);
  EXPECT_EQ(ReadFileBytes(Path("card.rom")), Bytes(500, 0x11));
  EXPECT_EQ(Entries(), std::vector<std::string>{"card.rom"});
}

TEST_F(Replacing, AMissingFolderFailsToOpen) {
  ReplacingFile file;
  EXPECT_FALSE(file.Open(Path("missing/card.rom")));
  EXPECT_EQ(file.stream, nullptr);
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
