// The bench program's own options: the leading `--` arguments of
// tx_prom-sim that describe the simulated PC, parsed into a plain record.
// Everything after them goes to the utility unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/machine.h"

// One --adapter: the card, and the file its EEPROM starts from (read when
// the machine is built, not while parsing).
struct BenchAdapter {
  sim::AdapterSpec fields;
  std::optional<std::string> romFile;
  std::optional<std::string> saveFile;  // save=: its part is written there after the run
  bool eepromGiven = false;             // eeprom= or, for the first, --eeprom
};

struct BenchOptions {
  // In the order given; never empty after a successful parse (the default
  // card when no --adapter was given). --eeprom and --rom are already folded
  // into the first one.
  std::vector<BenchAdapter> adapters;
  bool adapterGiven = false;  // an --adapter was given, not only the default card
  bool romGiven = false;      // --rom or --eeprom, which the first adapter takes
  bool eepromGiven = false;
  std::optional<std::string> saveFile;
  std::optional<std::string> traceFile;
  std::vector<std::uint8_t> keys;  // decoded
  std::uint8_t keyboardFlags = 0x20;
  sim::Faults faults;
  bool summary = false;
  bool help = false;
  bool version = false;  // --version: the name and version, nothing run
  // What the utility gets after argument 0.
  std::vector<std::string> utilityArguments;
};

// One --adapter value, DEV[,KEY=VALUE...]; index is the number of adapters
// given before it. False with a one-line reason in `error`.
bool ParseAdapterOption(std::string_view text, std::size_t index, BenchAdapter& adapter,
                        std::string& error);

// Parses arguments 1 to argc - 1. False with a one-line reason in `error`.
bool ParseBenchOptions(const std::vector<std::string>& arguments, BenchOptions& options,
                       std::string& error);

// The texts that --help and --version print; the help lists the fault kinds
// from their table.
std::string BenchHelpText();
extern const char* const BenchVersionText;
