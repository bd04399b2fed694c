// rescue-helper: the steps of the rescue stick's start script that a shell
// does badly: reading RESCUE.TXT, finding tx_prom's number for a card, the
// countdown that a key cancels, and the tones that tell the outcome.
//
//   rescue-helper settings FILE          the settings, one KEY=VALUE a line
//   rescue-helper adapter-number BB:DD.F tx_prom's list (standard input) -> N
//   rescue-helper countdown SECONDS      0 when it ran out, 1 when a key ended it
//   rescue-helper tones STATUS ROUNDS    the outcome's tones; ROUNDS 0 = until a key
//   rescue-helper refusal ROUNDS         the stick's own refusal (sounded as 0)
//   rescue-helper fat-label DEVICE       a FAT file system's volume label
//   rescue-helper image-ids FILE         "DEVICE SUBSYSTEM" of an image, in hex
// Tones end with 0 for Enter, 1 for another key, 3 when the rounds ran out.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "rescue/adapter_number.h"
#include "rescue/fat_label.h"
#include "rescue/rescue_console.h"
#include "rescue/rescue_settings.h"
#include "rescue/tone_patterns.h"
#include "romimage/image_identity.h"

namespace {

constexpr int StatusUsage = 2;
constexpr int StatusRoundsRanOut = 3;
constexpr std::size_t SettingsLimit = 64 * 1024;
constexpr int TickRestMs = 900;

const std::vector<std::string> Consoles = {"/dev/tty1", "/dev/ttyS0"};

int Usage() {
  std::cerr << "usage: rescue-helper settings FILE | adapter-number BB:DD.F | countdown SECONDS"
               " | tones STATUS ROUNDS | refusal ROUNDS | fat-label DEVICE | image-ids FILE\n";
  return StatusUsage;
}

bool ParseCount(const char* text, int& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || parsed < 0 || parsed > 100000) return false;
  value = static_cast<int>(parsed);
  return true;
}

// A line as the log may show it: control bytes as '?'.
std::string Printable(const std::string& line) {
  std::string shown;
  for (const char c : line) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  return shown;
}

int Settings(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cout << "cannot read " << path << "\n";
    return 1;
  }
  std::string text(SettingsLimit + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  if (text.size() > SettingsLimit) {
    std::cout << path << " is longer than " << SettingsLimit << " bytes\n";
    return 1;
  }
  const RescueSettingsResult result = ParseRescueSettings(text);
  if (!result.understood) {
    std::cout << "line " << result.lineNumber << " is not understood (" << result.reason
              << "): " << Printable(result.line) << "\n";
    return 1;
  }
  char line[64];
  if (const auto& board = result.settings.acceptBoard) {
    std::snprintf(line, sizeof line, "accept_board=%04X:%04X\n", board->image, board->card);
    std::cout << line;
  }
  if (const auto& at = result.settings.adapter) {
    std::snprintf(line, sizeof line, "adapter=%02x:%02x.%u\n", at->bus, at->device, at->function);
    std::cout << line;
  }
  return 0;
}

int AdapterNumber(const char* text) {
  CardLocation location;
  if (!ParseCardLocation(text, location)) return Usage();
  const std::string listing(std::istreambuf_iterator<char>(std::cin), {});
  const std::optional<unsigned> number = AdapterNumberAt(listing, location);
  if (!number) return 1;
  std::cout << *number << "\n";
  return 0;
}

int FatLabel(const char* path) {
  std::ifstream device(path, std::ios::binary);
  if (!device) return 1;
  const std::string label =
      FatVolumeLabel([&device](std::uint64_t offset, std::uint8_t* bytes, std::size_t length) {
        device.clear();
        device.seekg(static_cast<std::streamoff>(offset));
        device.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(length));
        return device.gcount() == static_cast<std::streamsize>(length);
      });
  if (label.empty()) return 1;
  std::cout << label << "\n";
  return 0;
}

int PrintImageIds(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return 1;
  std::vector<std::uint8_t> bytes(IdentityCheckLength);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const ImageIds ids = ReadIdentityIds(bytes.data(), static_cast<std::uint32_t>(file.gcount()));
  char line[32];
  std::snprintf(line, sizeof line, "%04X %04X\n", ids.deviceId, ids.subsystemId);
  std::cout << line;
  return 0;
}

int Countdown(int seconds) {
  RescueConsole console(Consoles);
  for (int left = seconds; left > 0; --left) {
    console.Say("\rFlashing in " + std::to_string(left) + " s; press any key to cancel.  ");
    if (console.Play({CountdownTick, {0, TickRestMs}}) != KeyWait::Timeout) {
      console.Say("\r\nCancelled: nothing was run.\r\n");
      console.Play(OutcomeRound(Outcome::Cancelled, 0));
      return 1;
    }
  }
  console.Say("\r\n");
  return 0;
}

int Tones(Outcome outcome, int status, int rounds) {
  RescueConsole console(Consoles);
  // Said once the keys are read: a key typed before this decides nothing.
  // A flash that failed may be tried again; success and the stick's own
  // refusal (sounded as 0) end in the shells.
  console.Say(status != 0 ? "Press Enter to flash again, or another key for a shell.\r\n"
                          : "Press a key to end the tones and get a shell.\r\n");
  for (int round = 0; rounds == 0 || round < rounds; ++round) {
    const KeyWait key = console.Play(OutcomeRound(outcome, status));
    if (key == KeyWait::Enter) return 0;
    if (key == KeyWait::OtherKey) return 1;
  }
  return StatusRoundsRanOut;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  int first = 0;
  int second = 0;
  if (command == "settings" && argc == 3) return Settings(argv[2]);
  if (command == "adapter-number" && argc == 3) return AdapterNumber(argv[2]);
  if (command == "fat-label" && argc == 3) return FatLabel(argv[2]);
  if (command == "image-ids" && argc == 3) return PrintImageIds(argv[2]);
  if (command == "countdown" && argc == 3 && ParseCount(argv[2], first)) return Countdown(first);
  if (command == "tones" && argc == 4 && ParseCount(argv[2], first) && ParseCount(argv[3], second))
    return Tones(OutcomeOfStatus(first), first, second);
  if (command == "refusal" && argc == 3 && ParseCount(argv[2], first))
    return Tones(Outcome::Untouched, 0, first);
  return Usage();
}
