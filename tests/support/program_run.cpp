/*
 * Runs the program's operations inside the test process, with the console captured and the
 * simulated machine in use. SetUp connects both and makes an empty directory, and TearDown
 * disconnects them before the directory is removed. Error capture spans the test, while output
 * capture spans a single run.
 */
#include "support/program_run.h"

#include <fstream>
#include <iterator>

#include "cli/driver.h"
#include "host/console_output.h"

void ProgramRun::SetUp() {
  CaptureConsoleErrors(&errors);
  sim::UseMachine(&machine);
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "-" + test->name();
  // Parameterized test names contain '/', which would otherwise split the directory name into
  // nested directories.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  tempDirectory = std::filesystem::temp_directory_path() / ("txprom-" + name);
  // A run that was cut short may have left files under the same name.
  std::filesystem::remove_all(tempDirectory);
  std::filesystem::create_directories(tempDirectory);
}

void ProgramRun::TearDown() {
  CaptureConsoleOutput(nullptr);
  CaptureConsoleErrors(nullptr);
  sim::UseMachine(nullptr);
  std::filesystem::remove_all(tempDirectory);
}

sim::Adapter& ProgramRun::AddAdapter(const sim::AdapterSpec& fields) {
  std::string error;
  EXPECT_TRUE(sim::AddAdapter(machine, fields, error)) << error;
  return machine.adapters.back();
}

int ProgramRun::Run(const std::vector<std::string>& arguments) {
  std::vector<std::string> storage;
  storage.push_back("tx_prom");
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);

  output.clear();
  // Both texts are emptied here, so a second run in one test shows only its own lines.
  errors.clear();
  CaptureConsoleOutput(&output, outputLimit);
  int exitCode = RunOperations(static_cast<int>(storage.size()), argv.data());
  CaptureConsoleOutput(nullptr);
  return exitCode;
}

std::string ProgramRun::TempPath(const std::string& name) const {
  return (tempDirectory / name).string();
}
