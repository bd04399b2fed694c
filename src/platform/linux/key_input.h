// The keys the dialogue and the countdown read, and the terminal they set.
#pragma once

void ResetKeyInput();

// Async-signal-safe; nothing to do when the keys never had the terminal.
void RestoreTerminalNow();

// For a stop (Ctrl-Z): hands the terminal back if the keys had it, and says
// whether they did; then sets it for keys again after the run goes on.
bool SuspendKeyModeNow();
void ResumeKeyModeNow();
