// Checks of the text a run printed, shared by the tests that read output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each piece appears in text, after the one before it.
inline ::testing::AssertionResult InOrder(const std::string& text,
                                          const std::vector<std::string>& pieces) {
  std::size_t from = 0;
  for (const std::string& piece : pieces) {
    const std::size_t at = text.find(piece, from);
    if (at == std::string::npos) {
      return ::testing::AssertionFailure()
             << "missing (in this order): \"" << piece << "\"\nin output:\n"
             << text;
    }
    from = at + piece.size();
  }
  return ::testing::AssertionSuccess();
}

inline bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// How often piece appears in text, overlaps counted.
inline int Occurrences(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}
