// Root's files: no other user steers what tx_prom -b writes, where it
// writes it, or what it later flashes. Whole runs through the Linux host as
// root, against targets that another user (a uid with no account) made in
// a sticky folder and in a folder open to all that is not sticky; each row
// checks the status, the line on standard error, and the bytes, owner and
// mode of every file in every folder afterwards. The rows hold whatever the
// host's protected_symlinks, protected_regular and protected_fifos say:
// tx_prom refuses before the kernel would.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "card_images.h"
#include "files/unfinished_files.h"
#include "simulated_card.h"
#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using namespace card_images;

constexpr uid_t Other = 54321;     // another user of the PC, with no account
constexpr uid_t Invoking = 54322;  // the user who ran sudo

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// What a folder holds: each entry's kind, owner, mode and bytes (a link's
// target).
struct Entry {
  char kind;
  uid_t uid;
  gid_t gid;
  mode_t mode;
  std::string content;
  bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

Snapshot Take(const fs::path& folder) {
  Snapshot entries;
  for (const fs::directory_entry& found : fs::directory_iterator(folder)) {
    struct stat status {};
    ::lstat(found.path().c_str(), &status);
    Entry entry{'?', status.st_uid, status.st_gid, status.st_mode & 07777, ""};
    if (S_ISLNK(status.st_mode)) {
      entry.kind = 'l';
      entry.content = fs::read_symlink(found.path()).string();
    } else if (S_ISREG(status.st_mode)) {
      entry.kind = 'f';
      const std::vector<std::uint8_t> bytes = ReadFileBytes(found.path().string());
      entry.content.assign(bytes.begin(), bytes.end());
    } else if (S_ISFIFO(status.st_mode)) {
      entry.kind = 'p';
    } else if (S_ISCHR(status.st_mode)) {
      entry.kind = 'c';
      entry.content =
          std::to_string(major(status.st_rdev)) + ":" + std::to_string(minor(status.st_rdev));
    }
    entries[found.path().filename().string()] = entry;
  }
  return entries;
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Runs make as that user: a child that gives up root for the uid, with no
// groups of root's.
void AsUser(uid_t user, const std::function<void()>& make) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
        ::setresuid(user, user, user) != 0) {
      ::_exit(2);
    }
    make();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "as uid " << user << ": " << status;
}

void AsOtherUser(const std::function<void()>& make) { AsUser(Other, make); }

enum class Folder { Sticky, OpenNotSticky };

class RootsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, as tx_prom runs";
    std::string pattern = (fs::temp_directory_path() / "txprom-root-files-XXXXXX").string();
    base = ::mkdtemp(pattern.data());
    fs::permissions(base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    Make("sticky", 01777);
    Make("open", 0777);
    Make("root", 0755);
    Make("devices", 0755);
    Make("home", 0755);
    Make("saves", 0755);
    ASSERT_EQ(::chown((base / "home").c_str(), Invoking, Invoking), 0);
    WriteFileBytes((base / "root/root.file").string(), {'r', 'o', 'o', 't'});
    ::chmod((base / "root/root.file").c_str(), 0600);
    // A node with /dev/zero's numbers, which opens harmlessly should a fault
    // open it: a node with another device's numbers is that device.
    ASSERT_EQ(::mknod((base / "devices/zero").c_str(), S_IFCHR | 0666, ::makedev(1, 5)), 0);
  }
  void TearDown() override {
    UseFileMoments(nullptr);
    if (!base.empty()) fs::remove_all(base);
  }

  void Make(const char* name, mode_t mode) {
    fs::create_directory(base / name);
    ::chmod((base / name).c_str(), mode);
  }

  std::map<std::string, Snapshot> Everything() const {
    std::map<std::string, Snapshot> all;
    for (const char* folder : {"sticky", "open", "root", "devices", "home", "saves"}) {
      all[folder] = Take(base / folder);
    }
    return all;
  }

  CardRunResult Backup(const std::string& path, const std::vector<std::string>& environment = {}) {
    card.environment = environment;
    return card.Run({"-b", path});
  }

  fs::path base;
  SimulatedCard card{"W29EE512", OldImage()};
};

// ---- the targets ----

enum class Target {
  OtherUsersLinkToRootsFile,
  OtherUsersLinkToADevice,
  ChainThroughAnOtherUsersLink,
  RootsOwnLink,
  OtherUsersFile,
  OtherUsersFifo,
  NewFile,
};

