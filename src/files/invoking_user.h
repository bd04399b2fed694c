// The user who started this run as root through sudo, pkexec or doas: the
// one whose files and folders root's backup may go to as their own.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

struct InvokingUser {
  uid_t uid = 0;
  std::optional<gid_t> gid;  // known under sudo and from the passwd file
};

// SUDO_UID (with SUDO_GID), else PKEXEC_UID, else DOAS_USER looked up in
// /etc/passwd (a static program cannot use the C library's lookup);
// nothing when none is set or it names no user.
std::optional<InvokingUser> FindInvokingUser();

// The user of that name in the text of a passwd file.
std::optional<InvokingUser> UserInPasswd(std::string_view passwd, std::string_view name);
