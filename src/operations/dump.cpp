// --dump=FILE: every cell of the identified part, whatever it holds, written
// whole or not at all, before any other operation. A card whose EEPROM is
// blank or damaged can be saved so, where -b needs a valid image.
#include "operations/dump.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "eeprom/prom_read.h"
#include "host/console_output.h"
#include "operations/failure_beeps.h"
#include "operations/operation_file.h"
#include "operations/shared_messages.h"
#include "romimage/image_check.h"
#include "romimage/rom_size_rule.h"
#include "text/shell_quote.h"

namespace {

// What the cells hold, in words for the line after the dump: an image that
// a system BIOS would start is a valid one.
std::string WhatTheCellsHold(const std::vector<std::uint8_t>& cells, const char* name) {
  const auto size = static_cast<std::uint32_t>(cells.size());
  const RomSizeResult rule = ApplyRomSizeRule(
      [&cells](std::uint32_t offset) -> std::uint8_t {
        return offset < cells.size() ? cells[offset] : 0xFF;
      },
      size);
  switch (rule.outcome) {
    case RomSizeOutcome::NoSignature:
      return "no valid image (no ROM signature 55h AAh)";
    case RomSizeOutcome::NoPciSignature:
      return "no valid image (no PCI data structure)";
    case RomSizeOutcome::ZeroLength:
      return "no valid image (a ROM size of 0)";
    case RomSizeOutcome::Sized:
      break;
  }
  if (rule.romSize > size) {
    return "no valid image (it declares " + std::to_string(rule.romSize) +
           " bytes, more than the part holds)";
  }
  const RomChecksum checksum = RomChecksumOf(cells.data(), rule.romSize);
  if (!checksum.Starts()) {
    return "an image of " + std::to_string(rule.romSize) +
           " bytes that would not start: " + DescribeChecksumProblem(checksum, ShownName(name));
  }
  return "a valid image of " + std::to_string(rule.romSize) + " bytes";
}

}  // namespace

Stop RunDump(RunState& run) {
  Feedback& feedback = run.feedback;
  const char* name = run.options.dumpFile;
  ReplacingFile file(OldBytes::Kept);
  const EepromPart* part = nullptr;
  if (Stop stop = BeginSavingPart(run, "--dump=", name, file, part)) return stop;
  // An overridden detection names no part, and so no size to read.
  if (part->capacity == 0) {
    ConsoleErrorPrintf(
        "the EEPROM part was not identified, so how many cells it has is "
        "unknown; nothing was saved to %s. Run --dump without -o1 or -o3.",
        ShownName(name).c_str());
    return ExitNoSupportedEeprom;
  }
  std::vector<std::uint8_t> cells(part->capacity);
  const auto wanted = static_cast<std::int32_t>(cells.size());
  if (ReadPromWindow(run.aperture, *part, cells.data(), 0, wanted) != wanted) {
    EepromFailureBeeps(feedback);
    ConsoleWrite(ReadingToFileFailed);
    return ExitEepromFailed;
  }
  // The block write may only fill the stream's buffer; the flush shows a
  // full disk as a write error.
  if (std::fwrite(cells.data(), 1, cells.size(), file.stream) != cells.size() ||
      std::fflush(file.stream) != 0) {
    const int error = errno;
    EepromFailureBeeps(feedback);
    ConsoleWrite(FileWriteFailed);
    ReportFileError("write", name, error);
    return ExitEepromFailed;
  }
  if (Stop stop = CloseSavedFile(run, file, name)) return stop;
  feedback.PrintProgress("Saved all %u bytes of the %s %s to %s; they hold %s.\n",
                         static_cast<unsigned>(cells.size()), part->makerName, part->partName, name,
                         WhatTheCellsHold(cells, name).c_str());
  return GoOn;
}
