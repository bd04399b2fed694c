// Who holds the lock that one run of tx_prom takes on its adapter.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// The process holding a lock on the file of that device and inode, from the
// text of /proc/locks; 0 when no line names it.
pid_t FindLockHolder(std::string_view procLocks, dev_t device, ino_t inode);
