// tx_prom-info: looks at video BIOS image files, and at the display adapters
// of this PC, before anything is flashed. It touches no card.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "info/info_command.h"
#include "programs/program_entries.h"
#include "programs/standard_streams.h"

int TxPromInfo(int argc, char** argv) {
  OpenMissingStandardStreams();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const int status = RunInfo(arguments, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "tx_prom-info: standard output could not be written ("
              << std::strerror(errno != 0 ? errno : EIO) << ")\n";
    return InfoOutputFailed;
  }
  return status;
}
