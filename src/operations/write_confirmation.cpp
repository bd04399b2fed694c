#include "operations/write_confirmation.h"

#include <cstddef>
#include <cstring>

#include "host/console_output.h"
#include "host/host.h"

namespace {
constexpr std::size_t ReplyBufferSize = 80;
}  // namespace

bool ConfirmWrite(bool fromTerminal) {
  ConsoleWrite("CONFIRM: You are about to write a new ROM image to the display adapter.\n");
  ConsoleWrite("Are you sure you want to do this?\n");
  ConsoleWrite("Type \"YES\" to confirm (all caps):  ");
  ConsoleFlush();  // the prompt must show before the program waits

  char reply[ReplyBufferSize] = {};
  // The count, not the terminator, says where the reply ends: "YES" with a
  // NUL byte and more after it is not "YES".
  const std::size_t length =
      fromTerminal ? ReadTerminalLine(reply, sizeof reply) : ReadLine(reply, sizeof reply);
  ConsoleWrite("\n");
  return length == 3 && std::memcmp(reply, "YES", 3) == 0;
}
