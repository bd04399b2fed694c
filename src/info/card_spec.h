// The card that --card describes: DEV[,subsys=HHHH][,subvendor=HHHH]
// [,eeprom=PART], with the defaults of the simulated PC's --adapter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "romimage/image_identity.h"

struct CardSpec {
  std::uint16_t deviceId = 0;
  std::uint16_t subsystemId = 0x0000;
  std::uint16_t subsystemVendorId = 0x10DE;
  bool subsystemGiven = false;  // subsys= was given: the subsystem ID can be judged
  // eeprom=: a part of the part table, by name (any case) or MM:DD codes;
  // its capacity judges the fit. 0: not given.
  std::uint32_t partCapacity = 0;
  std::string partName;
  // --accept-board: the one board whose image is taken for this card.
  std::optional<AcceptedBoard> accepted;
  int chipRow = 0;  // the supported chip of the NV vendor with that device ID
};

// False with a one-line reason: a malformed text, or a device that is no
// chip tx_prom supports (detection would never open it).
bool ParseCardSpec(std::string_view text, CardSpec& card, std::string& error);
