// The operations the driver runs, in the fixed order in which the pending
// ones run, whatever the command line's order; each handler's header and
// source are its own. The restart comes after all of them and is the
// driver's.
#pragma once

#include <array>
#include <cstdint>

#include "operations/backup_compare.h"
#include "operations/check.h"
#include "operations/dump.h"
#include "operations/flash.h"
#include "operations/operation_result.h"
#include "operations/protection.h"
#include "operations/run_state.h"

struct Operation {
  std::uint32_t bit;  // its bit of RunOptions::Requests
  Stop (*handler)(RunState& run);
  bool changesPart;  // it writes the part: the driver holds the card for it
};

inline constexpr auto OperationTable = std::to_array<Operation>({
    {RequestDump, RunDump, false},
    {RequestBackup, RunBackup, false},
    {RequestCompare, RunCompare, false},
    {RequestCheck, RunCheck, false},
    {RequestWriteProtect, RunWriteProtect, true},
    {RequestRemoveProtect, RunRemoveProtect, true},
    {RequestFlash, RunFlash, true},
});

// The bits of the operations of the table, or of those that change the part.
constexpr std::uint32_t OperationTableBits(bool onlyPartChanging) {
  std::uint32_t bits = 0;
  for (const Operation& operation : OperationTable) {
    if (operation.changesPart || !onlyPartChanging) bits |= operation.bit;
  }
  return bits;
}

// What the command line must ask for at least one of: an operation, or the
// restart, which the driver owns and runs after all of them.
inline constexpr std::uint32_t OperationBits = OperationTableBits(false) | RequestReboot;
inline constexpr std::uint32_t PartChangingBits = OperationTableBits(true);
