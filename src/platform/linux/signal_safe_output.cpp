#include "platform/linux/signal_safe_output.h"

#include <unistd.h>

#include <cstring>

void WriteStandardErrorNow(const char* text) {
  const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  static_cast<void>(ignored);
}
