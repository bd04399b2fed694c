#include "eeprom/programming.h"

#include "eeprom/jedec_commands.h"
#include "eeprom/refresh_wait.h"
#include "host/console_output.h"
#include "host/host.h"
#include "host/refresh_timing.h"

namespace {

using namespace refresh_timing;

constexpr int PageAttempts = 4;

// One dot per 2 KB in either mode.
constexpr std::int32_t ByteTickInterval = 2048;
constexpr std::int32_t PageTickInterval = 16;

// Reads the last byte of the page until it shows the last source byte.
// False when it never did or the time base stopped.
bool PollPageEnd(const Aperture& aperture, std::uint32_t lastAddress, std::uint8_t lastValue,
                 bool& clockStuck) {
  if (aperture.ReadPromByte(lastAddress) == lastValue) return true;
  for (int poll = 0; poll < PageExtraPolls; ++poll) {
    if (!WaitRefreshToggles(PagePollToggles)) {
      clockStuck = true;
      return false;
    }
    if (aperture.ReadPromByte(lastAddress) == lastValue) return true;
  }
  return false;
}

}  // namespace

bool ProgramByte(Aperture& aperture, const EepromPart& part, std::uint32_t offset,
                 std::uint8_t value) {
  if (!PartIdentified(part)) return false;

  SendJedecCommand(aperture, CommandProgram);
  aperture.WritePromByte(offset, value);

  if (!WaitRefreshToggles(ByteFirstPollToggles)) return false;
  if (aperture.ReadPromByte(offset) == value) return true;
  for (int poll = 0; poll < ByteExtraPolls; ++poll) {
    if (!WaitRefreshToggles(BytePollToggles)) return false;
    if (aperture.ReadPromByte(offset) == value) return true;
  }

  const std::uint8_t seen = aperture.ReadPromByte(offset);
  ConsolePrintf("\nError: Timeout writing a byte at ROM offset %04Xh; Wrote %02Xh, read %02Xh.\n",
                static_cast<unsigned>(offset), static_cast<unsigned>(value),
                static_cast<unsigned>(seen));
  return false;
}

bool ProgramPage(Aperture& aperture, const EepromPart& part, const std::uint8_t* source,
                 std::uint32_t offset) {
  if (!PartIdentified(part)) return false;

  const std::uint32_t lastAddress = offset + PageSize - 1;
  bool succeeded = false;
  for (int attempt = 1; attempt <= PageAttempts && !succeeded; ++attempt) {
    const bool lastAttempt = attempt == PageAttempts;

    // The part ends its page load when no byte comes for about 100-200 us,
    // so the command and the loads go out in one tight run that the host
    // keeps other work away from.
    PageLoadBegins();
    SendJedecCommand(aperture, CommandProgram);
    for (std::uint32_t i = 0; i < PageSize; ++i) aperture.WritePromByte(offset + i, source[i]);
    PageLoadEnds();

    bool clockStuck = false;
    if (!PollPageEnd(aperture, lastAddress, source[PageSize - 1], clockStuck)) {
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
      if (aperture.ReadPromByte(offset + i) != source[i]) {
        succeeded = false;
        if (lastAttempt) ConsoleWrite("\nError: Miscompare in 128 byte page-mode programming.\n");
      }
    }
  }
  return succeeded;
}

std::uint32_t ProgramRomImage(Aperture& aperture, Feedback& feedback, const EepromPart& part,
                              const std::uint8_t* source, std::uint32_t start,
                              std::uint32_t length) {
  if (!PartIdentified(part)) return 0;

  // The pins go off at the end of every mode, even where they were never
  // switched on: a precaution that costs one register write.
  std::uint32_t programmed = 0;
  switch (part.writeMode) {
    case WriteMode::None:
      feedback.PrintProgress("ERROR! Cannot program 0 bytes per page.\n");
      if (!aperture.DisablePromPins()) return 0;
      return programmed;

    case WriteMode::Bytes: {
      PromPins pins(aperture);
      if (!pins.On()) return 0;
      for (std::uint32_t i = 0; i < length; ++i) {
        if (!ProgramByte(aperture, part, start + i, source[i])) {
          ConsoleWrite("Error: Byte programming failed. Aborting.\n");
          break;
        }
        ++programmed;
        feedback.ProgressTick(ByteTickInterval);
      }
      if (!pins.SwitchOff()) return 0;
      return programmed;
    }

    case WriteMode::Pages: {
      if (length % PageSize != 0) {
        ConsoleWrite("ERROR! Cannot program a non 128 byte boundary ... Aborting.\n");
        aperture.DisablePromPins();
        return 0;
      }
      feedback.PrintProgress("\nVGA will go *BLANK* during EEPROM write.\n");
      PromPins pins(aperture);
      if (!pins.On()) return 0;
      for (std::uint32_t p = 0; p < length; p += PageSize) {
        if (!ProgramPage(aperture, part, source + p, start + p)) {
          ConsoleWrite("ERROR! 128 byte Sector programming failed ... Aborting.\n");
          break;
        }
        programmed += PageSize;
        feedback.ProgressTick(PageTickInterval);
      }
      if (!pins.SwitchOff()) return 0;
      return programmed;
    }
  }
  return programmed;
}
