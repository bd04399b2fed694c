// A refresh-bit wait: a real host reads port 61h about fifteen times a
// toggle, and an erase waits some 870,000 toggles; the bench works each wait
// out in one step, whatever its length.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "eeprom/refresh_wait.h"
#include "platform/sim/machine.h"

namespace {

void BM_WaitRefreshToggles(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  sim::Machine machine;
  std::string error;
  if (!sim::AddAdapter(machine, sim::AdapterSpec{}, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  sim::UseMachine(&machine);
  const std::uint64_t startNs = machine.nowNs;
  for (auto _ : state) {
    benchmark::DoNotOptimize(WaitRefreshToggles(count));
  }
  const double virtualSeconds = static_cast<double>(machine.nowNs - startNs) / 1e9;
  sim::UseMachine(nullptr);
  // Virtual seconds per wall second: how much faster than a real PC.
  state.counters["virt/wall"] = benchmark::Counter(virtualSeconds, benchmark::Counter::kIsRate);
}
// An erase beat (0.2 s) and a pause before the erase (1 s).
BENCHMARK(BM_WaitRefreshToggles)->Arg(13333)->Arg(66666)->Unit(benchmark::kMillisecond);

}  // namespace
