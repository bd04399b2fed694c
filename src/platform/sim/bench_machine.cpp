#include "platform/sim/bench_machine.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include "files/replacing_file.h"
#include "romimage/image_identity.h"
#include "romimage/rom_size_rule.h"
#include "text/shell_quote.h"

namespace {

// Closes the stream on every way out of ReadRomFile. The result of fclose is dropped, which loses
// nothing for a stream that was only read; unique_ptr does not call this for a null pointer, so a
// failed fopen needs no special case.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads errno when called, so it belongs directly after the call that failed, before another
// library call can change it.
std::string SystemReason() { return std::strerror(errno); }

}  // namespace

// bytes is assigned only on success and then has the file's own length: a file shorter than the
// part is accepted unpadded, and an empty one gives an empty vector.
bool ReadRomFile(const std::string& path, std::uint32_t partSize, std::vector<std::uint8_t>& bytes,
                 std::string& error) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = "cannot open --rom file '" + path + "': " + SystemReason();
    return false;
  }
  const std::string tooLarge = "--rom file '" + path + "' is larger than its " +
                               std::to_string(partSize) + "-byte EEPROM part";
  // A regular file says its size; a pipe or a device is read no further
  // than one byte past the part, so /dev/zero cannot fill the memory.
  struct stat status {};
  // A failed fstat is no error here: the bounded read below still catches a file that is too
  // large. For a 65536-byte part, a regular file of 131072 bytes is refused before anything is
  // read.
  if (::fstat(::fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::uint64_t>(status.st_size) > partSize) {
    error =
        tooLarge + " (" + std::to_string(static_cast<std::uint64_t>(status.st_size)) + " bytes)";
    return false;
  }
  // The extra byte is what reveals an oversized file: with a 65536-byte part, getting 65537 bytes
  // means there was more than fits. Widening to size_t before adding keeps the sum from wrapping
  // in 32 bits.
  std::vector<std::uint8_t> contents(std::size_t{partSize} + 1);
  const std::size_t got = std::fread(contents.data(), 1, contents.size(), file.get());
  // fread returns a short count both at the end of the file and on an error; without this test a
  // failed read would pass as a short image.
  if (std::ferror(file.get())) {
    error = "cannot read --rom file '" + path + "': " + SystemReason();
    return false;
  }
  if (got > partSize) {
    error = tooLarge;
    return false;
  }
  contents.resize(got);
  bytes = std::move(contents);
  return true;
}

