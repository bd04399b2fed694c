/*
 * Builds a simulated PC from the bench program's options and describes its state.
 * BuildBenchMachine adds the adapters, reading a ROM file for those that name one, and then sets
 * the faults, keys and keyboard flags. FirstBenchAdapter finds the first card of the options in
 * that machine, BenchSummary puts the machine's counters and one card's state into a line, and
 * SaveEeprom writes a card's EEPROM to a file. The functions that can fail return false with the
 * reason in error.
 */
#include "main/bench_machine.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Lets unique_ptr close the stream on each way out; it does not call the closer for a null
// pointer, so a failed fopen needs no care.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string SystemReason() { return std::strerror(errno); }

}  // namespace

bool ReadRomFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = "cannot open --rom file '" + path + "': " + SystemReason();
    return false;
  }
  std::vector<std::uint8_t> contents;
  std::uint8_t block[4096];
  for (;;) {
    std::size_t got = std::fread(block, 1, sizeof block, file.get());
    contents.insert(contents.end(), block, block + got);
    // A short block means the end or an error, told apart by ferror below. A file of exactly 8192
    // bytes takes a third read, which gets 0.
    if (got < sizeof block) break;
  }
  if (std::ferror(file.get())) {
    error = "cannot read --rom file '" + path + "': " + SystemReason();
    return false;
  }
  bytes = std::move(contents);
  return true;
}

// On false the adapters added before the failing one stay in machine, while faults and keys are
// not yet set.
bool BuildBenchMachine(const BenchOptions& options, sim::Machine& machine, std::string& error) {
  for (const BenchAdapter& adapter : options.adapters) {
    sim::AdapterSpec fields = adapter.fields;
    if (adapter.romFile) {
      std::vector<std::uint8_t> bytes;
      if (!ReadRomFile(*adapter.romFile, bytes, error)) return false;
      fields.rom = std::move(bytes);
    }
    std::string reason;
    if (!sim::AddAdapter(machine, fields, reason)) {
      char location[64];
      std::snprintf(location, sizeof location, "adapter %04X on bus %u, device %u, function %u",
                    static_cast<unsigned>(fields.deviceId), static_cast<unsigned>(fields.bus),
                    static_cast<unsigned>(fields.device), static_cast<unsigned>(fields.function));
      error = std::string(location) + ": " + reason;
      return false;
    }
  }
  machine.faults = options.faults;
  machine.keys.assign(options.keys.begin(), options.keys.end());
  machine.keyboardFlags = options.keyboardFlags;
  machine.linesFromStdin = true;
  return true;
}

// Finds the card by its bus, device and function, not by its place in the list. Null when no
// adapter was asked for or none sits there; the pointer leads into machine.adapters.
const sim::Adapter* FirstBenchAdapter(const BenchOptions& options, const sim::Machine& machine) {
  if (options.adapters.empty()) return nullptr;
  const sim::AdapterSpec& first = options.adapters.front().fields;
  for (const sim::Adapter& adapter : machine.adapters) {
    if (adapter.bus == first.bus && adapter.device == first.device &&
        adapter.function == first.function) {
      return &adapter;
    }
  }
  return nullptr;
}

// A time of 1499999 ns shows as 0.001 and 1500000 ns as 0.002.
std::string BenchSummary(const sim::Machine& machine, const sim::Adapter& first) {
  // Rounded to the millisecond, in integers so that no float formatting
  // can show a different last digit.
  std::uint64_t milliseconds = (machine.nowNs + 500000) / 1000000;
  std::uint64_t beeps = machine.tones.size() + (machine.speakerSounding ? 1 : 0);
  char line[256];
  std::snprintf(line, sizeof line,
                "bench: time_s=%" PRIu64 ".%03" PRIu64 " window_reads=%" PRIu64
                " window_writes=%" PRIu64 " beeps=%" PRIu64
                " pins=%s kbflags=%02X sdp=%s rebooted=%s",
                milliseconds / 1000, milliseconds % 1000, machine.counters.windowReads,
                machine.counters.windowWrites, beeps, sim::PromPinsEnabled(first) ? "on" : "off",
                static_cast<unsigned>(machine.keyboardFlags), sim::SdpEnabled(first) ? "on" : "off",
                machine.rebooted ? "yes" : "no");
  return line;
}

bool SaveEeprom(const sim::Adapter& adapter, const std::string& path, std::string& error) {
  const std::vector<std::uint8_t>& contents = sim::EepromContents(adapter);
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    error = "cannot create --save file '" + path + "': " + SystemReason();
    return false;
  }
  bool written = std::fwrite(contents.data(), 1, contents.size(), file.get()) == contents.size();
  // The file is closed by hand because the closer would drop fclose's result, and a full disk may
  // show only when the last buffered bytes are flushed there.
  std::FILE* raw = file.release();
  bool closed = std::fclose(raw) == 0;
  if (!written || !closed) {
    error = "cannot write --save file '" + path + "': " + SystemReason();
    return false;
  }
  return true;
}
