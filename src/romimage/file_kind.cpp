/*
 * Compares a file's first bytes with a small table of known signatures and returns the matching
 * row, whose texts tell the user what the file is and what to do with it.
 */
#include "romimage/file_kind.h"

#include <algorithm>

namespace {

constexpr FileKind FileKinds[] = {
    {{'P', 'K'}, 2, "a zip archive", "unpack it first and give tx_prom the image inside"},
    {{0x1F, 0x8B}, 2, "a gzip file", "unpack it first and give tx_prom the image inside"},
    {{'M', 'Z'},
     2,
     "a DOS or Windows program",
     "take the image out of its download first and give tx_prom the image itself"},
    {{0x7F, 'E', 'L', 'F'},
     4,
     "a Linux program",
     "take the image out of its download first and give tx_prom the image itself"},
};

}  // namespace

const FileKind* RecognizeFileKind(const std::uint8_t* bytes, std::size_t length) {
  for (const FileKind& kind : FileKinds) {
    // The length is tested first, so a file shorter than a signature is not read past its end. The
    // pointer returned is into the constant table, so the caller must not free it.
    if (length >= kind.magicLength &&
        std::equal(kind.magic, kind.magic + kind.magicLength, bytes)) {
      return &kind;
    }
  }
  return nullptr;
}
