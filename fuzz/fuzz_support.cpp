/*
 * Gives the fuzz targets a directory of their own to run in, cuts their input into arguments, runs
 * the program in-process on a simulated machine and checks what a run must leave behind. The first
 * ScratchDirectory sets the three paths below, and later ones reuse them until the process exits.
 * PlaceFile depends on those paths and on the working directory, so a ScratchDirectory must be
 * alive when it is called. RunProgram returns an exit code that CheckRunInvariants can then judge
 * together with the machine.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "cli/driver.h"
#include "eeprom/part_table.h"
#include "host/console_output.h"

namespace fuzz {
namespace {

// Empty until the first ScratchDirectory has made both directories; the constructor and
// RemoveScratch both test it.
std::filesystem::path scratch;
std::filesystem::path placed;  // the files PlaceFile links from
std::filesystem::path home;

// Leaves the directory before deleting it, and takes error codes so that nothing throws during
// exit.
void RemoveScratch() {
  if (scratch.empty()) return;
  std::error_code ignored;
  std::filesystem::current_path(home, ignored);
  std::filesystem::remove_all(scratch, ignored);
  std::filesystem::remove_all(placed, ignored);
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  if (scratch.empty()) {
    home = std::filesystem::current_path();
    // In memory where the system has it: a backup's fsync then costs nothing.
    std::error_code failed;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", failed)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "txprom-fuzz-XXXXXX").string();
    // Copied before the first mkdtemp, which overwrites the X's of its argument with the name it
    // made.
    std::string placedPattern = pattern;
    if (mkdtemp(pattern.data()) == nullptr || mkdtemp(placedPattern.data()) == nullptr) {
      Finding("cannot create the scratch directory");
    }
    scratch = pattern;
    placed = placedPattern;
    std::atexit(RemoveScratch);
  }
  // Emptied at the start of each input, not at the end: the destructor only goes back home. The
  // placed directory keeps its files.
  std::filesystem::current_path(scratch);
  for (const auto& entry : std::filesystem::directory_iterator(scratch)) {
    std::filesystem::remove_all(entry.path());
  }
}

ScratchDirectory::~ScratchDirectory() { std::filesystem::current_path(home); }

// Empty arguments are kept: "-k", NUL, "a.rom", NUL gives "-k", "a.rom" and "". Once maxArguments
// exist, the next NUL ends the cut and the rest of the input is dropped.
std::vector<std::string> SplitArguments(const std::uint8_t* data, std::size_t size,
                                        std::size_t maxArguments) {
  std::vector<std::string> arguments;
  if (size == 0) return arguments;
  arguments.emplace_back();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      if (arguments.size() == maxArguments) break;
      arguments.emplace_back();
    } else {
      arguments.back().push_back(static_cast<char>(data[i]));
    }
  }
  return arguments;
}

// A slash may only be an argument's first character, where it can introduce an option. After any
// two-character option even that is refused, as it could start an absolute path: "/b" "x.rom"
// passes, "-b" "/x.rom" does not.
bool ArgumentsStayInScratch(const std::vector<std::string>& arguments) {
  bool previousTakesNext = false;
  for (const std::string& argument : arguments) {
    if (argument.find('/', 1) != std::string::npos) return false;
    std::size_t first = argument.find_first_not_of(" \t");
    if (previousTakesNext && first != std::string::npos && argument[first] == '/') return false;
    previousTakesNext = argument.size() == 2 && (argument[0] == '-' || argument[0] == '/');
  }
  return true;
}

int RunProgram(sim::Machine& machine, const std::vector<std::string>& arguments,
               std::string& output) {
  std::vector<std::string> storage{"tx_prom"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // Pointers are taken only once storage is complete, since growing it could move the strings.
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // Still in use on return; the caller detaches it with UseMachine(nullptr).
  sim::UseMachine(&machine);
  output.clear();
  CaptureConsoleOutput(&output);
  // The lines on standard error are kept apart, after what was printed.
  std::string errors;
  CaptureConsoleErrors(&errors);
  int exitCode = 0;
  try {
    exitCode = RunOperations(static_cast<int>(storage.size()), argv.data());
  } catch (const sim::NoKeyLeft&) {
    // Outside the program's own codes, so callers can tell a run that ran out of keys from one
    // that ended by itself.
    exitCode = 125;
  }
  // Both captures must end before errors, a local, goes away.
  CaptureConsoleOutput(nullptr);
  CaptureConsoleErrors(nullptr);
  output += errors;
  return exitCode;
}

// Targets pick by a byte modulo the list's size, so a change in its length or order changes which
// part an existing input selects.
std::vector<std::string> PartChoices() {
  std::vector<std::string> parts;
  for (const EepromPart& row : EepromPartTable) {
    if (row.kind == PartSupported) parts.emplace_back(row.partName);
  }
  parts.emplace_back("none");
  parts.emplace_back("12:34");
  return parts;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) Finding("cannot write a scratch file");
}

// The bytes are written once per process and name, then linked for each input; different bytes
// under a name already placed are ignored. Linking fails if the name already exists in the working
// directory.
void PlaceFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path source = placed / name;
  std::error_code failed;
  if (!std::filesystem::exists(source, failed)) WriteFile(source.string(), bytes);
  std::filesystem::create_hard_link(source, name, failed);
  if (failed) Finding("cannot link a sample file into the scratch directory");
}

// A file that is missing or cannot be read gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::error_code failed;
  std::uintmax_t size = std::filesystem::file_size(path, failed);
  if (failed) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

sim::Adapter& AddAdapterOrTrap(sim::Machine& machine, const sim::AdapterSpec& fields) {
  std::string error;
  if (!sim::AddAdapter(machine, fields, error)) {
    // Printed here because Finding takes only a fixed reason and then aborts.
    std::fprintf(stderr, "fuzz: adapter refused: %s\n", error.c_str());
    Finding("the target asked for an adapter the bench refuses");
  }
  return machine.adapters.back();
}

void CheckRunInvariants(const sim::Machine& machine, std::uint8_t keyboardFlagsBefore,
                        int exitCode) {
  // Pins that stick on are the one thing the program cannot switch off.
  for (const sim::Adapter& adapter : machine.adapters) {
    if (sim::PromPinsEnabled(adapter) && !machine.faults.pinsStuckOn)
      Finding("the PROM pins were left on");
  }
  if (machine.speakerSounding) Finding("the speaker was left sounding");
  if (machine.keyboardFlags != keyboardFlagsBefore)
    Finding("the keyboard flag byte was not restored");
  // 125 is RunProgram's code for NoKeyLeft. Targets that call the operations directly pass 0.
  bool known = (exitCode >= -1 && exitCode <= 10) || exitCode == 125;
  if (!known) Finding("an exit code the program cannot give");
}

}  // namespace fuzz
