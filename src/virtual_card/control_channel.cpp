/*
 * Carries out text commands that a harness sends to a running card. Listen opens the UNIX socket,
 * Accept takes a connection on it, and Serve collects bytes until a line is whole, passes it to
 * ControlCommand and sends the answer back. The caller must have a listener before Accept and a
 * connection before Serve.
 */
#include "virtual_card/control_channel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/sim/bench_text.h"

namespace vcard {

// The word ends at the first blank and the rest is passed on as it stands, so "mark a b" logs
// "mark a b". A line without a blank is all word, with an empty rest.
std::string ControlCommand(ProxySession& session, std::string_view line) {
  const std::size_t blank = line.find(' ');
  const std::string_view word = line.substr(0, blank);
  const std::string_view rest = blank == std::string_view::npos ? "" : line.substr(blank + 1);
  if (word == "boot0") {
    std::uint32_t value = 0;
    if (!sim::ParseHexNumber(rest, 0xFFFFFFFF, value)) return "error: boot0 wants HHHHHHHH";
    CardOf(session).pmcBoot0 = value;
    LogLine(session, "control: boot0 " + std::string(rest));
    return "ok";
  }
  if (word == "mark") {
    LogLine(session, "mark " + std::string(rest));
    return "ok";
  }
  return "error: unknown command '" + std::string(word) + "' (boot0 HHHHHHHH, mark TEXT)";
}

ControlChannel::~ControlChannel() {
  if (connection_ >= 0) ::close(connection_);
  if (listener_ >= 0) {
    ::close(listener_);
    ::unlink(path_.c_str());
  }
}

bool ControlChannel::Listen(const std::string& path, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating NUL must fit too: a 108-byte sun_path takes a path of at most 107 bytes.
  if (path.size() >= sizeof address.sun_path) {
    error = "the control socket's path " + path + " is too long for a socket";
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 ||
      ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 1) != 0) {
    error = "cannot listen at " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  return true;
}

void ControlChannel::Accept() {
  const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (accepted < 0) return;
  if (connection_ >= 0) ::close(connection_);
  connection_ = accepted;
  // Half a line from the replaced connection must not become the start of the new one's first
  // line.
  pending_.clear();
}

void ControlChannel::Serve(ProxySession& session) {
  char chunk[512];
  const ssize_t got = ::read(connection_, chunk, sizeof chunk);
  if (got <= 0) {
    ::close(connection_);
    connection_ = -1;
    return;
  }
  pending_.append(chunk, static_cast<std::size_t>(got));
  // One read may bring several lines or part of one: after "mark a\nboo" the mark is answered and
  // "boo" waits for the next read.
  for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
    const std::string answer =
        ControlCommand(session, std::string_view(pending_).substr(0, end)) + "\n";
    pending_.erase(0, end + 1);
    if (::send(connection_, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) break;
  }
}

}  // namespace vcard
