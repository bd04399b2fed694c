// The system calls the rescue console makes on its terminals (the console
// device, its terminal settings and the speaker's ioctl) and the clock it
// waits by: the PC's own, or a test's.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

class ConsoleSystem {
 public:
  virtual ~ConsoleSystem() = default;
  // A descriptor, or -1 (errno set) when the terminal cannot be opened.
  virtual int Open(const std::string& path) = 0;
  virtual bool GetSettings(int fd, termios& settings) = 0;
  virtual bool SetSettings(int fd, const termios& settings) = 0;
  virtual void DropInput(int fd) = 0;
  virtual ssize_t Write(int fd, const char* bytes, std::size_t size) = 0;
  virtual ssize_t Read(int fd, char* bytes, std::size_t size) = 0;
  virtual int Poll(pollfd* fds, std::size_t count, int ms) = 0;
  // KIOCSOUND: the speaker at the timer's divisor, 0 silent.
  virtual void Sound(int fd, unsigned long divisor) = 0;
  virtual void Close(int fd) = 0;
  virtual std::int64_t NowMs() = 0;
};

// The PC's: the system calls themselves and the monotonic clock.
ConsoleSystem& SystemConsole();
