// The in-process run of the whole program against a simulated PC built in
// the test: every run starts from the program-start state, prints into
// `output`, and leaves the machine for the test to inspect.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "operations/run_state.h"
#include "platform/sim/machine.h"
#include "support/file_bytes.h"

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds an adapter to the machine; the test fails if the fields is refused.
  sim::Adapter& AddAdapter(const sim::AdapterSpec& fields = {});

  // Runs tx_prom with these arguments (argument 0 is added) and returns its
  // exit code; `output` holds exactly what it printed on standard output,
  // `errors` its lines on standard error.
  int Run(const std::vector<std::string>& arguments);

  // A path in this test's own temporary directory.
  std::string TempPath(const std::string& name) const;

  sim::Machine machine;
  // The run state for tests that call the program's steps one by one; a
  // whole run (Run) makes its own.
  RunState run;
  std::string output;
  std::string errors;  // captured for the whole test
  // Standard output takes this many bytes of a run, then fails as a full
  // disk does.
  std::size_t outputLimit = std::string::npos;

 private:
  std::filesystem::path tempDirectory;
};
