// The -w, -r and flash operation handlers, and the "YES" confirmation.
#pragma once

#include "operations/operation_result.h"

Stop RunWriteProtect();
Stop RunRemoveProtect();
Stop RunFlash();

// True only when the user typed exactly "YES".
bool ConfirmWrite();
