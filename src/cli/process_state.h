// Puts every process-wide variable of the program back to its program-start
// value, so that many runs can share one process (the tests do).
#pragma once

void ResetProcessState();
