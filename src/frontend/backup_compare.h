// The -b and -k operation handlers.
#pragma once

#include "frontend/operation_result.h"

Stop RunBackup();
Stop RunCompare();
