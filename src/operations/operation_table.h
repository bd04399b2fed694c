// The operations the driver runs, in the fixed order in which the pending
// ones run, whatever the command line's order; each handler lives in a file
// of its own. The restart comes after all of them and is the driver's.
#pragma once

#include <array>
#include <cstdint>

#include "operations/operation_result.h"
#include "operations/run_state.h"

Stop RunDump(RunState& run);           // dump.cpp
Stop RunBackup(RunState& run);         // backup_compare.cpp
Stop RunCompare(RunState& run);        // backup_compare.cpp
Stop RunCheck(RunState& run);          // check.cpp
Stop RunWriteProtect(RunState& run);   // protection.cpp
Stop RunRemoveProtect(RunState& run);  // protection.cpp
Stop RunFlash(RunState& run);          // flash.cpp

struct Operation {
  std::uint32_t bit;  // its bit of RunOptions::Requests
  Stop (*handler)(RunState& run);
};

inline constexpr auto OperationTable = std::to_array<Operation>({
    {RequestDump, RunDump},
    {RequestBackup, RunBackup},
    {RequestCompare, RunCompare},
    {RequestCheck, RunCheck},
    {RequestWriteProtect, RunWriteProtect},
    {RequestRemoveProtect, RunRemoveProtect},
    {RequestFlash, RunFlash},
});
