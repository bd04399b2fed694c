// The bytes a terminal sends, decoded key after key as the Linux host reads
// them. Byte 0 says whether more bytes may still come. What must hold: each
// key uses some of the bytes there are and never more, a key that waits for
// more bytes does so only while more may come, an extended key is 0 and a
// code, and decoding the whole input ends.
#include <cstddef>
#include <cstdint>

#include "fuzz_finding.h"
#include "platform/linux/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool moreMayCome = (data[0] & 1) != 0;
  const std::uint8_t* bytes = data + 1;
  std::size_t left = size - 1;
  while (left != 0) {
    const DecodedKey key = DecodeKey(bytes, left, moreMayCome);
    if (key.consumed > left) fuzz::Finding("a key that used more bytes than there were");
    if (key.count > 2) fuzz::Finding("a key of more than two codes");
    if (key.count == 2 && key.codes[0] != 0)
      fuzz::Finding("a two-code key that is no extended key");
    if (key.consumed == 0) {
      if (!moreMayCome) fuzz::Finding("a key that waits for bytes when none can come");
      break;
    }
    bytes += key.consumed;
    left -= key.consumed;
  }
  return 0;
}
