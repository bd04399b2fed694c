// The line with which the claim of an adapter ends for a failure of the
// system's (too many open files, out of memory, an I/O error): a run that
// could not hold the card must not write to it.
#pragma once

#include <string>

void RefuseClaimForSystem(const char* action, const std::string& path, int error);
