// The "YES" confirmation that the flash asks for.
#pragma once

// True only when the user typed exactly "YES". fromTerminal: standard input
// is taken (the image came through it), so the reply comes from the terminal.
bool ConfirmWrite(bool fromTerminal = false);
