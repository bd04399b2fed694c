/*
 * Plays the emulator's end of the socket: each command is packed as a header and payload and sent,
 * and for commands that are answered the call waits for the fixed-size reply. Replies are taken in
 * the order they come, so a script must take each one before it sends the next command. Reads
 * without a valid reply return ErrorValue, while writes throw. The memory map and interrupt
 * messages wait for nothing.
 */
#include "scripted_proxy.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace vcard_test {
namespace {

using vcard::BarAccessMessage;
using vcard::ConfigAccessMessage;
using vcard::ProxyCommand;
using vcard::WireHeader;

// Hands count descriptors along with the bytes as an SCM_RIGHTS message. count must not exceed
// MaxDescriptors, which sizes the control buffer.
void SendBytes(int socket, const std::uint8_t* bytes, std::size_t size, const int* fds,
               std::size_t count) {
  iovec part{const_cast<std::uint8_t*>(bytes), size};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * vcard::MaxDescriptors)] = {};
  if (count > 0) {
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(header), fds, sizeof(int) * count);
  }
  // Without MSG_NOSIGNAL a closed far end would raise SIGPIPE, which by default kills the test
  // program, instead of just giving EPIPE.
  const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
  // A card that has ended (a start that differs) closes its end, maybe before
  // the script's next message: what the card said is then the test's subject.
  if (sent < 0 && (errno == EPIPE || errno == ECONNRESET)) return;
  if (sent != static_cast<ssize_t>(size)) {
    throw std::runtime_error("the scripted proxy could not send");
  }
}

}  // namespace

ScriptedProxy::ScriptedProxy() {
  int ends[2];
  // Close-on-exec keeps the test's own end out of a started program; a copy held there would keep
  // the socket open after CloseOwnEnd.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::runtime_error("no socket pair");
  }
  own = ends[0];
  remote = ends[1];
}

ScriptedProxy::~ScriptedProxy() {
  CloseOwnEnd();
  CloseRemoteEnd();
}

void ScriptedProxy::CloseOwnEnd() {
  if (own >= 0) ::close(own);
  // -1 marks the end as closed, so a second call, such as the destructor's, cannot close a number
  // that has since been reused.
  own = -1;
}

void ScriptedProxy::CloseRemoteEnd() {
  if (remote >= 0) ::close(remote);
  remote = -1;
}

void ScriptedProxy::Send(ProxyCommand command, const void* payload, std::size_t size,
                         int descriptors, int pieces) {
  std::vector<std::uint8_t> bytes(sizeof(WireHeader) + size);
  const WireHeader header{static_cast<std::int32_t>(command), 0, size};
  std::memcpy(bytes.data(), &header, sizeof header);
  if (size > 0) std::memcpy(bytes.data() + sizeof header, payload, size);
  std::vector<int> fds;
  for (int i = 0; i < descriptors; ++i) fds.push_back(::eventfd(0, EFD_CLOEXEC));
  // Rounded up, so there are no more sends than pieces and the step is never 0: 28 bytes in 5
  // pieces go as four of 6 and one of 4. pieces must be at least 1.
  const std::size_t piece =
      (bytes.size() + static_cast<std::size_t>(pieces) - 1) / static_cast<std::size_t>(pieces);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t length = std::min(piece, bytes.size() - at);
    // The descriptors go with the first piece only, or the card would get them again with each
    // later one.
    SendBytes(own, bytes.data() + at, length, fds.data(), at == 0 ? fds.size() : 0);
    if (pieces > 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The kernel keeps its own references for the receiver, so these can be closed at once.
  for (int fd : fds) ::close(fd);
}

void ScriptedProxy::SendHeaderOnly(std::int32_t command, std::uint64_t size) {
  const WireHeader header{command, 0, size};
  SendBytes(own, reinterpret_cast<const std::uint8_t*>(&header), sizeof header, nullptr, 0);
}

std::optional<std::uint64_t> ScriptedProxy::Reply() {
  std::uint8_t bytes[sizeof(WireHeader) + vcard::ReturnSize];
  std::size_t got = 0;
  // A stream may deliver the reply in parts, so reading goes on until header and value are whole;
  // a closed socket or an error gives no value.
  while (got < sizeof bytes) {
    const ssize_t n = ::recv(own, bytes + got, sizeof bytes - got, 0);
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  WireHeader header{};
  std::memcpy(&header, bytes, sizeof header);
  if (header.command != static_cast<std::int32_t>(ProxyCommand::Return) ||
      header.size != vcard::ReturnSize) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  std::memcpy(&value, bytes + sizeof header, sizeof value);
  return value;
}

std::uint64_t ScriptedProxy::ConfigRead(std::uint32_t address, std::int32_t length, int pieces) {
  const ConfigAccessMessage access{address, 0, length};
  Send(ProxyCommand::ConfigRead, &access, sizeof access, 0, pieces);
  return Reply().value_or(vcard::ErrorValue);
}

void ScriptedProxy::ConfigWrite(std::uint32_t address, std::uint32_t value, std::int32_t length) {
  const ConfigAccessMessage access{address, value, length};
  Send(ProxyCommand::ConfigWrite, &access, sizeof access);
  // An empty Reply also differs from 0, so a missing answer throws just like a wrong one.
  if (Reply() != 0u) throw std::runtime_error("a configuration write was not answered with 0");
}

std::uint64_t ScriptedProxy::BarRead(std::uint64_t address, std::uint32_t size, bool memory) {
  const BarAccessMessage access{address, 0, size, memory ? std::uint8_t{1} : std::uint8_t{0}, {}};
  Send(ProxyCommand::BarRead, &access, sizeof access);
  return Reply().value_or(vcard::ErrorValue);
}

void ScriptedProxy::BarWrite(std::uint64_t address, std::uint64_t value, std::uint32_t size,
                             bool memory) {
  const BarAccessMessage access{
      address, value, size, memory ? std::uint8_t{1} : std::uint8_t{0}, {}};
  Send(ProxyCommand::BarWrite, &access, sizeof access);
  if (Reply() != 0u) throw std::runtime_error("a BAR write was not answered with 0");
}

void ScriptedProxy::SyncSysmem(int descriptors) {
  vcard::SyncSysmemMessage regions{};
  Send(ProxyCommand::SyncSysmem, &regions, sizeof regions, descriptors);
}

void ScriptedProxy::SetIrqFd() { Send(ProxyCommand::SetIrqFd, nullptr, 0, 2); }

std::uint64_t ScriptedProxy::DeviceReset() {
  Send(ProxyCommand::DeviceReset, nullptr, 0);
  return Reply().value_or(vcard::ErrorValue);
}

std::vector<std::uint64_t> ScriptedProxy::Start() {
  std::vector<std::uint64_t> reads;
  SyncSysmem(2);
  SetIrqFd();
  for (std::uint32_t address : {0x00u, 0x02u, 0x0Au, 0x2Eu})
    reads.push_back(ConfigRead(address, 2));
  // Sizes the seven registers from 10h to 28h: all ones are written, and what reads back shows the
  // size. FF000000h means 1000000h bytes, 16 MiB; 0 means no region. The old value is then put
  // back.
  for (std::uint32_t address = 0x10; address <= 0x28; address += 4) {
    const std::uint64_t original = ConfigRead(address, 4);
    ConfigWrite(address, 0xFFFFFFFF, 4);
    reads.push_back(ConfigRead(address, 4));
    ConfigWrite(address, static_cast<std::uint32_t>(original), 4);
  }
  return reads;
}

}  // namespace vcard_test
