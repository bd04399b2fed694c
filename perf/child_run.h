// Runs a program as a child process and reports what only the whole
// process shows: its status, what it wrote to standard error, its wall time
// and its peak resident memory.
#pragma once

#include <string>
#include <vector>

struct ChildRun {
  bool ran = false;     // started and ended by itself
  int exitStatus = -1;  // when it ran
  std::string standardError;
  double wallSeconds = 0;  // from just before the fork to just after the wait
  long peakRssKb = 0;      // ru_maxrss of this child alone (wait4)
  std::string failure;     // why it did not run, when it did not
};

// Standard input and output are /dev/null; arguments[0] is the program's path.
ChildRun RunChild(const std::vector<std::string>& arguments);