namespace {

// The card an image was made for, as far as the image says: its vendor and
// device in the PCI data structure, its subsystem IDs in the header. False
// when it declares no PCI IDs (no signature, no PCI data structure).
bool TakeIdsFromImage(const std::vector<std::uint8_t>& image, sim::AdapterSpec& fields) {
  // Offsets past the end of the image read as 0xFF, so the rule can probe a truncated image
  // without leaving the vector.
  const RomSizeResult rule = ApplyRomSizeRule(
      [&image](std::uint32_t offset) -> std::uint8_t {
        return offset < image.size() ? image[offset] : 0xFF;
      },
      static_cast<std::uint32_t>(image.size()));
  // Only these two outcomes refuse the image, and fields is then untouched; with any other outcome
  // the IDs are still read.
  if (rule.outcome == RomSizeOutcome::NoSignature ||
      rule.outcome == RomSizeOutcome::NoPciSignature) {
    return false;
  }
  const ImageIds ids = ReadIdentityIds(image.data(), static_cast<std::uint32_t>(image.size()));
  fields.vendorId = ids.vendorId;
  fields.deviceId = ids.deviceId;
  fields.subsystemVendorId = ids.subsystemVendorId;
  fields.subsystemId = ids.subsystemId;
  return true;
}

// snprintf bounds the text to the buffer, so a very long path cuts the line short instead of
// overrunning it.
std::string IdsNotice(const std::string& file, const sim::AdapterSpec& fields) {
  char text[256];
  std::snprintf(
      text, sizeof text,
      "tx_prom-sim: the simulated adapter takes its IDs from %s: vendor %04X, device "
      "%04X, subsystem vendor %04X, subsystem %04X (--adapter describes another card)",
      file.c_str(), static_cast<unsigned>(fields.vendorId), static_cast<unsigned>(fields.deviceId),
      static_cast<unsigned>(fields.subsystemVendorId), static_cast<unsigned>(fields.subsystemId));
  return text;
}

// A card taken from its image without its part: the rehearsal runs on the
// default part, which may be larger than the card's.
std::string DefaultPartNotice(const std::string& file, const sim::EepromChip& part) {
  const sim::PartFacts& facts = part.facts;
  char text[320];
  std::snprintf(text, sizeof text,
                "tx_prom-sim: the card of %s has the bench's default EEPROM part, %s (%02X:%02X, "
                "%u KB), which may not be the card's: give the card's own with --eeprom=PART "
                "(sudo tx_prom -c names it)",
                file.c_str(), facts.name != nullptr ? facts.name : "unknown",
                static_cast<unsigned>(facts.makerId), static_cast<unsigned>(facts.deviceId),
                static_cast<unsigned>(part.cells.size() / 1024));
  return text;
}

// With several adapters, which one the first adapter's options describe.
std::string FirstAdapterNotice(const BenchOptions& options) {
  // The names are joined with commas and counted, so that the verb agrees: --rom alone "applies",
  // "--rom, --save" "apply". The result is empty when there is nothing to clear up, and AddNotice
  // then skips it.
  std::string given;
  int count = 0;
  const auto add = [&given, &count](bool present, const char* name) {
    if (!present) return;
    given += given.empty() ? name : std::string(", ") + name;
    ++count;
  };
  add(options.romGiven, "--rom");
  add(options.eepromGiven, "--eeprom");
  add(options.saveFile.has_value(), "--save");
  if (given.empty() || options.adapters.size() < 2) return {};
  const sim::AdapterSpec& first = options.adapters.front().fields;
  char text[320];
  std::snprintf(text, sizeof text,
                "tx_prom-sim: %s %s to the first adapter, %04X on bus %u, device %u, function "
                "%u; another adapter takes rom=, eeprom= and save= in its own --adapter",
                given.c_str(), count == 1 ? "applies" : "apply",
                static_cast<unsigned>(first.deviceId), static_cast<unsigned>(first.bus),
                static_cast<unsigned>(first.device), static_cast<unsigned>(first.function));
  return text;
}

// Callers may pass an empty line or a null notice without checking. The line end goes between
// entries, so the text has none at its end.
void AddNotice(std::string* notice, const std::string& line) {
  if (notice == nullptr || line.empty()) return;
  if (!notice->empty()) *notice += '\n';
  *notice += line;
}

// Location, part and contents do not count: only the four IDs that TakeIdsFromImage can replace.
bool SameIds(const sim::AdapterSpec& a, const sim::AdapterSpec& b) {
  return a.vendorId == b.vendorId && a.deviceId == b.deviceId &&
         a.subsystemVendorId == b.subsystemVendorId && a.subsystemId == b.subsystemId;
}

}  // namespace

bool BuildBenchMachine(const BenchOptions& options, sim::Machine& machine, std::string& error,
                       std::string* notice) {
  for (const BenchAdapter& adapter : options.adapters) {
    // A copy, so that the IDs and contents loaded below stay out of the options, and the IDs first
    // given remain available for SameIds.
    sim::AdapterSpec fields = adapter.fields;
    char location[64];
    // Composed before the image can change the IDs, so an error names the device ID from the
    // options.
    std::snprintf(location, sizeof location, "adapter %04X on bus %u, device %u, function %u: ",
                  static_cast<unsigned>(fields.deviceId), static_cast<unsigned>(fields.bus),
                  static_cast<unsigned>(fields.device), static_cast<unsigned>(fields.function));
    std::string reason;
    if (adapter.romFile) {
      // The part's size bounds the read, so it is known first.
      sim::EepromChip part;
      // This part only supplies the size and the facts for the notice; AddAdapter receives the
      // description, not this object.
      if (!sim::MakeEepromChip(fields.eeprom, part, reason)) {
        error = location + reason;
        return false;
      }
      std::vector<std::uint8_t> bytes;
      const auto partSize = static_cast<std::uint32_t>(part.cells.size());
      if (!ReadRomFile(*adapter.romFile, partSize, bytes, reason)) {
        error = location + reason;
        return false;
      }
      // The default card rehearses the card the image was made for.
      if (!options.adapterGiven && &adapter == &options.adapters.front() &&
          TakeIdsFromImage(bytes, fields) && !SameIds(fields, adapter.fields)) {
        // TakeIdsFromImage has already written the image's IDs into fields by now; the comparison
        // after it decides only whether a notice is due.
        AddNotice(notice, IdsNotice(*adapter.romFile, fields));
      }
      if (!adapter.eepromGiven) AddNotice(notice, DefaultPartNotice(*adapter.romFile, part));
      // Moved last, because TakeIdsFromImage still needs bytes.
      fields.rom = std::move(bytes);
    }
    if (!sim::AddAdapter(machine, fields, reason)) {
      error = location + reason;
      return false;
    }
  }
  AddNotice(notice, FirstAdapterNotice(options));
  machine.faults = options.faults;
  machine.keys.assign(options.keys.begin(), options.keys.end());
  machine.keyboardFlags = options.keyboardFlags;
  machine.linesFromStdin = true;
  return true;
}

