// Whether a loaded image belongs to the adapter: its vendor, device and
// subsystem IDs against the chip's and the card's.
#pragma once

#include <cstdint>
#include <optional>

#include "host/feedback.h"
#include "operations/loaded_image.h"
#include "romimage/image_identity.h"

// Matches the vendor, device and subsystem IDs in the first 64 KB of the
// loaded image with the adapter's; the subsystem IDs need not match where
// accepted names them exactly. False after the refusal's lines.
bool CheckFileMatchesAdapter(const Feedback& feedback, const LoadedImage& image,
                             std::int16_t chipIndex, std::uint16_t subsystemId,
                             const std::optional<AcceptedBoard>& accepted);
