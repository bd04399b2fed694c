#include "eeprom/programming.h"

#include "adapter/aperture.h"
#include "eeprom/jedec_commands.h"
#include "eeprom/refresh_wait.h"
#include "host/feedback.h"
#include "host/console_output.h"
#include "operations/loaded_image.h"

std::int32_t progressCounter = 0;

namespace {

constexpr std::uint32_t PageSize = 128;
constexpr int PageAttempts = 4;

// Byte mode: the first read comes after 3 toggles (45-60 us, longer than any
// listed part's typical byte time), then one toggle between reads.
constexpr std::uint32_t ByteFirstPollToggles = 3;
constexpr std::uint32_t BytePollToggles = 1;
constexpr int ByteExtraPolls = 1000;

// Page mode: 13 toggles (0.2 ms) between polls, 1,000 of them: about 0.2 s,
// far beyond the slowest write cycle (20 ms).
constexpr std::uint32_t PagePollToggles = 13;
constexpr int PageExtraPolls = 1000;
constexpr unsigned PagePollLimitMs = 195;

// One dot per 2 KB in either mode.
constexpr std::int32_t ByteTickInterval = 2048;
constexpr std::int32_t PageTickInterval = 16;

// Row 0 stands for "no part identified" and is refused before any access.
bool PartIdentified(const EepromPart& part) { return part.kind != PartUnknown; }

// Reads the last byte of the page until it shows the last source byte.
// False when it never did or the time base stopped.
bool PollPageEnd(std::uint32_t lastAddress, std::uint8_t lastValue, bool& clockStuck) {
  if (ReadPromByte(lastAddress) == lastValue) return true;
  for (int poll = 0; poll < PageExtraPolls; ++poll) {
    if (!WaitRefreshToggles(PagePollToggles)) {
      clockStuck = true;
      return false;
    }
    if (ReadPromByte(lastAddress) == lastValue) return true;
  }
  return false;
}

}  // namespace

void ResetProgrammingState() { progressCounter = 0; }

void ProgressTick(std::int32_t interval) {
  progressCounter %= interval;
  if (progressCounter == 0) {
    PrintProgress(".");
    ConsoleFlush();
    LedProgress(LedAdvance);
  }
  ++progressCounter;
}

bool ProgramByte(const EepromPart& part, std::uint32_t offset, std::uint8_t value) {
  if (!PartIdentified(part)) return false;

  SendJedecCommand(CommandProgram);
  WritePromByte(offset, value);

  if (!WaitRefreshToggles(ByteFirstPollToggles)) return false;
  if (ReadPromByte(offset) == value) return true;
  for (int poll = 0; poll < ByteExtraPolls; ++poll) {
    if (!WaitRefreshToggles(BytePollToggles)) return false;
    if (ReadPromByte(offset) == value) return true;
  }

  const std::uint8_t seen = ReadPromByte(offset);
  ConsolePrintf("\nError: Timeout writing a byte at ROM offset %04Xh; Wrote %02Xh, read %02Xh.\n",
                static_cast<unsigned>(offset), static_cast<unsigned>(value),
                static_cast<unsigned>(seen));
  return false;
}

bool ProgramPage(const EepromPart& part, const std::uint8_t* source, std::uint32_t offset) {
  if (!PartIdentified(part)) return false;

  const std::uint32_t lastAddress = offset + PageSize - 1;
  bool succeeded = false;
  for (int attempt = 1; attempt <= PageAttempts && !succeeded; ++attempt) {
    const bool lastAttempt = attempt == PageAttempts;

    SendJedecCommand(CommandProgram);
    // The part ends its page load when no byte comes for about 100-200 us,
    // so the loads go out in one tight run.
    for (std::uint32_t i = 0; i < PageSize; ++i) WritePromByte(offset + i, source[i]);

    bool clockStuck = false;
    if (!PollPageEnd(lastAddress, source[PageSize - 1], clockStuck)) {
      // Without a time base no further attempt can be timed.
      if (clockStuck) return false;
      if (lastAttempt) {
        ConsolePrintf("\nError: Exceeded Max wait time to program a single page: %u msec\n",
                      PagePollLimitMs);
      }
      continue;
    }

    succeeded = true;
    for (std::uint32_t i = 0; i < PageSize; ++i) {
      if (ReadPromByte(offset + i) != source[i]) {
        succeeded = false;
        if (lastAttempt) ConsoleWrite("\nError: Miscompare in 128 byte page-mode programming.\n");
      }
    }
  }
  return succeeded;
}

std::int32_t ProgramRomImage(const EepromPart& part, const std::uint8_t* source,
                             std::uint32_t start, std::int32_t length) {
  if (!PartIdentified(part)) return 0;

  std::int32_t programmed = 0;
  switch (part.writeUnit) {
    case 0:
      PrintProgress("ERROR! Cannot program 0 bytes per page.\n");
      break;

    case 1:
      if (!EnablePromPins()) return 0;
      for (std::int32_t i = 0; i < length; ++i) {
        if (!ProgramByte(part, start + static_cast<std::uint32_t>(i), source[i])) {
          ConsoleWrite("Error: Byte programming failed. Aborting.\n");
          break;
        }
        ++programmed;
        ProgressTick(ByteTickInterval);
      }
      break;

    case PageSize:
      if (length % static_cast<std::int32_t>(PageSize) != 0) {
        ConsoleWrite("ERROR! Cannot program a non 128 byte boundary ... Aborting.\n");
        DisablePromPins();
        return 0;
      }
      PrintProgress("\nVGA will go *BLANK* during EEPROM write.\n");
      if (!EnablePromPins()) return 0;
      for (std::int32_t p = 0; p < length; p += static_cast<std::int32_t>(PageSize)) {
        if (!ProgramPage(part, source + p, start + static_cast<std::uint32_t>(p))) {
          ConsoleWrite("ERROR! 128 byte Sector programming failed ... Aborting.\n");
          break;
        }
        programmed += static_cast<std::int32_t>(PageSize);
        ProgressTick(PageTickInterval);
      }
      break;

    default:
      break;
  }

  if (!DisablePromPins()) return 0;
  return programmed;
}

bool ProgramRomFromFile(const EepromPart& part, std::FILE* file) {
  if (!PartIdentified(part)) return false;

  // The identity check has usually loaded the file already.
  if (LoadedImageLength == 0 && !ReadFileIntoBuffer(file)) return false;

  const std::int32_t programmed =
      ProgramRomImage(part, LoadedImage.data(), 0, static_cast<std::int32_t>(LoadedImageLength));
  if (programmed < 0 || static_cast<std::uint32_t>(programmed) != LoadedImageLength) {
    ConsoleWrite("Error: Programming cycle had an error ... Aborting.\n");
    return false;
  }
  return true;
}
