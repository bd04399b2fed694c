// What every fuzz target shares: a scratch directory that is the working
// directory of every run, argument vectors cut from the fuzzer's bytes, a
// fresh simulated PC per input, and the checks that hold after any run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_finding.h"
#include "platform/sim/machine.h"

namespace fuzz {

// The command-line target's bench bytes before the command line (see its
// header): the part, two bytes of fault kinds, flags, where faults sit.
inline constexpr std::size_t BenchBytes = 5;

// The parts byte 0 chooses from: every supported row of the part table by
// its name, then an empty socket ("none") and codes of no part ("12:34").
std::vector<std::string> PartChoices();

// The working directory of one input: a private directory under the
// system's temporary directory, made on first use and removed at exit,
// emptied for every input so that none sees what an earlier one left. The
// old working directory comes back when the input ends, so that libFuzzer's
// relative corpus paths still work.
struct ScratchDirectory {
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
};

// Cuts bytes at NUL into at most maxArguments texts.
std::vector<std::string> SplitArguments(const std::uint8_t* data, std::size_t size,
                                        std::size_t maxArguments);

// True when no argument can name a file outside the working directory: no
// '/' anywhere but as the option prefix at the head of an argument, and no
// argument that starts with '/' (after blanks and tabs) right after a bare
// two-character option, which would take it as a file name.
bool ArgumentsStayInScratch(const std::vector<std::string>& arguments);

// Runs tx_prom in-process from the program-start state on machine (argument
// 0 is added); output gets all it printed, its lines on standard error
// last. A run that waits for a key the
// machine does not have counts as exit code 125, as on the bench.
int RunProgram(sim::Machine& machine, const std::vector<std::string>& arguments,
               std::string& output);

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Puts the file `name` with these bytes into the working directory: written
// once per process into a folder of its own and linked from there, so that
// an input pays nothing for the sample files. A run that replaces the file
// replaces the link, never the bytes that later inputs see.
void PlaceFile(const std::string& name, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Adds an adapter or traps: the targets only ask for cards the bench takes.
sim::Adapter& AddAdapterOrTrap(sim::Machine& machine, const sim::AdapterSpec& fields);

// What holds after every run, whatever failed: the PROM pins of every card
// off (unless a fault holds them on), the speaker silent, the keyboard flag byte as it was, and an
// exit code the program can give. Traps (a finding) otherwise.
void CheckRunInvariants(const sim::Machine& machine, std::uint8_t keyboardFlagsBefore,
                        int exitCode);

}  // namespace fuzz
