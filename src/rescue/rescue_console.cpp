#include "rescue/rescue_console.h"

#include <cerrno>
#include <cstdint>

namespace {

// The PC's timer runs at 1,193,182 Hz; the speaker's divisor sets the pitch.
constexpr unsigned TimerHz = 1193182;

}  // namespace

RescueConsole::RescueConsole(const std::vector<std::string>& terminals, ConsoleSystem& system)
    : system_(system) {
  for (const std::string& path : terminals) {
    const int fd = system_.Open(path);
    if (fd < 0) continue;
    Terminal terminal;
    terminal.fd = fd;
    if (system_.GetSettings(fd, terminal.saved)) {
      termios raw = terminal.saved;
      raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      terminal.raw = system_.SetSettings(fd, raw);
      // Keys pressed before (in the boot, or in the flash) decide nothing.
      system_.DropInput(fd);
    }
    terminals_.push_back(terminal);
  }
}

RescueConsole::~RescueConsole() {
  Sound(0);
  for (const Terminal& terminal : terminals_) {
    if (terminal.raw) system_.SetSettings(terminal.fd, terminal.saved);
    system_.Close(terminal.fd);
  }
}

void RescueConsole::Say(const std::string& text) {
  for (const Terminal& terminal : terminals_) {
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = system_.Write(terminal.fd, text.data() + written, text.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EAGAIN) {
        pollfd ready{terminal.fd, POLLOUT, 0};
        system_.Poll(&ready, 1, 100);
      } else {
        break;
      }
    }
  }
}

KeyWait RescueConsole::WaitKey(int ms) {
  const std::int64_t end = system_.NowMs() + ms;
  for (;;) {
    std::vector<pollfd> ready;
    for (const Terminal& terminal : terminals_) ready.push_back({terminal.fd, POLLIN, 0});
    const std::int64_t left = end - system_.NowMs();
    const int count =
        system_.Poll(ready.data(), ready.size(), left > 0 ? static_cast<int>(left) : 0);
    if (count <= 0) {
      if (count < 0 && errno == EINTR && left > 0) continue;
      return KeyWait::Timeout;
    }
    for (const pollfd& one : ready) {
      if (!(one.revents & POLLIN)) continue;
      char keys[64];
      const ssize_t n = system_.Read(one.fd, keys, sizeof keys);
      if (n <= 0) continue;
      // The first key decides; the rest of an escape sequence goes with it.
      return keys[0] == '\r' || keys[0] == '\n' ? KeyWait::Enter : KeyWait::OtherKey;
    }
    if (left <= 0) return KeyWait::Timeout;
  }
}

KeyWait RescueConsole::Play(const std::vector<Tone>& tones) {
  for (const Tone& tone : tones) {
    Sound(tone.hz);
    const KeyWait key = WaitKey(tone.ms);
    // The speaker sounds until told otherwise, so it is stopped before a key is reported as well
    // as between tones.
    Sound(0);
    if (key != KeyWait::Timeout) return key;
  }
  return KeyWait::Timeout;
}

void RescueConsole::Sound(unsigned hz) {
  if (terminals_.empty()) return;
  // The divisor of the timer; 0 silences the speaker.
  system_.Sound(terminals_.front().fd, hz == 0 ? 0 : TimerHz / hz);
}
