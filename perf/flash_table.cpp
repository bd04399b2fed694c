// Prints, for a 64 KB image, how long tx_prom-sim takes to flash it onto one
// part of each family and to back it up and compare it: virtual time against
// the waits the algorithm prescribes and against the part's own data-sheet
// time, and what the whole process costs in wall time and memory.
//
//   txprom_flash_table [--runs=N] TX_PROM_SIM
//
// Each run is a separate process; the wall time is the fastest of N runs
// and the memory the largest. The exit status is 1 when a run did not do
// what it should (a flash that failed, a backup that differs), else 0.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "perf/child_run.h"
#include "perf/flash_floor.h"
#include "platform/sim/image_builder.h"
#include "platform/sim/machine.h"
#include "platform/sim/part_facts.h"

namespace {

// 65,536 bytes. Both images are padded to this length, and the floor and physical times are
// computed for the same count, so the measured and calculated columns describe the same amount of
// work.
constexpr std::uint32_t ImageBytes = 0x10000;
constexpr int DefaultRuns = 5;

enum class Operation { Flash, Backup, Compare };

// The part name is used three times: as the child's --eeprom value and as the key into both part
// tables. A name missing from either table ends the whole program, not just its row.
struct Case {
  Operation operation;
  const char* part;
};

// One part of each family: byte-program flash, page EEPROM, page EEPROM
// erased first; the reads on the bench's default part.
constexpr Case Cases[] = {
    {Operation::Flash, "39SF010"},  {Operation::Flash, "29EE010"},   {Operation::Flash, "W29EE512"},
    {Operation::Backup, "39SF010"}, {Operation::Compare, "39SF010"},
};

// Without a default label a compiler can warn when a new Operation has no name here; the "?" is
// reached only by a value outside the enum.
const char* OperationName(Operation operation) {
  switch (operation) {
    case Operation::Flash:
      return "flash";
    case Operation::Backup:
      return "backup";
    case Operation::Compare:
      return "compare";
  }
  return "?";
}

// The summary's counters; time_s has millisecond resolution.
struct Summary {
  std::uint64_t virtualMs = 0;
  std::uint64_t windowReads = 0;
  std::uint64_t windowWrites = 0;
};

// The value of " key=" in a summary line, or nullopt when the key is absent. The leading space
// makes the key match as a whole word, so "reads" is not found inside "window_reads"; the line
// must therefore begin with a space, which ParseSummary adds. The number ends at the first
// character that is not a digit.
std::optional<std::uint64_t> Field(const std::string& line, const char* key) {
  std::string wanted = std::string(" ") + key + "=";
  std::size_t at = line.find(wanted);
  if (at == std::string::npos) return std::nullopt;
  return std::strtoull(line.c_str() + at + wanted.size(), nullptr, 10);
}

// Works on the last "bench: " in the child's standard error, so earlier messages do no harm. Any
// of the three values missing makes the whole summary missing, which Measure treats as a failed
// run.
std::optional<Summary> ParseSummary(const std::string& standardError) {
  std::size_t at = standardError.rfind("bench: ");
  if (at == std::string::npos) return std::nullopt;
  // Skips the 7 characters of "bench: " and puts one space in front, so that the first field can
  // be matched like the others.
  std::string line = " " + standardError.substr(at + 7);
  // With no newline, find gives npos and substr keeps the whole rest.
  line = line.substr(0, line.find('\n'));
  std::size_t time = line.find(" time_s=");
  if (time == std::string::npos) return std::nullopt;
  char* end = nullptr;
  std::uint64_t seconds = std::strtoull(line.c_str() + time + 8, &end, 10);
  if (end == nullptr || *end != '.') return std::nullopt;
  // The digits after the point are read as a whole number of milliseconds, which relies on there
  // being exactly three: "12.045" gives 12 * 1000 + 45 = 12045.
  std::uint64_t milliseconds = std::strtoull(end + 1, nullptr, 10);
  auto reads = Field(line, "window_reads");
  auto writes = Field(line, "window_writes");
  if (!reads || !writes) return std::nullopt;
  return Summary{seconds * 1000 + milliseconds, *reads, *writes};
}

// Owns a fresh directory and deletes it with its contents at the end of its life. An empty path
// means that it could not be made. Copying is forbidden because the first copy to end would delete
// the directory under the other.
struct TempDirectory {
  std::filesystem::path path;
  TempDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "txprom-flash-table.XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs a writable buffer; afterwards the
    // pattern holds the real name.
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempDirectory() {
    // The overload with an error code reports failure through it instead of throwing a filesystem
    // error, which would end the program if it left a destructor.
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
};

// A failed open leaves the stream in a failed state, so the write does nothing and the result is
// false.
bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// A file that cannot be opened gives an empty vector and no error. Measure needs no separate test
// for a missing output, as an empty vector never matches the 64 KB image.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // Stream buffer iterators deliver raw bytes; formatted extraction would skip those that look
  // like white space, such as 20h.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>());
}

// Used for the saved part, which may be larger than the image; what lies behind the image is not
// judged. The size test must come first, as std::equal reads head.size() bytes from whole.
bool StartsWith(const std::vector<std::uint8_t>& whole, const std::vector<std::uint8_t>& head) {
  return whole.size() >= head.size() && std::equal(head.begin(), head.end(), whole.begin());
}

// Images for the bench's default card (0110h, subsystem 10DEh:0000h): the
// one the part holds at start and the one flashed, told apart by version.
std::vector<std::uint8_t> CardImage(std::uint32_t biosVersion) {
  sim::ImageSpec fields;
  fields.bmp->biosVersion = biosVersion;
  std::vector<std::uint8_t> image = sim::BuildImage(fields);
  // Pads with FFh, the value of erased flash, so that the image has the length the time
  // calculations assume.
  image.resize(ImageBytes, 0xFF);
  return image;
}

struct Measured {
  // From the first run. Later runs must show the same virtual time, but their window counts are
  // not compared.
  Summary summary;
  double wallSeconds = 0;  // fastest run
  long peakRssKb = 0;      // largest run
};

// The two images are written once by main and serve every case as input; part and backup are
// outputs of the child, removed before each run.
struct Files {
  std::filesystem::path oldImage, newImage, part, backup;
};

// Options before "--" go to the simulator, those after it to the program it runs. A flash starts
// from the old image, so that a run which programs nothing cannot pass; backup and compare start
// with the new image already in the part.
std::vector<std::string> Arguments(const std::string& sim, const Case& c, const Files& files) {
  std::vector<std::string> a{sim, std::string("--eeprom=") + c.part, "--summary"};
  switch (c.operation) {
    case Operation::Flash:
      a.insert(a.end(), {"--rom=" + files.oldImage.string(), "--save=" + files.part.string(), "--",
                         "-f", files.newImage.string()});
      break;
    case Operation::Backup:
      a.insert(a.end(), {"--rom=" + files.newImage.string(), "--", "-b", files.backup.string()});
      break;
    case Operation::Compare:
      a.insert(a.end(), {"--rom=" + files.newImage.string(), "--", "-k", files.newImage.string()});
      break;
  }
  return a;
}

// Runs one case `runs` times; false with the reason printed when a run did
// not end as the operation should.
bool Measure(const std::string& sim, const Case& c, const Files& files,
             const std::vector<std::uint8_t>& newImage, int runs, Measured& measured) {
  for (int i = 0; i < runs; ++i) {
    // Without this, a run that wrote no output could pass on the file the previous run left. A
    // file that is not there is no error.
    std::error_code ignored;
    std::filesystem::remove(files.part, ignored);
    std::filesystem::remove(files.backup, ignored);
    ChildRun run = RunChild(Arguments(sim, c, files));
    const char* name = OperationName(c.operation);
    if (!run.ran || run.exitStatus != 0) {
      std::fprintf(stderr, "%s on %s: %s (status %d)\n%s", name, c.part,
                   run.failure.empty() ? "the run failed" : run.failure.c_str(), run.exitStatus,
                   run.standardError.c_str());
      return false;
    }
    std::optional<Summary> summary = ParseSummary(run.standardError);
    if (!summary) {
      std::fprintf(stderr, "%s on %s: no summary line on standard error\n", name, c.part);
      return false;
    }
    // Stays true for a compare, which leaves no file to inspect: its exit status alone decides.
    bool contentsRight = true;
    if (c.operation == Operation::Flash) contentsRight = StartsWith(ReadFile(files.part), newImage);
    if (c.operation == Operation::Backup) contentsRight = ReadFile(files.backup) == newImage;
    if (!contentsRight) {
      std::fprintf(stderr, "%s on %s: the %s does not hold the image\n", name, c.part,
                   c.operation == Operation::Flash ? "part" : "backup file");
      return false;
    }
    // The first run sets the wall time, because the initial 0 would win every std::min below; the
    // memory figure can start from 0, as it is a maximum. A different virtual time in a later run
    // fails the case, since one row could no longer stand for all its runs.
    if (i == 0) {
      measured.summary = *summary;
      measured.wallSeconds = run.wallSeconds;
    } else if (summary->virtualMs != measured.summary.virtualMs) {
      std::fprintf(stderr, "%s on %s: virtual time differs between runs\n", name, c.part);
      return false;
    }
    measured.wallSeconds = std::min(measured.wallSeconds, run.wallSeconds);
    measured.peakRssKb = std::max(measured.peakRssKb, run.peakRssKb);
  }
  return true;
}

// Seconds as the columns show them: the summary's milliseconds, and
// microseconds for a floor below a tenth of a second.
std::string Seconds(double seconds, const char* format = "%.3f") {
  char text[32];
  std::snprintf(text, sizeof text, format, seconds);
  return text;
}

// Three decimals would show a floor of 0.000045 s as 0.000; six keep it readable.
std::string FloorSeconds(double seconds) {
  return Seconds(seconds, seconds >= 0.1 ? "%.3f" : "%.6f");
}

std::string Ratio(double value) {
  char text[32];
  std::snprintf(text, sizeof text, value < 10 ? "%.3f" : value < 1000 ? "%.1f" : "%.0f", value);
  return text;
}

// Returns 0 for anything unusable, which cannot be mistaken for a count, as the range starts at 1.
// Empty text leaves end at text, "5x" leaves it at the x, and a number too large for long is
// clamped by strtol and then fails the upper limit.
int ParseRuns(const char* text) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > 1000) return 0;
  return static_cast<int>(value);
}

}  // namespace

