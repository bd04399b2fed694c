// Runs the built tx_prom-sim as a child process, with a given standard
// input, and keeps what it wrote to standard output and standard error
// apart, with its exit status as the shell sees it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_bytes.h"

struct BenchRun {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

// How the child's surroundings differ from a plain run.
struct ChildSetup {
  bool stdoutFull = false;    // standard output is /dev/full
  bool stdoutClosed = false;  // descriptor 1 is closed at start
  long fileSizeLimit = -1;    // RLIMIT_FSIZE in bytes, -1 for none
};

// stdinText is the whole of standard input; its end is the end of input.
// A directory, when given, is the child's working directory (the utility
// takes a bare argument that begins with '/' for an option, so a bare file
// name has to be relative).
BenchRun RunBench(const std::vector<std::string>& arguments, const std::string& stdinText = "",
                  const std::string& directory = "", const ChildSetup& setup = {});

// A fresh, empty directory for one test, removed by the destructor.
struct ScratchDirectory {
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  std::string Path(const std::string& name) const;
  std::filesystem::path root;
};
