// tx_prom-sim: the utility on a simulated PC. The leading -- options build
// the bench; the rest of the command line is the utility's own.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cli/driver.h"
#include "files/unfinished_files.h"
#include "host/console_output.h"
#include "operations/operation_result.h"
#include "platform/sim/bench_machine.h"
#include "platform/sim/bench_options.h"
#include "platform/sim/machine.h"
#include "programs/standard_streams.h"

namespace {

// The status of the bench's own failures, distinct from every code the
// utility can give.
constexpr int BenchFailureStatus = 125;

// The bench's own output follows tx_prom's rule: when it cannot be
// written, one line says why, and the status is 10.
int FinishOwnOutput() {
  ConsoleFlush();
  if (!ConsoleOutputFailed()) return 0;
  std::fprintf(stderr, "tx_prom-sim: standard output could not be written (%s)\n",
               ConsoleOutputFailure());
  std::fflush(stderr);
  return ExitConsoleFailed;  // as tx_prom's, for the bench's own output too
}

// Ctrl-C, a kill or a closed terminal ends the bench as tx_prom's own
// signals end tx_prom, and the file being written leaves no temporary and
// loses no old bytes.
extern "C" void OnBenchSignal(int signal) {
  UndoUnfinishedFilesNow();
  ::_exit(128 + signal);
}

// The reason, a line or two (the second names the option meant), each
// line after the program's name.
int BenchFailure(const std::string& reason) {
  ConsoleFlush();
  std::size_t start = 0;
  for (std::size_t end; (end = reason.find('\n', start)) != std::string::npos; start = end + 1) {
    std::fprintf(stderr, "tx_prom-sim: %.*s\n", static_cast<int>(end - start),
                 reason.c_str() + start);
  }
  std::fprintf(stderr, "tx_prom-sim: %s\n", reason.c_str() + start);
  std::fflush(stderr);
  return BenchFailureStatus;
}

// Writes the adapter's part to the file that `option` named; a file that
// may not outlast a restart is said so.
bool Save(const sim::Adapter& adapter, const std::string& file, const char* option,
          std::string& error) {
  FileStorage saved = FileStorage::Lasting;
  if (!SaveEeprom(adapter, file, saved, error)) return false;
  const std::string lost = FileMayNotLastText(std::string(option) + " file '" + file + "'", saved);
  if (!lost.empty()) std::fprintf(stderr, "tx_prom-sim: %s\n", lost.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  OpenMissingStandardStreams();
  // A closed output pipe makes writes fail, which the utility reports as
  // such, rather than ending the simulated run half way.
  std::signal(SIGPIPE, SIG_IGN);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction before {};
    // One ignored at the start (nohup) stays ignored.
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
      std::signal(signal, OnBenchSignal);
    }
  }
  std::vector<std::string> arguments(argv + 1, argv + argc);
  BenchOptions options;
  std::string error;
  if (!ParseBenchOptions(arguments, options, error)) return BenchFailure(error);
  if (options.help || options.version) {
    ConsoleWrite(options.help ? BenchHelpText() : BenchVersionText);
    return FinishOwnOutput();
  }

  sim::Machine machine;
  std::string notice;
  if (!BuildBenchMachine(options, machine, error, &notice)) return BenchFailure(error);
  if (!notice.empty()) {
    std::fprintf(stderr, "%s\n", notice.c_str());
    std::fflush(stderr);
  }
  const sim::Adapter* first = FirstBenchAdapter(options, machine);
  if (first == nullptr) return BenchFailure("the first adapter is not on the bus");

  std::ofstream trace;
  if (options.traceFile) {
    trace.open(*options.traceFile, std::ios::out | std::ios::trunc);
    if (!trace) return BenchFailure("cannot create --trace file '" + *options.traceFile + "'");
    machine.trace = &trace;
  }

  std::vector<std::string> utility{"tx_prom"};
  utility.insert(utility.end(), options.utilityArguments.begin(), options.utilityArguments.end());
  std::vector<char*> utilityArgv;
  for (std::string& argument : utility) utilityArgv.push_back(argument.data());
  utilityArgv.push_back(nullptr);

  sim::UseMachine(&machine);
  int exitCode = 0;
  try {
    exitCode = RunOperations(static_cast<int>(utility.size()), utilityArgv.data());
  } catch (const sim::NoKeyLeft&) {
    return BenchFailure(
        "the adapter dialogue wanted a key and --keys had none left; run cut short");
  }
  ConsoleFlush();
  sim::UseMachine(nullptr);

  if (options.traceFile) {
    trace.flush();
    if (!trace) return BenchFailure("cannot write --trace file '" + *options.traceFile + "'");
  }
  if (options.saveFile && !Save(*first, *options.saveFile, "--save", error)) {
    return BenchFailure(error);
  }
  for (const BenchAdapter& adapter : options.adapters) {
    if (!adapter.saveFile) continue;
    const sim::Adapter* onTheBus = BenchAdapterOnTheBus(adapter, machine);
    if (onTheBus == nullptr || !Save(*onTheBus, *adapter.saveFile, "save=", error)) {
      return BenchFailure(error);
    }
  }
  if (options.summary) {
    std::fprintf(stderr, "%s\n", BenchSummary(machine, *first).c_str());
    std::fflush(stderr);
  }
  // What the shell sees: the low eight bits (the usage exit -1 is 255).
  return exitCode & 0xFF;
}
