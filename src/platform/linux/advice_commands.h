// Commands in the program's advice, spelled as the user can type them at
// the prompt they started tx_prom from.
#pragma once

#include <string>

// "sudo " when the run was started through sudo, else nothing.
std::string SudoPrefix();

// The commands that take the driver off the PCI function at address (as
// 0000:01:00.0) and give it back.
std::string UnbindCommand(const std::string& address, const std::string& driver);
std::string BindCommand(const std::string& address, const std::string& driver);
