// The messages of the emulator's multi-process PCI proxy (its
// x-pci-proxy-dev device) as QEMU 7.2 sends them over a UNIX stream socket:
// a 16-byte header in the host's byte order, then `size` bytes of payload;
// file descriptors travel with the header. The proxy marks the device
// experimental, so nothing here is a stable interface: the layouts below
// are those of that release, checked at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vcard {

// The release this card was made for and is tried with.
inline constexpr const char* MadeForQemu = "QEMU 7.2 (Debian's 1:7.2+dfsg-7+deb12u18)";

enum class ProxyCommand : std::int32_t {
  SyncSysmem = 0,  // regions of guest RAM as descriptors; no reply
  Return = 1,      // the reply to every other command
  ConfigWrite = 2,
  ConfigRead = 3,
  BarWrite = 4,
  BarRead = 5,
  SetIrqFd = 6,  // the interrupt's two eventfds; no reply
  DeviceReset = 7,
};
inline constexpr std::int32_t ProxyCommandCount = 8;

struct WireHeader {
  std::int32_t command;
  std::uint32_t padding;
  std::uint64_t size;
};
static_assert(sizeof(WireHeader) == 16);
static_assert(offsetof(WireHeader, size) == 8);

struct ConfigAccessMessage {
  std::uint32_t address;
  std::uint32_t value;
  std::int32_t length;
};
static_assert(sizeof(ConfigAccessMessage) == 12);

// The address is the guest-physical one: the card works out its offset
// from the base the guest wrote into BAR0.
struct BarAccessMessage {
  std::uint64_t address;
  std::uint64_t value;
  std::uint32_t size;
  std::uint8_t memory;  // 0: an I/O space access
  std::uint8_t padding[3];
};
static_assert(sizeof(BarAccessMessage) == 24);
static_assert(offsetof(BarAccessMessage, size) == 16);

inline constexpr std::size_t MaxDescriptors = 8;

struct SyncSysmemMessage {
  std::uint64_t guestAddress[MaxDescriptors];
  std::uint64_t size[MaxDescriptors];
  std::int64_t offset[MaxDescriptors];
};
static_assert(sizeof(SyncSysmemMessage) == 192);

// The reply: a header of size 8 and the value (all ones for an error).
inline constexpr std::uint64_t ReturnSize = 8;
inline constexpr std::uint64_t ErrorValue = ~std::uint64_t{0};

// The payload size the release sends with each command.
constexpr std::uint64_t PayloadSizeOf(ProxyCommand command) {
  switch (command) {
    case ProxyCommand::SyncSysmem:
      return sizeof(SyncSysmemMessage);
    case ProxyCommand::Return:
      return ReturnSize;
    case ProxyCommand::ConfigWrite:
    case ProxyCommand::ConfigRead:
      return sizeof(ConfigAccessMessage);
    case ProxyCommand::BarWrite:
    case ProxyCommand::BarRead:
      return sizeof(BarAccessMessage);
    case ProxyCommand::SetIrqFd:
    case ProxyCommand::DeviceReset:
      break;
  }
  return 0;
}

// The commands that carry descriptors.
constexpr bool CarriesDescriptors(ProxyCommand command) {
  return command == ProxyCommand::SyncSysmem || command == ProxyCommand::SetIrqFd;
}

// What the proxy names each command as, for the log and the refusals.
const char* CommandName(ProxyCommand command);

struct ProxyMessage {
  ProxyCommand command = ProxyCommand::Return;
  std::array<std::uint8_t, sizeof(SyncSysmemMessage)> payload{};
  std::size_t size = 0;
  // Descriptors that came with it. This card wants neither guest RAM nor
  // the interrupt, so the receiver has closed them; only their number stays.
  std::size_t descriptors = 0;

  ConfigAccessMessage Config() const;
  BarAccessMessage Bar() const;
};

enum class Received { Message, Closed, Broken };

// The next whole message, however it arrives in pieces. Closed: the proxy
// closed the socket between messages. Broken: error says what was wrong (a
// message cut off, a command or size this release never sends, descriptors
// where none belong).
Received ReceiveProxyMessage(int socket, ProxyMessage& message, std::string& error);

// The one reply to a command that wants one.
bool SendReturn(int socket, std::uint64_t value, std::string& error);

}  // namespace vcard
