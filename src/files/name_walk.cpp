/*
 * Resolves a name to an open folder and an entry in it, opening each component relative to the
 * folder already held. WalkName keeps the components still to come in a queue: a folder moves the
 * walk down, a link that may be followed puts its target's components at the front, and the last
 * component ends the walk. Owner and mode come from fstat on the opened descriptor, and the
 * folder's status moves along with its descriptor, because the link rule judges by both.
 */
#include "files/name_walk.h"

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

#include "text/shell_quote.h"

namespace {

constexpr int MaxLinkHops = 40;  // as the kernel allows
constexpr long ProcFileSystem = 0x9fa0;

std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? slash : slash - start);
    // Drops empty and "." parts but keeps "..", which is opened like any folder: "a//./../b" gives
    // a, .., b.
    if (!part.empty() && part != ".") parts.push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

std::string FolderShown(const std::string& folder) { return folder.empty() ? "/" : folder; }

bool OpenRoot(bool absolute, WalkedName& walked) {
  walked.folder = PathDescriptor(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  walked.folderPath = absolute ? "" : ".";
  return walked.folder.Get() >= 0 && ::fstat(walked.folder.Get(), &walked.folderStatus) == 0;
}

bool OnProcFileSystem(int fd) {
  struct statfs system {};
  return ::fstatfs(fd, &system) == 0 && system.f_type == ProcFileSystem;
}

std::string LinkText(int fd) {
  std::vector<char> text(PATH_MAX);
  const ssize_t length = ::readlinkat(fd, "", text.data(), text.size());
  // A text that fills the buffer may have been cut short, so it counts as unreadable.
  if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) return {};
  return std::string(text.data(), static_cast<std::size_t>(length));
}

// The kernel's protected_symlinks rule at 1, for this run as the one who
// follows: its own link, a link in a folder that is not both sticky and
// world-writable, or a link of the folder's owner. And the project's own:
// the link is trusted, or no other user may write its folder.
bool MayFollow(const struct stat& link, const struct stat& folder, const Trusted& trusted) {
  const bool stickyForAll = Sticky(folder) && (folder.st_mode & S_IWOTH) != 0;
  const bool kernelWould =
      link.st_uid == trusted.self || !stickyForAll || link.st_uid == folder.st_uid;
  // With self 0, a link of an untrusted uid 1001 in root's 1777 folder fails the first half. In
  // root's 0775 folder it passes that half, but the group's write bit fails the second.
  return kernelWould && (trusted.Owns(link.st_uid) || !OthersMayWrite(folder, trusted));
}

std::string LinkRefusal(const std::string& link, const struct stat& status,
                        const std::string& folder) {
  return ShownName(link) + " is a symbolic link of uid " + std::to_string(status.st_uid) + " in " +
         ShownName(FolderShown(folder)) +
         ", a folder other users may write, and tx_prom follows no such link (its owner could "
         "point it at any file or device root may write)";
}

// A link is read and its target walked in its place: a target of its own
// path, or, for procfs's links to an open pipe or terminal, the object
// they reach.
enum class Next { Walk, Object, Fail };

Next FollowLink(const PathDescriptor& link, const std::string& entry, WalkedName& walked,
                std::deque<std::string>& pending, PathDescriptor& object) {
  std::string target = LinkText(link.Get());
  if (OnProcFileSystem(walked.folder.Get())) {
    // Opened without O_NOFOLLOW so that the kernel goes to the object itself: a text such as
    // "pipe:[123]" is no path to walk.
    object = PathDescriptor(::openat(walked.folder.Get(), entry.c_str(), O_PATH | O_CLOEXEC));
    struct stat reached {};
    if (object.Get() < 0 || ::fstat(object.Get(), &reached) != 0) return Next::Fail;
    // Regular files and folders with a usable path are walked by it, so that their own folder gets
    // judged; a terminal at /dev/pts/0 is taken as the object.
    const bool byPath = target.rfind('/', 0) == 0 && target.find(" (deleted)") == std::string::npos;
    if (!byPath || (!S_ISREG(reached.st_mode) && !S_ISDIR(reached.st_mode))) return Next::Object;
  }
  if (target.empty()) {
    errno = ENOENT;
    return Next::Fail;
  }
  std::deque<std::string> parts = Components(target);
  // The target goes before what is left: if a links to x/y, the rest of a/b becomes x, y, b. A
  // relative target goes on from the link's folder, still held in walked.
  pending.insert(pending.begin(), parts.begin(), parts.end());
  if (target[0] == '/' && !OpenRoot(true, walked)) return Next::Fail;
  return Next::Walk;
}

}  // namespace

