// The three standard descriptors, made safe to rely on before anything opens
// a file of its own.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later (a backup, a trace) can take its number
// and receive console text.
void OpenMissingStandardStreams();
