// What a file that is no video BIOS image most often is, by its first
// bytes: an archive or a program that an image came in.
#pragma once

#include <cstddef>
#include <cstdint>

struct FileKind {
  std::uint8_t magic[4];
  std::size_t magicLength;
  const char* what;    // "a zip archive"
  const char* advice;  // what to do to get the image out of it
};

// The kind whose first bytes the file has; nullptr for none.
const FileKind* RecognizeFileKind(const std::uint8_t* bytes, std::size_t length);
