// The bench's own options, cut at NUL from the input, parsed and, when they
// parse, built into a simulated PC. --rom files are read relative to the
// scratch directory (which holds a.rom), so inputs that could name a file
// elsewhere are skipped; nothing is run and nothing is saved.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/sim/bench_machine.h"
#include "platform/sim/bench_options.h"
#include "platform/sim/image_builder.h"

namespace {

constexpr std::size_t MaxArguments = 16;

bool MentionsPath(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument.find('/') != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments = fuzz::SplitArguments(data, size, MaxArguments);
  if (MentionsPath(arguments)) return 0;

  BenchOptions options;
  std::string error;
  if (!ParseBenchOptions(arguments, options, error)) {
    // The reason may quote the argument, line ends and all.
    if (error.empty()) fuzz::Finding("a refused bench option without a reason");
    return 0;
  }
  if (options.help) return 0;
  if (options.adapters.empty()) fuzz::Finding("a parse that left no adapter");

  fuzz::ScratchDirectory scratch;
  fuzz::WriteFile("a.rom", sim::BuildSampleImage(0x0110, 0x10DE, 0x0000));
  sim::Machine machine;
  if (!BuildBenchMachine(options, machine, error)) {
    if (error.empty()) fuzz::Finding("a refused bench without a reason");
    return 0;
  }
  if (machine.adapters.size() != options.adapters.size()) {
    fuzz::Finding("the bench built another number of adapters than it was given");
  }
  const sim::Adapter* first = FirstBenchAdapter(options, machine);
  if (first == nullptr) fuzz::Finding("the first adapter is not on the bus");
  if (BenchSummary(machine, *first).rfind("bench: ", 0) != 0)
    fuzz::Finding("a summary without its head");
  return 0;
}