struct TargetCase {
  const char* name;
  Target target;
  Folder folder;
  const char* line;  // what the refusal says after the target's path; nullptr: written
};

const char* const NotSticky =
    " would be in FOLDER, a folder other users may write that is not sticky, where any of them "
    "could put another file in its place before it is flashed back";
const char* const TheirFile =
    " belongs to uid 54321 in FOLDER, a folder other users may write, and tx_prom writes no file "
    "of theirs there (its owner could change what it holds before it is flashed back)";
const char* const TheirLink =
    " is a symbolic link of uid 54321 in FOLDER, a folder other users may write, and tx_prom "
    "follows no such link (its owner could point it at any file or device root may write)";

const TargetCase TargetCases[] = {
    {"OtherUsersLinkToRootsFileInASticky", Target::OtherUsersLinkToRootsFile, Folder::Sticky,
     TheirLink},
    {"OtherUsersLinkToRootsFileInAnOpen", Target::OtherUsersLinkToRootsFile, Folder::OpenNotSticky,
     TheirLink},
    {"OtherUsersLinkToADeviceInASticky", Target::OtherUsersLinkToADevice, Folder::Sticky,
     TheirLink},
    {"OtherUsersLinkToADeviceInAnOpen", Target::OtherUsersLinkToADevice, Folder::OpenNotSticky,
     TheirLink},
    {"ChainThroughAnOtherUsersLinkInASticky", Target::ChainThroughAnOtherUsersLink, Folder::Sticky,
     TheirLink},
    {"ChainThroughAnOtherUsersLinkInAnOpen", Target::ChainThroughAnOtherUsersLink,
     Folder::OpenNotSticky, TheirLink},
    {"RootsOwnLinkInASticky", Target::RootsOwnLink, Folder::Sticky, nullptr},
    {"RootsOwnLinkInAnOpen", Target::RootsOwnLink, Folder::OpenNotSticky, nullptr},
    {"OtherUsersFileInASticky", Target::OtherUsersFile, Folder::Sticky, TheirFile},
    {"OtherUsersFileInAnOpen", Target::OtherUsersFile, Folder::OpenNotSticky, TheirFile},
    {"OtherUsersFifoInASticky", Target::OtherUsersFifo, Folder::Sticky, TheirFile},
    {"OtherUsersFifoInAnOpen", Target::OtherUsersFifo, Folder::OpenNotSticky, TheirFile},
    {"NewFileInASticky", Target::NewFile, Folder::Sticky, nullptr},
    {"NewFileInAnOpen", Target::NewFile, Folder::OpenNotSticky, NotSticky},
};

class RootsFileTarget : public RootsFiles, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(RootsFileTarget, IsWrittenOnlyWhereNoOtherUserCanSteerIt) {
  const TargetCase& c = GetParam();
  const fs::path folder = base / (c.folder == Folder::Sticky ? "sticky" : "open");
  const std::string rootFile = (base / "root/root.file").string();
  const std::string zero = (base / "devices/zero").string();
  const std::string x = (folder / "x.rom").string();
  std::string refusedAt = x;
  switch (c.target) {
    case Target::OtherUsersLinkToRootsFile:
      AsOtherUser([&] { ::symlink(rootFile.c_str(), x.c_str()); });
      break;
    case Target::OtherUsersLinkToADevice:
      AsOtherUser([&] { ::symlink(zero.c_str(), x.c_str()); });
      break;
    case Target::ChainThroughAnOtherUsersLink:
      ::symlink("y", x.c_str());
      AsOtherUser([&] { ::symlink(rootFile.c_str(), (folder / "y").c_str()); });
      refusedAt = (folder / "y").string();
      break;
    case Target::RootsOwnLink:
      ::symlink(rootFile.c_str(), x.c_str());
      break;
    case Target::OtherUsersFile:
      AsOtherUser([&] { WriteFileBytes(x, {'t', 'h', 'e', 'i', 'r', 's'}); });
      break;
    case Target::OtherUsersFifo:
      AsOtherUser([&] { ::mkfifo(x.c_str(), 0644); });
      break;
    case Target::NewFile:
      break;
  }
  // The node opens as a device on this file system, and inotify sees it.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(watch, zero.c_str(), IN_OPEN), 0);
  ::close(::open(zero.c_str(), O_RDONLY));
  char events[4096];
  ASSERT_GT(::read(watch, events, sizeof events), 0) << "no IN_OPEN from the test's own open";

