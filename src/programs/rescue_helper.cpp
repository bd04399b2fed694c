// rescue-helper: the steps of the rescue stick's start script that a shell
// does badly: reading RESCUE.TXT and tx_prom-info's JSON, the countdown that
// a key cancels, and the tones that tell the outcome.
//
//   rescue-helper settings FILE       the settings, one KEY=VALUE a line
//   rescue-helper cards JSON_FILE     of tx_prom-info --cards --json, each
//                                     supported card as "BB:DD.F DEVICE SUBSYSTEM"
//   rescue-helper image-facts JSON_FILE
//                                     of tx_prom-info --json FILE: supported=,
//                                     device=, subsys= and problem= lines
//   rescue-helper countdown SECONDS   0 when it ran out, 1 when a key ended it
//   rescue-helper tones STATUS ROUNDS LAST_LINE [not-saved] [unjudged]
//                                     the outcome's tones, ROUNDS 0 = until a
//                                     key; what the keys do is said first,
//                                     then LAST_LINE
//   rescue-helper outcome STATUS      success, untouched or changed
//   rescue-helper meaning STATUS      what tx_prom's exit status says
//   rescue-helper pattern STATUS      one round of STATUS's tones as "HZ MS"
//                                     lines (HZ 0: a pause)
//   rescue-helper fat-label DEVICE    a FAT file system's volume label
// Tones end with 0 for Enter where it acts (a run that may have changed the
// part is flashed again, files not saved are saved), 1 for another key, 3
// when the rounds ran out.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "programs/program_entries.h"
#include "rescue/fat_label.h"
#include "rescue/info_facts.h"
#include "rescue/rescue_console.h"
#include "rescue/rescue_settings.h"
#include "rescue/tone_patterns.h"

namespace {

constexpr int StatusUsage = 2;
constexpr int StatusRoundsRanOut = 3;
constexpr std::size_t SettingsLimit = 64 * 1024;
constexpr std::size_t JsonLimit = 1024 * 1024;
constexpr int TickRestMs = 900;

const std::vector<std::string> Consoles = {"/dev/tty1", "/dev/ttyS0"};

int Usage() {
  std::cerr << "usage: rescue-helper settings FILE | cards JSON_FILE | image-facts JSON_FILE"
               " | countdown SECONDS | tones STATUS ROUNDS LAST_LINE [not-saved] [unjudged]"
               " | outcome STATUS | meaning STATUS | pattern STATUS | fat-label DEVICE\n";
  return StatusUsage;
}

bool ParseCount(const char* text, int& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || parsed < 0 || parsed > 100000) return false;
  value = static_cast<int>(parsed);
  return true;
}

// A file of at most `limit` bytes, whole; false with the reason otherwise.
bool ReadWhole(const char* path, std::size_t limit, std::string& text, std::string& problem) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    problem = std::string("cannot read ") + path;
    return false;
  }
  text.assign(limit + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  if (text.size() > limit) {
    problem = std::string(path) + " is longer than " + std::to_string(limit) + " bytes";
    return false;
  }
  return true;
}

// A line as the log may show it: control bytes as '?'.
std::string Printable(const std::string& line) {
  std::string shown;
  for (const char c : line) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  return shown;
}

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
  return text;
}

std::string LocationText(const CardLocation& at) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x:%02x.%u", at.bus, at.device, at.function);
  return text;
}

// Problems go to standard output, one line, for the script to show.
int Settings(const char* path) {
  std::string text;
  std::string problem;
  if (!ReadWhole(path, SettingsLimit, text, problem)) {
    std::cout << problem << "\n";
    return 1;
  }
  const RescueSettingsResult result = ParseRescueSettings(text);
  if (!result.understood) {
    if (result.lineNumber == 0) {
      std::cout << result.reason << "\n";
    } else {
      std::cout << "line " << result.lineNumber << " is not understood (" << result.reason
                << "): " << Printable(result.line) << "\n";
    }
    return 1;
  }
  if (const auto& board = result.settings.acceptBoard)
    std::cout << "accept_board=" << Hex4(board->image) << ":" << Hex4(board->card) << "\n";
  if (const auto& at = result.settings.adapter)
    std::cout << "adapter=" << LocationText(*at) << "\n";
  return 0;
}

int Cards(const char* path) {
  std::string text;
  std::string problem;
  std::vector<SupportedCard> cards;
  if (!ReadWhole(path, JsonLimit, text, problem) || !ReadSupportedCards(text, cards, problem)) {
    std::cerr << "rescue-helper: " << problem << "\n";
    return 1;
  }
  for (const SupportedCard& card : cards) {
    std::cout << LocationText(card.location) << " " << Hex4(card.deviceId) << " "
              << Hex4(card.subsystemId) << "\n";
  }
  return 0;
}

