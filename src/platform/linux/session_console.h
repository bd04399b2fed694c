// The virtual console a session runs on, found where sudo hides it: under
// sudo's pseudo-terminal the program's own terminal is no console, but the
// shell that started sudo still has one as its controlling terminal.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The parent process and the controlling terminal (tty_nr) from the text of
// /proc/PID/stat; false when the text is not such a line.
bool ParseProcStat(std::string_view text, int& parent, unsigned& terminal);

// The number N of the virtual console /dev/ttyN that a tty_nr names, or 0
// when it names none.
unsigned VirtualConsoleNumber(unsigned terminal);

// The virtual console of the nearest ancestor of process `start` (itself
// excluded) that has one as its controlling terminal; 0 when none has.
// statOf gives the text of /proc/PID/stat, empty when it cannot be read.
unsigned AncestorVirtualConsole(int start, const std::function<std::string(int)>& statOf);

// The virtual console that /dev/console stands for (a shell started as
// init=/bin/bash has it as its standard streams): the last entry of
// /sys/class/tty/console/active when it is tty1 .. tty63, and when it is
// tty0 (the foreground console), the one /sys/class/tty/tty0/active names;
// 0 when it is none (a serial console).
unsigned ConsoleBehindDevConsole(std::string_view consoleActive, std::string_view tty0Active);
