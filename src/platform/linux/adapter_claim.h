// Taking the adapter for one run: the user must be able to write to it, no
// other run may hold it, and a kernel driver bound to it is named.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// The process holding a lock on the file of that device and inode, from the
// text of /proc/locks; 0 when no line names it.
pid_t FindLockHolder(std::string_view procLocks, dev_t device, ino_t inode);
