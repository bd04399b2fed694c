// Text that every layer prints in advice: a name as the user would type it
// into a shell.
#pragma once

#include <string>

// The name quoted for a shell when it holds anything but plain characters.
std::string ShellQuoted(const std::string& text);
