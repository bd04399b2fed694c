#include "text/shell_quote.h"

#include <cstdio>

namespace {

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool HoldsControl(const std::string& text) {
  for (char c : text) {
    if (IsControl(c)) return true;
  }
  return false;
}

// bash's ANSI-C quoting: $'...' with the control characters escaped.
std::string AnsiCQuoted(const std::string& text) {
  std::string quoted = "$'";
  for (char c : text) {
    switch (c) {
      case '\\':
        quoted += "\\\\";
        break;
      case '\'':
        quoted += "\\'";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\x1B':
        quoted += "\\e";
        break;
      default:
        if (IsControl(c)) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(c));
          quoted += escape;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "'";
}

}  // namespace

std::string ShellQuoted(const std::string& text) {
  if (HoldsControl(text)) return AnsiCQuoted(text);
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
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string ShownName(const std::string& text) {
  return HoldsControl(text) ? AnsiCQuoted(text) : text;
}
