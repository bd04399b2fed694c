/*
 * Writes one trace line led by the virtual time, cut to whole microseconds: 1234567 ns is stamped
 * 0.001234, the remainder dropped.
 */
#include "platform/sim/sim_trace.h"

#include <cstdio>

namespace sim {

void TraceLine(std::ostream* trace, std::uint64_t nowNs, std::string_view text) {
  if (trace == nullptr) return;
  std::uint64_t us = nowNs / 1000;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%llu.%06llu ", static_cast<unsigned long long>(us / 1000000),
                static_cast<unsigned long long>(us % 1000000));
  *trace << stamp << text << '\n';
}

}  // namespace sim
