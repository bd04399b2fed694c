// Commands in the program's advice, spelled as the user can type them at
// the prompt they started tx_prom from.
#pragma once

#include <string>

// What an advised command begins with: "sudo " when the run was started
// through sudo; "as root: " when it was started through doas, pkexec or su,
// whose user types the advice into a shell that is not root; else nothing.
std::string AdvicePrefix();

// The command that writes text (nothing: a lone newline) into the file at
// path, typed as the advice is.
std::string WriteCommand(const std::string& text, const std::string& path);

// The commands that take the driver off the PCI function at address (as
// 0000:01:00.0) and give it back.
std::string UnbindCommand(const std::string& address, const std::string& driver);
std::string BindCommand(const std::string& address, const std::string& driver);
