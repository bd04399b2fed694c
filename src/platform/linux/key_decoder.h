// Turns the bytes a terminal sends for a key into the codes a PC console
// gives: plain keys as themselves, ESC alone as 27, and function, arrow and
// editing keys as 0 followed by their scan code.
#pragma once

#include <cstddef>
#include <cstdint>

struct DecodedKey {
  std::size_t consumed = 0;  // bytes used; 0 when more bytes are needed
  std::uint8_t count = 0;    // codes produced: 0 (a sequence no PC key has), 1 or 2
  std::uint8_t codes[2] = {0, 0};
};

// Decodes the first key of `bytes` (length at least 1). `moreMayCome` says
// whether further bytes of the same key could still arrive; when it is false
// an unfinished sequence is taken as ESC alone.
DecodedKey DecodeKey(const std::uint8_t* bytes, std::size_t length, bool moreMayCome);
