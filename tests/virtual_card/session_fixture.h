// A virtual card served on its own thread, driven by the scripted proxy on
// the test's: the card's clock is the test's to move.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>

#include "scripted_proxy.h"
#include "virtual_card/proxy_session.h"

namespace vcard_test {

inline std::atomic<std::uint64_t> clockNs{0};
inline std::uint64_t TestClock() { return clockNs.load(); }

class CardSession : public ::testing::Test {
 protected:
  ~CardSession() override {
    if (server.joinable()) Finish();
  }

  void Serve(const sim::AdapterSpec& fields = {}) {
    clockNs = 0;
    std::string error;
    ASSERT_TRUE(vcard::MakeProxySession(session, fields, error)) << error;
    session.clockNs = TestClock;
    session.machine.trace = &log;
    server = std::thread([this] {
      while ((served = vcard::ServeOneMessage(session, proxy.RemoteEnd(), failure)) ==
             vcard::Served::Going) {
      }
      // As the card's process ends: the emulator sees its socket close.
      proxy.CloseRemoteEnd();
    });
  }

  // The proxy's start, then BAR0 at E0000000h with memory decoding on.
  void StartAndDecode() {
    proxy.Start();
    proxy.ConfigWrite(0x10, Bar0, 4);
    proxy.ConfigWrite(0x04, 0x0002, 2);
  }

  // The card's outcome once the proxy has closed its end (or the card its own).
  vcard::Served Finish() {
    proxy.CloseOwnEnd();
    server.join();
    return served;
  }

  static constexpr std::uint64_t Bar0 = 0xE0000000;
  ScriptedProxy proxy;
  vcard::ProxySession session;
  std::ostringstream log;
  std::thread server;
  vcard::Served served = vcard::Served::Going;
  std::string failure;
};

}  // namespace vcard_test
