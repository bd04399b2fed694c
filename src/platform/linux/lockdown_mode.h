// The kernel's lockdown mode, read from its file under the sysfs root
// (SetSysfsRoot): what tx_prom and tx_prom-info --cards both report.
#pragma once

#include <string>
#include <string_view>

// The bracketed mode of the text of the kernel's lockdown file ("none
// [integrity] confidentiality" gives "integrity"); empty when it has none.
std::string ParseLockdownMode(std::string_view text);

// The lockdown mode in force, from <sysfs root>/kernel/security/lockdown;
// empty when the file cannot be read (a kernel without lockdown has none).
std::string ReadLockdownMode();
