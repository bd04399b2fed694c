// The program's entry: banner, parse, detection, then the requested
// operations one at a time in a fixed order; owns the run state and the exit
// codes.
#pragma once

int RunOperations(int argc, char** argv);
