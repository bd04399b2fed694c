// A whole 64 KB flash of a byte-mode part on the bench, in process: the
// erase's 13 seconds of waits, 65,536 program cycles, the compare and the
// report. Its wall time is what a rehearsal or a test of a flash costs; the
// goal is under 20 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/driver.h"
#include "host/console_output.h"
#include "platform/sim/image_builder.h"
#include "platform/sim/machine.h"

namespace {

void BM_Flash64KByteMode(benchmark::State& state) {
  sim::ImageSpec fields;
  fields.bmp->biosVersion = 0x04000001;  // differs from the card's own image
  const std::vector<std::uint8_t> image = sim::BuildImage(fields);
  const std::string path = "/tmp/txprom-flash-bench-" + std::to_string(::getpid()) + ".rom";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(image.data(), 1, image.size(), file) != image.size()) {
    state.SkipWithError("cannot write the image file");
    return;
  }
  std::fclose(file);

  std::string arguments[] = {"tx_prom", "-f", path};
  char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(), nullptr};
  std::string output;
  std::uint64_t virtualNs = 0;
  for (auto _ : state) {
    sim::Machine machine;
    sim::AdapterSpec card;
    card.eeprom = "39SF010";
    std::string error;
    if (!sim::AddAdapter(machine, card, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    sim::UseMachine(&machine);
    output.clear();
    CaptureConsoleOutput(&output);
    const int exitCode = RunOperations(3, argv);
    CaptureConsoleOutput(nullptr);
    sim::UseMachine(nullptr);
    if (exitCode != 0) {
      state.SkipWithError("the flash failed");
      break;
    }
    virtualNs = machine.nowNs;
  }
  std::remove(path.c_str());
  state.counters["virtual_s"] = static_cast<double>(virtualNs) / 1e9;
}
BENCHMARK(BM_Flash64KByteMode)->Unit(benchmark::kMillisecond);

}  // namespace
