/*
 * Returns plain text unchanged and puts anything else in single quotes.
 */
#include "text/shell_quote.h"

std::string ShellQuoted(const std::string& text) {
  // An empty name counts as not plain, so it becomes '' and remains an argument.
  bool plain = !text.empty();
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-' || c == '/' || c == '+' || c == ',' ||
                    c == ':' || c == '@' || c == '=';
    if (!ok) plain = false;
  }
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}
