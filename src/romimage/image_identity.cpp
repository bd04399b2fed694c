/*
 * Reads an image's four IDs from its first 64 KB at most, and parses the text that names an
 * accepted pair of boards.
 */
#include "romimage/image_identity.h"

#include <algorithm>

#include "romimage/rom_layout.h"
#include "text/hex_digit.h"

ImageIds ReadIdentityIds(const std::uint8_t* image, std::uint32_t length) {
  const std::uint32_t judged = std::min(length, IdentityCheckLength);
  ImageIds ids;
  ReadImagePciIds(image, judged, ids.vendorId, ids.deviceId);
  ids.subsystemVendorId = ImageWord(image, judged, SubsystemVendorOffset);
  ids.subsystemId = ImageWord(image, judged, SubsystemIdOffset);
  return ids;
}

namespace {

bool TakeHexGroup(std::string_view text, std::uint16_t& value) {
  if (text.size() != 4) return false;
  value = 0;
  for (const char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return false;
    // Four digits cannot overflow 16 bits: "0110" runs 0, 1, 17, 272, which is 0110h.
    value = static_cast<std::uint16_t>(value * 16 + digit);
  }
  return true;
}

}  // namespace

bool ParseAcceptedBoard(std::string_view text, AcceptedBoard& board) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  AcceptedBoard parsed;
  // A second colon falls into the second group and fails there as no hex digit.
  if (!TakeHexGroup(text.substr(0, colon), parsed.image) ||
      !TakeHexGroup(text.substr(colon + 1), parsed.card)) {
    return false;
  }
  // Written only after both groups parse, so a failure leaves the caller's board unchanged.
  board = parsed;
  return true;
}
