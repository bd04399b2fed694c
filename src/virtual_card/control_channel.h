// What a test harness tells a running virtual card, one line at a time over
// a UNIX stream socket, each answered "ok" or "error: REASON":
//   boot0 HHHHHHHH   NV_PMC_BOOT_0 reads this from now on (a driver that
//                    probes the card then knows the chip)
//   mark TEXT        TEXT as a line of the access log, which is flushed
#pragma once

#include <string>
#include <string_view>

#include "virtual_card/proxy_session.h"

namespace vcard {

// The answer to one line, after acting on it.
std::string ControlCommand(ProxySession& session, std::string_view line);

class ControlChannel {
 public:
  ControlChannel() = default;
  ~ControlChannel();
  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;

  // Listens at path (made afresh). False with a one-line reason.
  bool Listen(const std::string& path, std::string& error);
  int Listener() const { return listener_; }
  int Connection() const { return connection_; }

  // A new connection (it replaces an earlier one), and the lines that have
  // come on it.
  void Accept();
  void Serve(ProxySession& session);

 private:
  int listener_ = -1;
  int connection_ = -1;
  std::string path_;
  std::string pending_;
};

}  // namespace vcard
