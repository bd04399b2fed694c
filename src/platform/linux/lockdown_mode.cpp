/*
 * Reads the lockdown file with a single read and cuts out its bracketed word; each failure gives
 * an empty string.
 */
#include "platform/linux/lockdown_mode.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/linux/file_descriptor.h"
#include "platform/linux/linux_host.h"

std::string ParseLockdownMode(std::string_view text) {
  const std::size_t open = text.find('[');
  if (open == std::string_view::npos) return {};
  const std::size_t close = text.find(']', open);
  if (close == std::string_view::npos) return {};
  // In "none [integrity] confidentiality" open is 5 and close 15, so 9 characters from index 6 are
  // taken.
  return std::string(text.substr(open + 1, close - open - 1));
}

std::string ReadLockdownMode() {
  FileDescriptor file(
      ::open((SysfsRoot() + "/kernel/security/lockdown").c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) return {};
  char text[128];
  const ssize_t got = ::read(file.fd, text, sizeof text);
  if (got <= 0) return {};
  // read adds no terminating NUL, so got bounds the view.
  return ParseLockdownMode(std::string_view(text, static_cast<std::size_t>(got)));
}
