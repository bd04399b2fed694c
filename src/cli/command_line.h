// The command line: the operations asked for, their file names, and the
// process-wide settings that the rest of the program reads.
#pragma once

#include <cstdint>

#include "operations/operation_result.h"

// Request bits of RunOptions::Requests.
enum RequestBit : std::uint32_t {
  RequestCheck = 0x2,
  RequestWriteProtect = 0x4,
  RequestRemoveProtect = 0x8,
  RequestFlash = 0x80,
  RequestSilence = 0x100,
  RequestNoLeds = 0x200,
  RequestReboot = 0x400,
  RequestBackup = 0x800,
  RequestCompare = 0x2000,
  RequestOverride = 0x20000,
  RequestLongHelp = 0x10000000,  // --help, -help: the usage and the long options
  RequestVersion = 0x20000000,   // --version: the banner alone
  RequestHelp = 0x40000000,
  RequestError = 0x80000000,
};
inline constexpr std::uint32_t OperationBits =
    RequestCheck | RequestWriteProtect | RequestRemoveProtect | RequestFlash |
    RequestReboot | RequestBackup | RequestCompare;

struct RunOptions {
  std::uint32_t Requests = 0;
  const char* FlashFile = nullptr;  // borrowed from the argument vector
  const char* BackupFile = nullptr;
  const char* CompareFile = nullptr;
  const char* SilenceText = nullptr;
  const char* OverrideText = nullptr;
};

// The one instance, and the settings; written only by ParseCommandLine.
extern RunOptions TheRunOptions;
extern std::uint8_t SilenceLevel;
extern bool LedsEnabled;
extern bool ForceConfirmation;
extern bool ChipDetectOverride;
extern bool EepromDetectOverride;

// Fills TheRunOptions and the settings from arguments 1 to argc - 1. Stops
// with 2 (malformed) or -1 (usage shown) after printing its own messages.
Stop ParseCommandLine(int argc, char** argv);

// The value text of -b, -f, -k, -o or -s at argv[index]: the rest of the
// argument, else the next argument without its leading blanks and tabs (index
// then moves onto it), else "".
const char* TakeOptionValue(char** argv, int& index, int argc);

// Reads text as a signed decimal long the way strtol does with base 10,
// saturating at the 32-bit range. False when anything is left over; an empty
// text converts to 0.
bool ConvertNumber(const char* text, std::int32_t& value);

void PrintUsage();

// The usage, then the long options and where the whole manual is.
void PrintLongHelp();

void ResetCommandLineState();
