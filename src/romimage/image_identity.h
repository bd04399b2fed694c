// The IDs by which the identity check judges an image file: the vendor and
// device of its PCI data structure and the subsystem IDs of its header, all
// read from its first 64 KB.
#pragma once

#include <cstdint>
#include <string_view>

// The identity check judges a file by its first 64 KB, as it always has.
inline constexpr std::uint32_t IdentityCheckLength = 0x10000;

struct ImageIds {
  std::uint16_t vendorId = 0;
  std::uint16_t deviceId = 0;
  std::uint16_t subsystemVendorId = 0;
  std::uint16_t subsystemId = 0;
};

// Words beyond the file, or beyond its first 64 KB, read 0, so nothing
// outside what is judged is ever taken for an ID.
ImageIds ReadIdentityIds(const std::uint8_t* image, std::uint32_t length);

// The IDs of the card an image is judged against: its chip's vendor and
// device, and the subsystem ID its configuration space gives.
struct CardIds {
  std::uint16_t vendorId = 0;
  std::uint16_t deviceId = 0;
  std::uint16_t subsystemId = 0;
};

enum class IdentityVerdict {
  Matches,
  OtherChip,     // the vendor or device ID differs
  OtherAdapter,  // the chip is the card's, the subsystem ID is not
};

// The identity rule: the vendor and device IDs first; the subsystem ID only
// when both match. The flash and tx_prom-info each say the verdict in their
// own words.
constexpr IdentityVerdict JudgeIdentity(const ImageIds& image, const CardIds& card) {
  if (image.vendorId != card.vendorId || image.deviceId != card.deviceId)
    return IdentityVerdict::OtherChip;
  if (image.subsystemId != card.subsystemId) return IdentityVerdict::OtherAdapter;
  return IdentityVerdict::Matches;
}

// The one exception the owner may name (--accept-board=IMAGE:CARD): an
// image for board IMAGE (its subsystem ID) onto a card of the same chip
// that reports CARD, as a card whose EEPROM is damaged reports whatever its
// part gives, or a board flashed with another of its chip on purpose.
struct AcceptedBoard {
  std::uint16_t image = 0;
  std::uint16_t card = 0;
};

// "IMAGE:CARD": two groups of exactly four hex digits, in either case,
// without 0x. False for anything else.
bool ParseAcceptedBoard(std::string_view text, AcceptedBoard& board);

// Whether the exception covers this image and card: the chip is the card's
// and the two subsystem IDs are exactly the ones named.
constexpr bool BoardAccepted(const ImageIds& image, const CardIds& card,
                             const AcceptedBoard& board) {
  return JudgeIdentity(image, card) == IdentityVerdict::OtherAdapter &&
         image.subsystemId == board.image && card.subsystemId == board.card;
}
