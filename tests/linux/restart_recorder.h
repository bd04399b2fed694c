// The tests' stand-in for the step that really restarts the PC: it only
// counts the requests, so that no test can restart the machine it runs on.
#pragma once

extern int RestartRequests;
