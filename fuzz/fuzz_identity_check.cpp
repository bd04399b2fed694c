// Two image files through the identity check in turn, as a compare of one
// file and a flash of another check them in one run. The first two bytes
// give the first file's length; the rest of the input is the second file.
// The second file must be judged on its own bytes: its result and messages
// are the same as when it is checked with nothing loaded before it, however
// much longer the first file was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "adapter/detection.h"
#include "eeprom/identify.h"
#include "fuzz_support.h"
#include "host/console_output.h"
#include "operations/image_match.h"
#include "operations/loaded_image.h"
#include "operations/run_state.h"
#include "romimage/image_identity.h"

namespace {

struct Verdict {
  bool matches;
  std::string output;
};

Verdict Check(const RunState& run, const EepromPart& part, const char* path, LoadedImage& image) {
  Verdict verdict{false, {}};
  OpenFile file(std::fopen(path, "rb"));
  if (file.stream == nullptr) fuzz::Finding("cannot open a scratch file");
  CaptureConsoleOutput(&verdict.output);
  verdict.matches = LoadImageForOperation(part, file.stream, image, "image.rom") &&
                    CheckFileMatchesAdapter(run.feedback, image, run.adapterInfo.chipIndex,
                                            run.adapterInfo.subsystemId, std::nullopt);
  CaptureConsoleOutput(nullptr);
  return verdict;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t firstLength = static_cast<std::size_t>(data[0] | (data[1] << 8)) * 2;
  firstLength = std::min(firstLength, size - 2);
  std::vector<std::uint8_t> first(data + 2, data + 2 + firstLength);
  std::vector<std::uint8_t> second(data + 2 + firstLength, data + size);
  // The first file is as long as the check looks, so that its bytes lie
  // beyond the second's end; repeat it up to 64 KB.
  if (!first.empty()) {
    while (first.size() < IdentityCheckLength)
      first.insert(first.end(), first.begin(), first.end());
    first.resize(IdentityCheckLength);
  }

  fuzz::ScratchDirectory scratch;
  fuzz::WriteFile("first.rom", first);
  fuzz::WriteFile("second.rom", second);

  sim::Machine machine;
  sim::AdapterSpec card;
  card.eeprom = "BF:5D";
  fuzz::AddAdapterOrTrap(machine, card);
  std::string output;
  RunState run;
  sim::UseMachine(&machine);
  const EepromPart* part = nullptr;
  CaptureConsoleOutput(&output);
  if (!DetectAdapter(false, true, run.aperture, run.adapterInfo)) fuzz::Finding("no adapter found");
  if (IdentifyEeprom(run.aperture, run.feedback, part, false) != Identified) {
    fuzz::Finding("the part was not identified");
  }
  CaptureConsoleOutput(nullptr);

  Check(run, *part, "first.rom", run.loadedImage);
  Verdict afterFirst = Check(run, *part, "second.rom", run.loadedImage);
  const std::uint32_t lengthAfterFirst = run.loadedImage.LoadedImageLength();
  LoadedImage nothingBefore;
  Verdict alone = Check(run, *part, "second.rom", nothingBefore);

  if (afterFirst.matches != alone.matches || afterFirst.output != alone.output) {
    fuzz::Finding("a file judged by the bytes of the file checked before it");
  }
  if (lengthAfterFirst != std::min<std::size_t>(second.size(), LoadedImageCapacity)) {
    fuzz::Finding("the loaded length is not the second file's");
  }
  fuzz::CheckRunInvariants(machine, 0x20, 0);
  sim::UseMachine(nullptr);
  return 0;
}
