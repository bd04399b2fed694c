// tx_prom-info's command line and run: the report of each image file (or
// the list of this PC's display adapters), and the exit status.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "operations/operation_result.h"

inline constexpr int InfoAllFlashable = 0;
inline constexpr int InfoNotFlashable = 1;
inline constexpr int InfoBadCommandLine = 2;                // also a file that cannot be read
inline constexpr int InfoOutputFailed = ExitConsoleFailed;  // standard output cannot be written

extern const char* const InfoHelpText;

// The long options, as --help shows them: the name after -- and whether a
// value follows it (--name=VALUE). The files are the other arguments.
struct InfoLongOption {
  std::string_view name;
  bool takesValue;
};

inline constexpr auto InfoLongOptions = std::to_array<InfoLongOption>({
    {"json", false},
    {"cards", false},
    {"card", true},
    {"accept-board", true},
    {"help", false},
    {"version", false},
});

// arguments: after argument 0.
int RunInfo(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
