// The rescue stick's keyboards and speaker: every console terminal it is
// given (the PC's first screen and the first serial port), read key by
// key, and the PC speaker sounded through the first of them; the system
// calls go through a ConsoleSystem, which a test replaces.
#pragma once

#include <termios.h>

#include <string>
#include <vector>

#include "rescue/console_system.h"
#include "rescue/tone_patterns.h"

enum class KeyWait { Timeout, Enter, OtherKey };

class RescueConsole {
 public:
  // Opens each terminal that exists (others are skipped) and takes its
  // keys one by one, without echo; the settings come back at the end.
  explicit RescueConsole(const std::vector<std::string>& terminals,
                         ConsoleSystem& system = SystemConsole());
  ~RescueConsole();
  RescueConsole(const RescueConsole&) = delete;
  RescueConsole& operator=(const RescueConsole&) = delete;

  // Writes the text to every terminal.
  void Say(const std::string& text);
  // Waits up to `ms` for a key on any terminal; a key that is there already counts.
  KeyWait WaitKey(int ms);
  // Plays the tones; a key ends them at once and is reported.
  KeyWait Play(const std::vector<Tone>& tones);

 private:
  struct Terminal {
    int fd = -1;
    bool raw = false;
    termios saved{};
  };
  void Sound(unsigned hz);
  ConsoleSystem& system_;
  std::vector<Terminal> terminals_;
};