std::string JoinedPath(const std::string& folder, const std::string& entry) {
  if (folder.empty()) return "/" + entry;
  if (folder == ".") return entry;
  return folder + "/" + entry;
}

PathDescriptor& PathDescriptor::operator=(PathDescriptor&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

PathDescriptor::~PathDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int PathDescriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

Trusted TrustOfThisRun() {
  Trusted trusted;
  trusted.self = ::geteuid();
  if (const std::optional<InvokingUser> user = FindInvokingUser()) trusted.invoking = user->uid;
  return trusted;
}

bool OthersMayWrite(const struct stat& folder, const Trusted& trusted) {
  // The sticky bit plays no part here, so a 1777 folder counts as writable by others; callers ask
  // Sticky separately.
  return !trusted.Owns(folder.st_uid) || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool Sticky(const struct stat& folder) { return (folder.st_mode & S_ISVTX) != 0; }

Walk WalkName(const std::string& name, const Trusted& trusted, WalkedName& walked,
              std::string& refusal) {
  std::deque<std::string> pending = Components(name);
  if (pending.empty() || name.back() == '/') {
    errno = pending.empty() && name.empty() ? ENOENT : EISDIR;
    return Walk::Failed;
  }
  if (!OpenRoot(name[0] == '/', walked)) return Walk::Failed;
  int hops = 0;
  while (!pending.empty()) {
    const std::string entry = pending.front();
    pending.pop_front();
    const bool last = pending.empty();
    PathDescriptor opened(
        ::openat(walked.folder.Get(), entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (opened.Get() < 0) {
      // Only a missing last component is a result: folder and entry then say where a new file
      // would go, also when a followed link led there.
      if (errno != ENOENT || !last) return Walk::Failed;
      walked.entry = entry;
      walked.exists = false;
      return Walk::Walked;
    }
    struct stat status {};
    if (::fstat(opened.Get(), &status) != 0) return Walk::Failed;
    if (S_ISLNK(status.st_mode)) {
      // Counted over the whole name, so a link to itself ends at the 41st hop.
      if (++hops > MaxLinkHops) {
        errno = ELOOP;
        return Walk::Failed;
      }
      // Must come before FollowLink, which may move walked to the root and so lose the folder the
      // link stands in.
      if (!MayFollow(status, walked.folderStatus, trusted)) {
        refusal = LinkRefusal(JoinedPath(walked.folderPath, entry), status, walked.folderPath);
        return Walk::Refused;
      }
      PathDescriptor object;
      switch (FollowLink(opened, entry, walked, pending, object)) {
        case Next::Walk:
          continue;
        case Next::Fail:
          return Walk::Failed;
        case Next::Object:
          if (::fstat(object.Get(), &status) != 0) return Walk::Failed;
          // Descriptor and status now both describe the object reached, and the checks below treat
          // it as the component itself; folder and entry still name the link.
          opened = std::move(object);
          break;
      }
    }
    if (S_ISDIR(status.st_mode) && !last) {
      walked.folder = std::move(opened);
      walked.folderStatus = status;
      walked.folderPath = JoinedPath(walked.folderPath, entry);
      continue;
    }
    if (!last) {
      errno = ENOTDIR;
      return Walk::Failed;
    }
    walked.entry = entry;
    walked.exists = true;
    walked.object = std::move(opened);
    walked.status = status;
    return Walk::Walked;
  }
  // Reached when a last link's target adds no components, as "/" does, and leaves the queue empty.
  errno = EISDIR;  // a name of only ".." components: a folder
  return Walk::Failed;
}
