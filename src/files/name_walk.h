// A name walked one component at a time from a folder's descriptor, as root
// must walk a name that another user may have had a hand in: every
// component opened without following a link (O_PATH, O_NOFOLLOW) and judged
// by what was opened, so that no decision rests on a path looked at
// earlier, and a symbolic link followed only where the kernel's
// protected_symlinks rule would let root follow it and its owner is trusted
// or no other user may write its folder.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "files/invoking_user.h"

// Whose files and folders a run takes for its own: root's, this process's
// user's and the invoking user's.
struct Trusted {
  uid_t self = 0;
  std::optional<uid_t> invoking;

  bool Owns(uid_t owner) const { return owner == 0 || owner == self || owner == invoking; }
};

// The path of an entry of a folder as walked ("" for the root, "." for the
// folder the run started in).
std::string JoinedPath(const std::string& folder, const std::string& entry);

// This process's trust: its user and the user who invoked it as root.
Trusted TrustOfThisRun();

// A folder another user may write: owned by someone not trusted, or writable
// by its group or by everyone.
bool OthersMayWrite(const struct stat& folder, const Trusted& trusted);
bool Sticky(const struct stat& folder);

// A descriptor that closes itself.
class PathDescriptor {
 public:
  PathDescriptor() = default;
  explicit PathDescriptor(int fd) : fd_(fd) {}
  PathDescriptor(PathDescriptor&& other) noexcept : fd_(other.Release()) {}
  PathDescriptor& operator=(PathDescriptor&& other) noexcept;
  PathDescriptor(const PathDescriptor&) = delete;
  PathDescriptor& operator=(const PathDescriptor&) = delete;
  ~PathDescriptor();

  int Get() const { return fd_; }
  int Release();

 private:
  int fd_ = -1;
};

// Where a name leads: the folder its last component stands in, and what
// stands there, if anything.
struct WalkedName {
  PathDescriptor folder;  // O_PATH of the folder
  struct stat folderStatus {};
  std::string folderPath;  // as walked, for the lines that name it
  std::string entry;       // the last component's name in that folder
  bool exists = false;
  PathDescriptor object;  // O_PATH of what stands there (not followed)
  struct stat status {};
};

enum class Walk {
  Walked,
  Failed,   // errno says why (no such folder, not a folder, a loop)
  Refused,  // a link not followed; the refusal says which and why
};

Walk WalkName(const std::string& name, const Trusted& trusted, WalkedName& walked,
              std::string& refusal);
