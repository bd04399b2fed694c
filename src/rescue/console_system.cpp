#include "rescue/console_system.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace {

class PcConsole final : public ConsoleSystem {
 public:
  int Open(const std::string& path) override {
    return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  bool GetSettings(int fd, termios& settings) override { return tcgetattr(fd, &settings) == 0; }
  bool SetSettings(int fd, const termios& settings) override {
    return tcsetattr(fd, TCSANOW, &settings) == 0;
  }
  void DropInput(int fd) override { tcflush(fd, TCIFLUSH); }
  ssize_t Write(int fd, const char* bytes, std::size_t size) override {
    return ::write(fd, bytes, size);
  }
  ssize_t Read(int fd, char* bytes, std::size_t size) override { return ::read(fd, bytes, size); }
  int Poll(pollfd* fds, std::size_t count, int ms) override { return ::poll(fds, count, ms); }
  void Sound(int fd, unsigned long divisor) override { ioctl(fd, KIOCSOUND, divisor); }
  void Close(int fd) override { ::close(fd); }
  std::int64_t NowMs() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  }
};

}  // namespace

ConsoleSystem& SystemConsole() {
  static PcConsole pc;
  return pc;
}
