// Reading the built manual pages: their tagged paragraphs, and an option's
// tag as roff spells it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace manual_pages {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The tags of a page's tagged paragraphs: the line after each .TP.
inline std::vector<std::string> ParagraphTags(const char* page) {
  std::ifstream in(std::string(TXPROM_MAN_DIR) + "/" + page + ".1");
  EXPECT_TRUE(in) << page;
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<std::string> lines = Lines(text.str());
  std::vector<std::string> tags;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind(".TP", 0) == 0) tags.push_back(lines[i + 1]);
  return tags;
}

// A name as roff spells it in the pages: every hyphen a minus sign.
inline std::string Roff(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '-') out += '\\';
    out += c;
  }
  return out;
}

// An option that takes a value is tagged ".BI <name> <value>", one that
// takes none ".B <name>".
inline bool HasTag(const std::vector<std::string>& tags, const std::string& name, bool value) {
  for (const std::string& tag : tags) {
    if (value ? tag.rfind(".BI " + name + " ", 0) == 0 : tag == ".B " + name) return true;
  }
  return false;
}

inline std::string FirstWord(const std::string& text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  return text.substr(start, text.find(' ', start) - start);
}

}  // namespace manual_pages