int PrintImageFacts(const char* path) {
  std::string text;
  std::string problem;
  ImageFacts facts;
  if (!ReadWhole(path, JsonLimit, text, problem) || !ReadImageFacts(text, facts, problem)) {
    std::cerr << "rescue-helper: " << problem << "\n";
    return 1;
  }
  std::cout << "supported=" << (facts.supported ? "yes" : "no") << "\n";
  if (facts.deviceId) std::cout << "device=" << Hex4(*facts.deviceId) << "\n";
  if (facts.subsystemId) std::cout << "subsys=" << Hex4(*facts.subsystemId) << "\n";
  if (!facts.problem.empty()) std::cout << "problem=" << Printable(facts.problem) << "\n";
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

// What the keys do after a run, said once they are read: a key typed
// before decides nothing. Only a run that may have changed the part is
// flashed again; files that could not be saved are saved first.
bool EnterActs(int status, bool notSaved) {
  return notSaved || OutcomeOfStatus(status) == Outcome::Changed;
}

const char* KeyHint(int status, bool notSaved) {
  if (notSaved)
    return "Put a FAT stick in the medium's place and press Enter to save the files there;"
           " another key gives a shell.";
  switch (OutcomeOfStatus(status)) {
    case Outcome::Changed:
      return "Press Enter to flash again, or another key for a shell.";
    case Outcome::Untouched:
      return "Press a key to end the tones and get a shell; nothing is flashed again.";
    default:
      return "Press a key to end the tones and get a shell.";
  }
}

int Tones(int status, int rounds, const std::string& lastLine, bool notSaved, bool unjudged) {
  RescueConsole console(Consoles);
  console.Say(std::string(KeyHint(status, notSaved)) + "\r\n" + lastLine + "\r\n");
  const std::vector<Tone> round = ResultRound(status, notSaved, unjudged);
  // The last of a counted number of rounds ends with its last tone: the
  // pause after it is only the spacing of rounds.
  std::vector<Tone> last = round;
  while (!last.empty() && last.back().hz == 0) last.pop_back();
  for (int played = 0; rounds == 0 || played < rounds; ++played) {
    const KeyWait key = console.Play(rounds != 0 && played == rounds - 1 ? last : round);
    if (key == KeyWait::Enter && EnterActs(status, notSaved)) return 0;
    if (key != KeyWait::Timeout) return 1;
  }
  return StatusRoundsRanOut;
}

int PrintOutcome(int status) {
  switch (OutcomeOfStatus(status)) {
    case Outcome::Success:
      std::cout << "success\n";
      break;
    case Outcome::Untouched:
      std::cout << "untouched\n";
      break;
    default:
      std::cout << "changed\n";
      break;
  }
  return 0;
}

int Pattern(int status) {
  for (const Tone& tone : ResultRound(status, false, false))
    std::cout << tone.hz << " " << tone.ms << "\n";
  return 0;
}

}  // namespace

int RescueHelper(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  int first = 0;
  int second = 0;
  if (command == "settings" && argc == 3) return Settings(argv[2]);
  if (command == "cards" && argc == 3) return Cards(argv[2]);
  if (command == "image-facts" && argc == 3) return PrintImageFacts(argv[2]);
  if (command == "fat-label" && argc == 3) return FatLabel(argv[2]);
  if (command == "countdown" && argc == 3 && ParseCount(argv[2], first)) return Countdown(first);
  if (command == "meaning" && argc == 3 && ParseCount(argv[2], first)) {
    std::cout << StatusMeaning(first) << "\n";
    return 0;
  }
  if (command == "outcome" && argc == 3 && ParseCount(argv[2], first)) return PrintOutcome(first);
  if (command == "pattern" && argc == 3 && ParseCount(argv[2], first)) return Pattern(first);
  if (command == "tones" && argc >= 5 && argc <= 7 && ParseCount(argv[2], first) &&
      ParseCount(argv[3], second)) {
    bool notSaved = false;
    bool unjudged = false;
    for (int i = 5; i < argc; ++i) {
      const std::string flag = argv[i];
      if (flag == "not-saved") {
        notSaved = true;
      } else if (flag == "unjudged") {
        unjudged = true;
      } else {
        return Usage();
      }
    }
    return Tones(first, second, argv[4], notSaved, unjudged);
  }
  return Usage();
}
