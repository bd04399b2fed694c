// The -b and -k operation handlers.
#pragma once

#include "operations/operation_result.h"

Stop RunBackup();
Stop RunCompare();
