// The step that really restarts the PC. It lives in a file of its own that
// only the tx_prom program links: a test program supplies its own, so that
// no test can ever restart the machine it runs on.
#pragma once

// Asks the init system to restart, then the kernel; returns only when
// neither would (after saying why).
void RestartSystem();
