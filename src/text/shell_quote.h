// Text that every layer prints in advice: a name as the user would type it
// into a shell, and as a sentence on standard error shows it.
#pragma once

#include <string>

// The name quoted for a shell when it holds anything but plain characters:
// in single quotes, or, when it holds a control character (an escape, a
// line end), as bash reads it back from $'...', so that the command stays on
// one line and puts nothing raw on the terminal.
std::string ShellQuoted(const std::string& text);

// The name in a sentence: itself, unless it holds a control character, which
// would act on the terminal or split the line: then in the $'...' form.
std::string ShownName(const std::string& text);
