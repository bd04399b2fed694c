// The kernel's refusals that tests put in place (KernelRefusals of
// linux_host.h), asked where the host makes each of those calls.
#pragma once

#include "platform/linux/linux_host.h"

// True, with errno set, when a test makes the kernel refuse `call`.
bool KernelRefuses(int KernelRefusals::*call);
