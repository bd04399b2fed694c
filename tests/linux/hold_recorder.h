// The tests' stand-in for what the card change takes from the system: it
// records each call in order, so that no test locks memory, takes a
// real-time priority or holds off the machine's shutdown.
#pragma once

#include <string>

// One letter a call: H hold, R release, P priority raised, L lowered.
// A run in a child process keeps its own.
extern std::string HoldCalls;