// Exit status 2 is for a wrong command line, 1 for a failure after that.
int main(int argc, char** argv) {
  int runs = DefaultRuns;
  std::string sim;
  // Options and the simulator's path may come in either order; a second path or an unknown option
  // gets the usage line, and the last --runs counts.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) {
      runs = ParseRuns(argv[i] + 7);
      if (runs == 0) {
        std::fprintf(stderr, "txprom_flash_table: --runs wants a count from 1 to 1000\n");
        return 2;
      }
    } else if (sim.empty() && argv[i][0] != '-') {
      sim = argv[i];
    } else {
      std::fprintf(stderr, "usage: txprom_flash_table [--runs=N] TX_PROM_SIM\n");
      return 2;
    }
  }
  if (sim.empty()) {
    std::fprintf(stderr, "usage: txprom_flash_table [--runs=N] TX_PROM_SIM\n");
    return 2;
  }

  // Declared before the work starts, so each return from here on removes the directory and the
  // files in it.
  TempDirectory temp;
  if (temp.path.empty()) {
    std::fprintf(stderr, "txprom_flash_table: cannot make a temporary directory\n");
    return 1;
  }
  Files files{temp.path / "old.rom", temp.path / "new.rom", temp.path / "part.bin",
              temp.path / "backup.rom"};
  const std::vector<std::uint8_t> oldImage = CardImage(0x03050010);
  const std::vector<std::uint8_t> newImage = CardImage(0x03050020);
  if (!WriteFile(files.oldImage, oldImage) || !WriteFile(files.newImage, newImage)) {
    std::fprintf(stderr, "txprom_flash_table: cannot write the images in %s\n", temp.path.c_str());
    return 1;
  }

  std::printf(
      "tx_prom-sim with a %u-byte image; wall: the fastest of %d runs, memory: the largest\n\n",
      static_cast<unsigned>(ImageBytes), runs);
  std::printf("%-8s %-9s %10s %10s %10s %11s %10s %8s %10s %9s\n", "op", "part", "virtual_s",
              "floor_s", "physical_s", "virt/floor", "virt/phys", "wall_s", "virt/wall", "rss_MiB");
  // A case that fails is remembered here and skipped, so the other rows are still printed.
  bool allRan = true;
  // Held back until the table is complete, so that they do not break up its rows.
  std::vector<std::string> notes;
  for (const Case& c : Cases) {
    // Two separate tables: the simulated part's facts and the program's own row. Both pointers are
    // dereferenced below for a flash.
    const sim::PartFacts* facts = sim::FindPartFacts(c.part);
    const EepromPart* row = FindPartRow(c.part);
    if (facts == nullptr || row == nullptr) {
      std::fprintf(stderr, "txprom_flash_table: no part %s in the tables\n", c.part);
      return 1;
    }
    Measured measured;
    if (!Measure(sim, c, files, newImage, runs, measured)) {
      allRan = false;
      continue;
    }
    const bool flash = c.operation == Operation::Flash;
    const double virtualS = static_cast<double>(measured.summary.virtualMs) / 1000.0;
    const double floorS = static_cast<double>(FloorNs(flash ? FlashWaits(*row, *facts, ImageBytes)
                                                            : IdentifyWaits())) /
                          1e9;
    // The 0 for a backup or compare is a filler: their physical columns print "-", and no ratio is
    // formed with it.
    const double physicalS =
        flash ? static_cast<double>(PhysicalFlashNs(*row, *facts, ImageBytes)) / 1e9 : 0;
    // The strings whose c_str() is passed are temporaries; they live until the end of this full
    // expression, so the pointers stay valid throughout printf.
    std::printf("%-8s %-9s %10s %10s %10s %11s %10s %8s %10s %9.1f\n", OperationName(c.operation),
                c.part, Seconds(virtualS).c_str(), FloorSeconds(floorS).c_str(),
                flash ? Seconds(physicalS).c_str() : "-", Ratio(virtualS / floorS).c_str(),
                flash ? Ratio(virtualS / physicalS).c_str() : "-",
                Seconds(measured.wallSeconds, "%.4f").c_str(),
                Ratio(virtualS / measured.wallSeconds).c_str(),
                static_cast<double>(measured.peakRssKb) / 1024.0);
    if (!flash) {
      // The floor counts waits only, so for backup and compare the note adds what the window
      // accesses take: reads plus writes, times the fixed time of one access.
      const std::uint64_t cycles = measured.summary.windowReads + measured.summary.windowWrites;
      char note[200];
      std::snprintf(note, sizeof note,
                    "%s: no waits but identification's; %llu window cycles at %llu ns make %s s of "
                    "its virtual time",
                    OperationName(c.operation), static_cast<unsigned long long>(cycles),
                    static_cast<unsigned long long>(sim::MmioAccessNs),
                    Seconds(static_cast<double>(cycles * sim::MmioAccessNs) / 1e9, "%.4f").c_str());
      // The vector stores a std::string made from the buffer, so the buffer may go out of scope.
      notes.push_back(note);
    }
  }

  std::printf(
      "\nfloor: the waits the algorithm prescribes, counted: WaitRefreshToggles(n) as n + 1 "
      "periods\n"
      "  of %.3f us (each call starts a few bus cycles after the change that ended the one "
      "before,\n"
      "  so its first change is almost a period away), the beeps' tones, and as many polls as\n"
      "  cover the part's byte time, or its byte-load time-out and page write cycle\n"
      "physical: the part's data-sheet byte-program or page write-cycle time times the bytes or\n"
      "  pages, plus its chip erase when the program erases first\n",
      static_cast<double>(sim::RefreshToggleNs) / 1000.0);
  for (const std::string& note : notes) std::printf("%s\n", note.c_str());
  return allRan ? 0 : 1;
}
