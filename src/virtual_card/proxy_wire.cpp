/*
 * Turns the proxy's byte stream into checked messages and sends replies back. ReceiveProxyMessage
 * reads a header, validates its command and size, and then reads the payload, both through
 * ReadExactly, which also closes the descriptors that arrive. Config and Bar then view the payload
 * as one layout or the other, and the caller picks by command. SendReturn writes the single reply
 * form.
 */
#include "virtual_card/proxy_wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vcard {
namespace {

// Indexed by the command's number, so the order must be that of ProxyCommand: 2 is PCI_CFGWRITE.
constexpr auto CommandNames =
    std::to_array<const char*>({"SYNC_SYSMEM", "RET", "PCI_CFGWRITE", "PCI_CFGREAD", "BAR_WRITE",
                                "BAR_READ", "SET_IRQFD", "DEVICE_RESET"});
static_assert(CommandNames.size() == ProxyCommandCount);

// Reads exactly `length` bytes; descriptors that come along are closed and
// counted. 0 bytes at the first read is a clean close.
enum class Read { Whole, ClosedAtStart, CutOff, Failed };

// A length of 0 returns Whole without touching the socket, so commands that have no payload do not
// block waiting for one. The descriptor count is added to, not set, so that a header and its
// payload share one total.
Read ReadExactly(int socket, std::uint8_t* into, std::size_t length, std::size_t& descriptors) {
  std::size_t got = 0;
  while (got < length) {
    iovec part{into + got, length - got};
    // Set up anew for each call, because recvmsg overwrites the control length with what it
    // received.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * MaxDescriptors)];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Read::Failed;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      // The length includes the control header: where CMSG_LEN(0) is 16, two 4-byte descriptors
      // give 24, and (24 - 16) / 4 = 2.
      const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < count; ++i) {
        int fd;
        // Copied out because the control data need not be aligned for an int. Each descriptor is
        // now owned by this process and would leak if it were not closed.
        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
        ::close(fd);
      }
      descriptors += count;
    }
    if (n == 0) return got == 0 ? Read::ClosedAtStart : Read::CutOff;
    got += static_cast<std::size_t>(n);
  }
  return Read::Whole;
}

Received Broken(std::string& error, std::string reason) {
  error = std::move(reason);
  return Received::Broken;
}

}  // namespace

const char* CommandName(ProxyCommand command) {
  const auto index = static_cast<std::size_t>(command);
  return index < CommandNames.size() ? CommandNames[index] : "an unknown command";
}

// Copies the bytes, as the payload array has no alignment to promise for a cast. The caller must
// know from the command that this layout applies.
ConfigAccessMessage ProxyMessage::Config() const {
  ConfigAccessMessage access{};
  std::memcpy(&access, payload.data(), sizeof access);
  return access;
}

BarAccessMessage ProxyMessage::Bar() const {
  BarAccessMessage access{};
  std::memcpy(&access, payload.data(), sizeof access);
  return access;
}

Received ReceiveProxyMessage(int socket, ProxyMessage& message, std::string& error) {
  WireHeader header{};
  message.descriptors = 0;
  switch (ReadExactly(socket, reinterpret_cast<std::uint8_t*>(&header), sizeof header,
                      message.descriptors)) {
    case Read::Whole:
      break;
    case Read::ClosedAtStart:
      return Received::Closed;
    case Read::CutOff:
      return Broken(error, "the proxy closed the socket inside a message header");
    case Read::Failed:
      return Broken(error, std::string("cannot read from the proxy: ") + std::strerror(errno));
  }
  // Checked while still a plain number, before it becomes a ProxyCommand.
  if (header.command < 0 || header.command >= ProxyCommandCount) {
    return Broken(error, "the proxy sent command " + std::to_string(header.command) +
                             ", which its release does not have");
  }
  message.command = static_cast<ProxyCommand>(header.command);
  // An exact match also bounds the next read: no accepted size exceeds the 192 bytes of the
  // payload array.
  if (header.size != PayloadSizeOf(message.command)) {
    return Broken(error, std::string("the proxy sent ") + CommandName(message.command) + " with " +
                             std::to_string(header.size) + " bytes, where its release sends " +
                             std::to_string(PayloadSizeOf(message.command)));
  }
  message.size = static_cast<std::size_t>(header.size);
  switch (ReadExactly(socket, message.payload.data(), message.size, message.descriptors)) {
    case Read::Whole:
      break;
    // The header has already been read, so even a close before the first payload byte cuts a
    // message off.
    case Read::ClosedAtStart:
    case Read::CutOff:
      return Broken(
          error, std::string("the proxy closed the socket inside ") + CommandName(message.command));
    case Read::Failed:
      return Broken(error, std::string("cannot read from the proxy: ") + std::strerror(errno));
  }
  // Tested after both reads, so descriptors that came with either piece count.
  if (message.descriptors > 0 && !CarriesDescriptors(message.command)) {
    return Broken(error,
                  std::string("the proxy sent descriptors with ") + CommandName(message.command));
  }
  return Received::Message;
}

bool SendReturn(int socket, std::uint64_t value, std::string& error) {
  struct {
    WireHeader header;
    std::uint64_t value;
  } reply{{static_cast<std::int32_t>(ProxyCommand::Return), 0, ReturnSize}, value};
  // Guards against padding in the struct, which would be sent as part of the reply: 16 + 8 = 24
  // bytes.
  static_assert(sizeof reply == sizeof(WireHeader) + ReturnSize);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&reply);
  std::size_t sent = 0;
  while (sent < sizeof reply) {
    // A short send resumes where it stopped: after 10 of 24 bytes the next call offers the last
    // 14. MSG_NOSIGNAL turns a closed proxy into an error return instead of a SIGPIPE that would
    // end the process.
    const ssize_t n = ::send(socket, bytes + sent, sizeof reply - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::string("cannot reply to the proxy: ") + std::strerror(errno);
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace vcard
