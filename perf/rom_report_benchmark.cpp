// The ~CRC32 of the version report, over the largest part's 128 KB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/sim/image_builder.h"
#include "romimage/rom_crc.h"

namespace {

constexpr std::uint32_t CrcBytes = 0x20000;

void BM_RomCrc128K(benchmark::State& state) {
  sim::ImageSpec fields;
  fields.size = CrcBytes;
  const std::vector<std::uint8_t> image = sim::BuildImage(fields);
  for (auto _ : state) {
    benchmark::DoNotOptimize(RomCrc(image.data(), CrcBytes));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * CrcBytes);
}
BENCHMARK(BM_RomCrc128K);

}  // namespace
