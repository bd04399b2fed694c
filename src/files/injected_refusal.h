// How tests make a system call fail with an errno of their own: a table of
// refusals (a struct of errno fields, 0 for "as the system answers") that a
// test puts in place, asked at the call.
#pragma once

#include <cerrno>

// True, with errno set, when the table in use (or nullptr) refuses `call`.
template <typename Refusals>
bool RefusedByTest(const Refusals* refusals, int Refusals::*call) {
  if (refusals == nullptr || refusals->*call == 0) return false;
  errno = refusals->*call;
  return true;
}