// The device ID is not compared, since the build may have replaced it with the image's; the
// location stays as given. The pointer refers into the machine's own list, and is null when
// nothing sits there.
const sim::Adapter* BenchAdapterOnTheBus(const BenchAdapter& given, const sim::Machine& machine) {
  const sim::AdapterSpec& fields = given.fields;
  for (const sim::Adapter& adapter : machine.adapters) {
    if (adapter.bus == fields.bus && adapter.device == fields.device &&
        adapter.function == fields.function) {
      return &adapter;
    }
  }
  return nullptr;
}

const sim::Adapter* FirstBenchAdapter(const BenchOptions& options, const sim::Machine& machine) {
  if (options.adapters.empty()) return nullptr;
  return BenchAdapterOnTheBus(options.adapters.front(), machine);
}

// Rounding example: 1,999,600,000 ns plus half a millisecond, divided by 1,000,000, gives 2000,
// printed as 2.000. The three-digit padding keeps 2005 ms from reading as 2.5.
std::string BenchSummary(const sim::Machine& machine, const sim::Adapter& first) {
  // Rounded to the millisecond, in integers so that no float formatting
  // can show a different last digit.
  std::uint64_t milliseconds = (machine.nowNs + 500000) / 1000000;
  // A speaker still sounding at the end counts as one more beep: two entries in tones and a
  // sounding speaker give 3.
  std::uint64_t beeps = machine.tones.size() + (machine.speakerSounding ? 1 : 0);
  char line[256];
  std::snprintf(line, sizeof line,
                "bench: time_s=%" PRIu64 ".%03" PRIu64 " window_reads=%" PRIu64
                " window_writes=%" PRIu64 " beeps=%" PRIu64
                " pins=%s kbflags=%02X sdp=%s rebooted=%s restart_asked=%s",
                milliseconds / 1000, milliseconds % 1000, machine.counters.windowReads,
                machine.counters.windowWrites, beeps, sim::PromPinsEnabled(first) ? "on" : "off",
                static_cast<unsigned>(machine.keyboardFlags), sim::SdpEnabled(first) ? "on" : "off",
                machine.rebooted ? "yes" : "no", machine.restartAsked ? "yes" : "no");
  return line;
}

bool SaveEeprom(const sim::Adapter& adapter, const std::string& path, FileStorage& storage,
                std::string& error) {
  const std::vector<std::uint8_t>& contents = sim::EepromContents(adapter);
  // The file may be the one the simulated card was loaded from: a save cut
  // short must leave it as it was.
  ReplacingFile file;
  const std::string shown = "'" + ShownName(path) + "'";
  if (!file.Open(path)) {
    error = "cannot create --save file " + shown + ": " +
            (!file.Refusal().empty() ? file.Refusal() +
                                           "; nothing was written: save to a folder "
                                           "of your own"
             : file.RefusedDevice() ? "it is a device (a disk, a partition or another device "
                                      "file), which the bench does not write over"
                                    : SystemReason());
    return false;
  }
  const bool written =
      std::fwrite(contents.data(), 1, contents.size(), file.stream) == contents.size();
  if (!written || !file.Close()) {
    error = "cannot write --save file " + shown + ": " + SystemReason();
    return false;
  }
  storage = file.Storage();
  return true;
}
