// Prints the supported-chip and EEPROM-part lists and the bench's fault
// kinds from the program's tables, splices the lists into the manual pages
// at build time, and checks or rewrites the copies kept in the README.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "table_lists.h"

namespace {

constexpr const char* Usage =
    "usage: txprom_lists chips|parts [--markdown]\n"
    "       txprom_lists man-splice INPUT OUTPUT\n"
    "       txprom_lists readme-check README\n"
    "       txprom_lists readme-update README\n"
    "       txprom_lists fault-kinds\n";

// Binary mode here and in WriteText keeps line endings as they are, so Readme compares and writes
// back the exact bytes.
bool ReadText(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "txprom_lists: cannot open " << path << "\n";
    return false;
  }
  std::ostringstream buffer;
  // An empty file inserts nothing and sets failbit on buffer, but str() still yields an empty text
  // and the read succeeds.
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

bool WriteText(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffered text, so a failure that shows only at that point, such as a full
  // disk, is caught by the test below.
  out.close();
  if (!out) {
    std::cerr << "txprom_lists: cannot write " << path << "\n";
    return false;
  }
  return true;
}

// Any value other than "chips" prints the parts, so main must check the word first.
int Print(std::string_view what, bool markdown) {
  ListFormat format = markdown ? MarkdownFormat : ManFormat;
  std::cout << (what == "chips" ? ChipList(format) : PartList(format));
  return std::cout.flush() ? 0 : 1;
}

// The output is opened, and so truncated, only after the splice succeeds; a missing placeholder
// leaves an existing output file as it was.
int ManSplice(const char* input, const char* output) {
  std::string page;
  if (!ReadText(input, page)) return 1;
  std::string error;
  if (!SpliceManLists(page, error)) {
    std::cerr << "txprom_lists: " << input << ": " << error << "\n";
    return 1;
  }
  return WriteText(output, page) ? 0 : 1;
}

// Check and update share the comparison: matching lists return 0 without touching the file, and
// only differing ones lead to a write or, when checking, to status 1.
int Readme(const char* path, bool update) {
  std::string text;
  if (!ReadText(path, text)) return 1;
  std::string rewritten = text;
  std::string error;
  if (!RewriteMarkdownLists(rewritten, error)) {
    std::cerr << "txprom_lists: " << path << ": " << error << "\n";
    return 1;
  }
  if (rewritten == text) return 0;
  if (update) return WriteText(path, rewritten) ? 0 : 1;
  std::cerr << "txprom_lists: the lists in " << path
            << " differ from the program's tables; rebuild the readme-lists target\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view command = argc > 1 ? argv[1] : "";
  // A third argument is accepted only if it is --markdown, so argc == 3 alone can select the
  // format.
  if ((command == "chips" || command == "parts") &&
      (argc == 2 || (argc == 3 && std::string_view(argv[2]) == "--markdown")))
    return Print(command, argc == 3);
  if (command == "man-splice" && argc == 4) return ManSplice(argv[2], argv[3]);
  if (command == "readme-check" && argc == 3) return Readme(argv[2], false);
  if (command == "readme-update" && argc == 3) return Readme(argv[2], true);
  if (command == "fault-kinds" && argc == 2) {
    // The bench's fault kinds by name, a line each, in the table's order.
    std::cout << FaultKindNames();
    return 0;
  }
  // Unknown commands and wrong argument counts end here with status 2, distinct from the 1 of a
  // failed operation.
  std::cerr << Usage;
  return 2;
}
