// tx_prom-info's command line and run: the report of each image file (or
// the list of this PC's display adapters), and the exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "operations/operation_result.h"

inline constexpr int InfoAllFlashable = 0;
inline constexpr int InfoNotFlashable = 1;
inline constexpr int InfoBadCommandLine = 2;                // also a file that cannot be read
inline constexpr int InfoOutputFailed = ExitConsoleFailed;  // standard output cannot be written

extern const char* const InfoHelpText;

// arguments: after argument 0.
int RunInfo(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