  const std::map<std::string, Snapshot> before = Everything();
  const CardRunResult run = Backup(x);
  std::map<std::string, Snapshot> after = Everything();
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "the device node was opened";
  ::close(watch);

  if (c.line != nullptr) {
    std::string line = c.line;
    line.replace(line.find("FOLDER"), 6, folder.string());
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    EXPECT_TRUE(Contains(run.out, "Cannot open file: " + x + ".\n")) << run.out;
    EXPECT_EQ(run.err, "tx_prom: " + refusedAt + line +
                           "; nothing was written. Save to a folder of your own instead, as: "
                           "tx_prom -b ~/x.rom\n");
    EXPECT_EQ(after, before);
    return;
  }
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const std::string rom = Text(OldImage());
  if (c.target == Target::RootsOwnLink) {
    // Followed: root's file holds the backup, its old bytes beside it.
    EXPECT_EQ(after["root"]["root.file"], (Entry{'f', 0, 0, 0600, rom}));
    EXPECT_EQ(after["root"]["root.file.~1~"], (Entry{'f', 0, 0, 0600, "root"}));
    after["root"] = before.at("root");
  } else {
    EXPECT_EQ(after[folder.filename()]["x.rom"], (Entry{'f', 0, 0, 0644, rom}));
    after[folder.filename()].erase("x.rom");
  }
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Targets, RootsFileTarget, ::testing::ValuesIn(TargetCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Under sudo, a backup into the user's own folder is the user's, as a file
// the user saved there would be; one the user had there keeps its owner.
TEST_F(RootsFiles, ABackupInTheInvokingUsersFolderIsTheirs) {
  const std::vector<std::string> sudo{"SUDO_USER=alice", "SUDO_UID=54322", "SUDO_GID=54322"};
  const CardRunResult fresh = Backup((base / "home/mycard.rom").string(), sudo);
  EXPECT_EQ(fresh.status, 0) << fresh.out << fresh.err;
  const std::string rom = Text(OldImage());
  EXPECT_EQ(Take(base / "home"),
            (Snapshot{{"mycard.rom", Entry{'f', Invoking, Invoking, 0644, rom}}}));
}

// The invoking user's own link is followed only where the kernel would let
// root follow it (protected_symlinks): in the user's own folder, and not in
// a sticky folder that everyone may write and root owns.
TEST_F(RootsFiles, TheInvokingUsersLinkIsFollowedWhereTheKernelWould) {
  const std::vector<std::string> sudo{"SUDO_USER=alice", "SUDO_UID=54322", "SUDO_GID=54322"};
  const std::string rootFile = (base / "root/root.file").string();
  const std::string inSticky = (base / "sticky/x.rom").string();
  const std::string inHome = (base / "home/x.rom").string();
  AsUser(Invoking, [&] {
    ::symlink(rootFile.c_str(), inSticky.c_str());
    ::symlink(rootFile.c_str(), inHome.c_str());
  });
  const std::map<std::string, Snapshot> before = Everything();
  const CardRunResult refused = Backup(inSticky, sudo);
  EXPECT_EQ(refused.status, 3) << refused.out << refused.err;
  EXPECT_EQ(refused.err, "tx_prom: " + inSticky + " is a symbolic link of uid 54322 in " +
                             (base / "sticky").string() +
                             ", a folder other users may write, and tx_prom follows no such link "
                             "(its owner could point it at any file or device root may write); "
                             "nothing was written. Save to a folder of your own instead, as: "
                             "sudo tx_prom -b ~/x.rom\n");
  EXPECT_EQ(Everything(), before);

  const CardRunResult followed = Backup(inHome, sudo);
  EXPECT_EQ(followed.status, 0) << followed.out << followed.err;
  EXPECT_EQ(Take(base / "root")["root.file"].content, Text(OldImage()));
}

// ---- a signal while the file is written ----

int momentSignal = 0;
FileMoment momentWanted = FileMoment::TemporaryWritten;

void SignalAtTheMoment(FileMoment moment) {
  if (moment == momentWanted) ::raise(momentSignal);
}

struct SignalCase {
  const char* name;
  int signal;
  FileMoment moment;
};

const SignalCase SignalCases[] = {
    {"InterruptWhileTheTemporaryIsWritten", SIGINT, FileMoment::TemporaryWritten},
    {"TerminateWhileTheTemporaryIsWritten", SIGTERM, FileMoment::TemporaryWritten},
    {"HangUpWhileTheTemporaryIsWritten", SIGHUP, FileMoment::TemporaryWritten},
    {"InterruptBetweenTheRenames", SIGINT, FileMoment::OldBytesAside},
    {"TerminateBetweenTheRenames", SIGTERM, FileMoment::OldBytesAside},
    {"HangUpBetweenTheRenames", SIGHUP, FileMoment::OldBytesAside},
};

class SignalWhileSaving : public RootsFiles, public ::testing::WithParamInterface<SignalCase> {};

// Afterwards the old file stands under its own name with its bytes, alone.
TEST_P(SignalWhileSaving, LeavesTheOldFileAloneAndWhole) {
  const SignalCase& c = GetParam();
  const std::string backup = (base / "saves/mycard.rom").string();
  WriteFileBytes(backup, {'o', 'l', 'd'});
  ::chmod(backup.c_str(), 0644);
  const Snapshot before = Take(base / "saves");
  momentSignal = c.signal;
  momentWanted = c.moment;
  UseFileMoments(SignalAtTheMoment);
  const CardRunResult run = Backup(backup);
  UseFileMoments(nullptr);
  EXPECT_EQ(run.status, 128 + c.signal) << run.out << run.err;
  EXPECT_EQ(Take(base / "saves"), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileSaving, ::testing::ValuesIn(SignalCases),
                         [](const auto& test) { return std::string(test.param.name); });

// SIGKILL cannot be handled: the temporary stays, unlocked. The next run
// that writes that name removes it, and only a dead run's own: not another
// user's, nor one of another name, nor one that changed a moment ago.
TEST_F(RootsFiles, TheNextRunRemovesADeadRunsTemporaryAndNothingElse) {
  const fs::path root = base / "saves";
  const std::string backup = (root / "mycard.rom").string();
  momentSignal = SIGKILL;
  momentWanted = FileMoment::TemporaryWritten;
  UseFileMoments(SignalAtTheMoment);
  const CardRunResult killed = Backup(backup);
  UseFileMoments(nullptr);
  EXPECT_EQ(killed.endedBySignal, SIGKILL);
  std::string dead;
  for (const auto& [name, entry] : Take(root)) {
    if (name.rfind(".mycard.rom.txprom-", 0) == 0) dead = name;
  }
  ASSERT_FALSE(dead.empty()) << "no temporary left by the killed run";
  const timespec longAgo[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (root / dead).c_str(), longAgo, 0), 0);
  const std::vector<std::string> decoys{".mycard.rom.txprom-AAAAAA", ".other.rom.txprom-BBBBBB",
                                        ".mycard.rom.txprom-CCCCCC"};
  for (const std::string& decoy : decoys) WriteFileBytes((root / decoy).string(), {'d'});
  ::chown((root / decoys[0]).c_str(), Other, Other);
  for (int i : {0, 1}) ::utimensat(AT_FDCWD, (root / decoys[i]).c_str(), longAgo, 0);
  const Snapshot decoysBefore = Take(root);

  const CardRunResult next = Backup(backup);
  EXPECT_EQ(next.status, 0) << next.out << next.err;
  Snapshot after = Take(root);
  EXPECT_EQ(after.count(dead), 0u) << "the dead run's temporary stayed";
  for (const std::string& decoy : decoys) {
    EXPECT_EQ(after[decoy], decoysBefore.at(decoy)) << decoy;
  }
  EXPECT_EQ(after["mycard.rom"].content, Text(OldImage()));
  EXPECT_EQ(after.size(), decoys.size() + 1);
}

// ---- what a device is ----

// A device is judged by what the walk found, never by opening it: only a
// FIFO, /dev/null, /dev/full and the run's own terminal take a backup.
TEST_F(RootsFiles, ADeviceIsRefusedWithoutBeingOpened) {
  const std::string zero = (base / "devices/zero").string();
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(watch, zero.c_str(), IN_OPEN), 0);
  const CardRunResult run = Backup(zero);
  char events[4096];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "the device node was opened";
  ::close(watch);
  EXPECT_EQ(run.status, 3) << run.out << run.err;
  EXPECT_TRUE(Contains(run.err, zero + " is a device (a disk, a partition or another device "
                                       "file), which tx_prom does not write over"))
      << run.err;
}

}  // namespace
