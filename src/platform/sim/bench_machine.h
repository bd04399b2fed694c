// Builds the simulated PC that the bench options describe, and reads back
// what the bench reports after the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/file_storage.h"
#include "platform/sim/bench_options.h"
#include "platform/sim/machine.h"

// The whole file, which must fit a part of partSize bytes. False with a
// one-line reason.
bool ReadRomFile(const std::string& path, std::uint32_t partSize, std::vector<std::uint8_t>& bytes,
                 std::string& error);

// Adapters (their --rom files read), faults, keys and the keyboard flags;
// ReadLine takes standard input. False with a one-line reason, and the
// machine is then not to be used. With --rom and no --adapter, the card
// takes its IDs from the image; when they are not the default card's,
// *notice (if given) says so in one line. It also gets a line for a card
// taken from a file on the default part, and, with several adapters, one
// that says which takes --rom, --eeprom and --save.
bool BuildBenchMachine(const BenchOptions& options, sim::Machine& machine, std::string& error,
                       std::string* notice = nullptr);

// The adapter that --save, --summary, --eeprom and --rom address: the first
// one given, wherever it sits on the bus.
const sim::Adapter* FirstBenchAdapter(const BenchOptions& options, const sim::Machine& machine);
// The machine's adapter at the location of one given.
const sim::Adapter* BenchAdapterOnTheBus(const BenchAdapter& given, const sim::Machine& machine);

// The --summary line, without its line end.
std::string BenchSummary(const sim::Machine& machine, const sim::Adapter& first);

// Writes the adapter's whole EEPROM. False with a one-line reason.
bool SaveEeprom(const sim::Adapter& adapter, const std::string& path, FileStorage& storage,
                std::string& error);
