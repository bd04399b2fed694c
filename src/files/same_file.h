// Whether two names on the command line reach one file.
#pragma once

// The same device and inode when both exist (so hard links, ./ and symbolic
// links count); otherwise the same path once resolved.
bool NameSameFile(const char* first, const char* second);
