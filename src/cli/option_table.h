// The options of the command line, one row each: its letter or long name,
// its request bit, and the RunOptions member its value goes to (none for
// an option without one); the usage and long-help lines that describe them;
// and the two level options, -s and -o.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "operations/run_state.h"

struct LetterOption {
  char letter;
  std::uint32_t bit;
  const char* RunOptions::*value;  // nullptr: it takes none
};

inline constexpr auto LetterOptions = std::to_array<LetterOption>({
    {'?', RequestHelp, nullptr},
    {'b', RequestBackup, &RunOptions::BackupFile},
    {'c', RequestCheck, nullptr},
    {'f', RequestFlash, &RunOptions::FlashFile},
    {'h', RequestReboot, nullptr},
    {'k', RequestCompare, &RunOptions::CompareFile},
    {'l', RequestNoLeds, nullptr},
    {'o', RequestOverride, &RunOptions::OverrideText},
    {'r', RequestRemoveProtect, nullptr},
    {'s', RequestSilence, &RunOptions::SilenceText},
    {'w', RequestWriteProtect, nullptr},
});

inline constexpr auto UsageLines = std::to_array<const char*>({
    "Example of use: tx_prom BIOS.ROM \n",
    "                tx_prom -s4 -f BIOS.ROM -l\n\n",
    " -f<filename>  Flash the ROM using <filename>, then do compare and ~CRC32.\n",
    " <filename>    Same as -f, but forces confirmation.\n",
    " -b<filename>  Read ROM and save to <filename>.\n",
    " -k<filename>  Read ROM and compare with <filename>.\n",
    " -c            Check for supported EEPROM.\n",
    " -l            Don't light keyboard LEDs.\n",
    " -h            Reboot the PC after other tasks completed.\n",
    " -w            Write protect ROM (only works on some ROMs).\n",
    " -r            Remove ROM Write protect. (only works on some ROMs).\n",
    " -s#           Silence level:\n",
    "   #=1           No progress messages, no beeps.\n",
    "   #=2           No progress messages, no progress beeps.\n",
    "   #=3           No progress messages.\n",
    "   #=4           No progress beeps.\n",
    "   #=5           No beeps.\n",
});

// The long options, named after the prefix - or / (folded): --help is
// "-help" there, -help and /help are "help".
struct LongOption {
  std::string_view name;
  std::uint32_t bit;               // 0: no request of its own
  const char* RunOptions::*value;  // nullptr: it takes none; else written name=VALUE
};

inline constexpr auto LongOptions = std::to_array<LongOption>({
    {"help", RequestLongHelp, nullptr},
    {"-help", RequestLongHelp, nullptr},
    {"-version", RequestVersion, nullptr},
    {"-dump", RequestDump, &RunOptions::dumpFile},
    // No operation: it relaxes the identity check of the flash and the compare.
    {"-accept-board", 0, &RunOptions::acceptBoardText},
    // No operation: it answers the choice among several adapters.
    {"-pci", 0, &RunOptions::pciText},
});

inline constexpr auto LongHelpLines = std::to_array<const char*>({
    "\nLong options:\n",
    " --help        Show this text.\n",
    " --version     Show the program's name and version.\n",
    " --dump=FILE   Save every cell of the EEPROM part to FILE, whatever it\n",
    "               holds, before any other operation.\n",
    " --accept-board=IMAGE:CARD\n",
    "               Take an image for board IMAGE (its subsystem ID) for a card\n",
    "               of its chip that reports CARD, with -f, a bare name or -k;\n",
    "               a flash also needs --dump=FILE. A board's memory and\n",
    "               outputs may differ: see man tx_prom.\n",
    " --pci=[DOMAIN:]BB:DD.F\n",
    "               The supported card at that PCI location (as tx_prom-info\n",
    "               --cards prints it), chosen without asking.\n",
    "See man tx_prom for the whole manual.\n",
});

// -s and -o: a level from 1 to `highest`, converted after the scan, in this
// order, and applied to the run.
struct LevelOption {
  std::uint32_t bit;
  const char* RunOptions::*text;
  const char* name;  // in "Cannot extract NAME level" and "NAME level must be"
  std::int32_t highest;
  void (*apply)(RunState& run, std::int32_t level);
};

inline constexpr auto LevelOptions = std::to_array<LevelOption>({
    {RequestSilence, &RunOptions::SilenceText, "silence", 5,
     [](RunState& run, std::int32_t level) {
       run.feedback.SilenceLevel = static_cast<std::uint8_t>(level);
     }},
    {RequestOverride, &RunOptions::OverrideText, "override", 3,
     [](RunState& run, std::int32_t level) {
       run.EepromDetectOverride = (level & 1) != 0;
       run.ChipDetectOverride = (level & 2) != 0;
     }},
});
