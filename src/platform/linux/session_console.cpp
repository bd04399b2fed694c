#include "platform/linux/session_console.h"

#include <charconv>

namespace {

// Character devices of the virtual consoles /dev/tty1 .. /dev/tty63.
constexpr unsigned VirtualConsoleMajor = 4;
constexpr unsigned LastVirtualConsole = 63;
// A chain of parents longer than this has looped (or is not a process tree).
constexpr int AncestorLimit = 64;

bool TakeNumber(std::string_view& text, long long& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

// The number N of a name "ttyN" of a virtual console (1 to 63), 0 for any
// other name.
unsigned VirtualConsoleNamed(std::string_view name) {
  if (name.substr(0, 3) != "tty" || name.size() == 3) return 0;
  unsigned number = 0;
  const auto [end, error] = std::from_chars(name.data() + 3, name.data() + name.size(), number);
  if (error != std::errc() || end != name.data() + name.size()) return 0;
  return number >= 1 && number <= LastVirtualConsole ? number : 0;
}

// The last blank-separated word of the first line.
std::string_view LastEntry(std::string_view text) {
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::size_t blank = text.rfind(' ');
  return blank == std::string_view::npos ? text : text.substr(blank + 1);
}

}  // namespace

unsigned ConsoleBehindDevConsole(std::string_view consoleActive, std::string_view tty0Active) {
  // tty0 is the foreground console, not one of its own.
  const std::string_view last = LastEntry(consoleActive);
  return VirtualConsoleNamed(last == "tty0" ? LastEntry(tty0Active) : last);
}

bool ParseProcStat(std::string_view text, int& parent, unsigned& terminal) {
  // "PID (COMMAND) STATE PPID PGRP SESSION TTY_NR ...": the command may hold
  // blanks and parentheses, so the fields start after the last ')'.
  const std::size_t close = text.rfind(')');
  if (close == std::string_view::npos) return false;
  text.remove_prefix(close + 1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.empty()) return false;
  text.remove_prefix(1);  // the state letter
  long long ppid = 0, group = 0, session = 0, tty = 0;
  if (!TakeNumber(text, ppid) || !TakeNumber(text, group) || !TakeNumber(text, session) ||
      !TakeNumber(text, tty) || ppid < 0 || tty < 0) {
    return false;
  }
  parent = static_cast<int>(ppid);
  terminal = static_cast<unsigned>(tty);
  return true;
}

unsigned VirtualConsoleNumber(unsigned terminal) {
  const unsigned major = (terminal >> 8) & 0xFFF;
  const unsigned minor = (terminal & 0xFF) | ((terminal >> 12) & 0xFFF00);
  if (major != VirtualConsoleMajor || minor < 1 || minor > LastVirtualConsole) return 0;
  return minor;
}

unsigned AncestorVirtualConsole(int start, const std::function<std::string(int)>& statOf) {
  int parent = 0;
  unsigned terminal = 0;
  if (!ParseProcStat(statOf(start), parent, terminal)) return 0;
  for (int step = 0; step < AncestorLimit && parent > 1; ++step) {
    if (!ParseProcStat(statOf(parent), parent, terminal)) return 0;
    if (const unsigned console = VirtualConsoleNumber(terminal)) return console;
  }
  return 0;
}
