// Everything one run of tx_prom knows and changes: the operations asked for
// and their files, the settings, the console feedback, the adapter found and
// its register space, the card change and the image file loaded. The driver
// owns the one instance and hands each step what it needs; a new run starts
// from a new RunState.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "adapter/aperture.h"
#include "adapter/detection.h"
#include "eeprom/card_change.h"
#include "host/feedback.h"
#include "operations/loaded_image.h"
#include "romimage/image_identity.h"

// Request bits of RunOptions::Requests.
enum RequestBit : std::uint32_t {
  RequestDump = 0x1,  // --dump=FILE: every cell of the part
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

// What the command line asked for. The capitalised fields are named as the
// utility's description names them; fields added since are lowerCamel.
struct RunOptions {
  // The request bits; the driver clears each operation's bit as it runs it,
  // so what is left is a queue of what has still to run.
  std::uint32_t Requests = 0;
  const char* FlashFile = nullptr;  // borrowed from the argument vector
  const char* BackupFile = nullptr;
  const char* CompareFile = nullptr;
  const char* SilenceText = nullptr;
  const char* OverrideText = nullptr;
  const char* dumpFile = nullptr;              // --dump=FILE
  const char* acceptBoardText = nullptr;       // --accept-board=IMAGE:CARD, as given
  std::optional<AcceptedBoard> acceptedBoard;  // and parsed
  const char* pciText = nullptr;               // --pci=[DOMAIN:]BB:DD.F, as given
  std::optional<PciLocation> chosenLocation;   // and parsed: the card the dialogue takes
};

struct RunState {
  RunOptions options;
  bool ForceConfirmation = false;     // a bare file name: the flash asks for "YES"
  bool ChipDetectOverride = false;    // -o2, -o3
  bool EepromDetectOverride = false;  // -o1, -o3
  Feedback feedback;                  // the silence level and -l, the LED and dot counters
  AdapterInfo adapterInfo;            // the adapter detection chose
  Aperture aperture;                  // its register space and PROM window
  CardChange cardChange;
  LoadedImage loadedImage;                  // the image file of the current compare or flash
  std::string adviceCommand = "tx_prom";    // how the user starts tx_prom again, in advice
  const char* fileLostAtRestart = nullptr;  // a file written that a restart would lose
};
