// The emulator's side of the virtual card's socket, scripted: each call
// sends one message as the proxy of QEMU 7.2 sends it (in pieces when asked)
// and reads the reply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "virtual_card/proxy_wire.h"

namespace vcard_test {

class ScriptedProxy {
 public:
  ScriptedProxy();  // a socket pair; RemoteEnd() is the card's
  ~ScriptedProxy();
  ScriptedProxy(const ScriptedProxy&) = delete;
  ScriptedProxy& operator=(const ScriptedProxy&) = delete;

  int RemoteEnd() const { return remote; }
  void CloseRemoteEnd();
  void CloseOwnEnd();

  // Sends a header, the payload and `descriptors` fresh eventfds with the
  // header; with pieces > 1 the bytes go in that many sends, a short pause
  // between them.
  void Send(vcard::ProxyCommand command, const void* payload, std::size_t size, int descriptors = 0,
            int pieces = 1);
  void SendHeaderOnly(std::int32_t command, std::uint64_t size);
  // The next reply's value; nothing when the card closed its end or sent
  // anything but one RET.
  std::optional<std::uint64_t> Reply();

  std::uint64_t ConfigRead(std::uint32_t address, std::int32_t length, int pieces = 1);
  void ConfigWrite(std::uint32_t address, std::uint32_t value, std::int32_t length);
  std::uint64_t BarRead(std::uint64_t address, std::uint32_t size, bool memory = true);
  void BarWrite(std::uint64_t address, std::uint64_t value, std::uint32_t size, bool memory = true);
  void SyncSysmem(int descriptors);
  void SetIrqFd();
  std::uint64_t DeviceReset();

  // The start as the release sends it: one SYNC_SYSMEM, SET_IRQFD, the ID
  // reads and the sizing of 10h to 28h. The values the reads got, in order.
  std::vector<std::uint64_t> Start();

 private:
  int own = -1;
  int remote = -1;
};

}  // namespace vcard_test
