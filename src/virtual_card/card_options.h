// The virtual card's command line: the card, described as the bench's
// --adapter describes one, what its part holds, and where it meets the
// emulator's proxy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace vcard {

struct VirtualCardOptions {
  int socket = -1;        // --fd: this end of the socket pair the proxy has the other of
  sim::AdapterSpec card;  // --adapter, --boot0
  std::string partFile;   // --part-file
  std::optional<std::string> logFile;
  std::optional<std::string> controlSocket;
  bool help = false;
};

// Arguments 1 on. False with a one-line reason.
bool ParseVirtualCardOptions(const std::vector<std::string>& arguments, VirtualCardOptions& options,
                             std::string& error);

extern const char* const VirtualCardHelp;

}  // namespace vcard
