/*
 * Stores the set of refusals last handed in, which each query then consults.
 */
#include "platform/linux/kernel_refusals.h"

#include "files/injected_refusal.h"

namespace {

// Borrowed, never freed here: it must outlive its use.
const KernelRefusals* kernelRefusals = nullptr;

}  // namespace

void UseKernelRefusals(const KernelRefusals* refusals) { kernelRefusals = refusals; }

bool KernelRefuses(int KernelRefusals::*call) { return RefusedByTest(kernelRefusals, call); }
