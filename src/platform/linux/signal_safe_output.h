// Output that a signal handler may write: the text straight to standard
// error, without the console's buffer. The handlers and the advice written
// from them call it; it calls nothing of the host.
#pragma once

// Async-signal-safe.
void WriteStandardErrorNow(const char* text);
