/*
 * Plays the remote end of the PCI proxy for one simulated card. ServeOneMessage receives a
 * message, moves the machine's clock up to real time, checks the message against the fixed start
 * sequence until that is complete, and then has Answer carry it out on the card's configuration
 * space or BAR0. MakeProxySession must have succeeded first, and the caller must set clockNs
 * before serving. The log is the machine's trace stream, which stays off until the caller sets it.
 */
#include "virtual_card/proxy_session.h"

#include <algorithm>
#include <cstdio>

#include "platform/sim/sim_trace.h"
#include "virtual_card/card_config.h"

namespace vcard {
namespace {

constexpr std::uint32_t SizedDwords = 7;  // 10h to 28h
constexpr std::size_t IdReads = 4;
// 4 ID reads and 4 steps for each of 7 dwords: 32 steps.
constexpr std::size_t StartLength = IdReads + 4 * SizedDwords;

// Built at compile time as a flat list, so that checking the start needs no more state than an
// index into it.
constexpr std::array<StartStep, StartLength> MakeStartSequence() {
  std::array<StartStep, StartLength> steps{};
  constexpr std::uint32_t idAddresses[IdReads] = {sim::ConfigVendor, sim::ConfigDevice, 0x0A,
                                                  sim::ConfigSubsystem};
  std::size_t next = 0;
  for (std::uint32_t address : idAddresses) steps[next++] = {ProxyCommand::ConfigRead, address, 2};
  for (std::uint32_t i = 0; i < SizedDwords; ++i) {
    const std::uint32_t address = sim::ConfigBar0 + 4 * i;
    steps[next++] = {ProxyCommand::ConfigRead, address, 4};
    // The fourth field demands a value of all ones. The write back below leaves it false, because
    // the value restored depends on what the card answered to the first read.
    steps[next++] = {ProxyCommand::ConfigWrite, address, 4, true};
    steps[next++] = {ProxyCommand::ConfigRead, address, 4};
    steps[next++] = {ProxyCommand::ConfigWrite, address, 4};
  }
  return steps;
}
constexpr auto StartSequence = MakeStartSequence();

// Address and length are printed for configuration commands alone; another command's payload has a
// different layout, so its first bytes would mean nothing here.
std::string Describe(ProxyCommand command, const ConfigAccessMessage& access) {
  char text[96];
  if (command == ProxyCommand::ConfigRead || command == ProxyCommand::ConfigWrite) {
    std::snprintf(text, sizeof text, "%s %02Xh (%d bytes)", CommandName(command),
                  static_cast<unsigned>(access.address), static_cast<int>(access.length));
    return text;
  }
  return CommandName(command);
}

bool Fail(std::string& error, std::string reason) {
  error = std::move(reason);
  return false;
}

// Reads the payload as a configuration access whatever the command is. That stays within the
// payload array, and Describe drops the numbers when they do not apply.
bool StartDiffers(ProxySession& session, const ProxyMessage& message, const char* expected,
                  std::string& error) {
  return Fail(error, "at its start the proxy sent " + Describe(message.command, message.Config()) +
                         " (message " + std::to_string(session.messages) + ") where the proxy of " +
                         MadeForQemu + " sends " + expected +
                         "; this card speaks that release's protocol only");
}

// Whether the message is the next of the start sequence; a SYNC_SYSMEM may
// come at any time.
bool FollowsStart(ProxySession& session, const ProxyMessage& message, std::string& error) {
  // Once the start is complete everything passes here. This also keeps startStep inside
  // StartSequence below, as the step after the last is not looked up.
  if (message.command == ProxyCommand::SyncSysmem || StartComplete(session)) return true;
  if (!session.irqSeen) {
    if (message.command != ProxyCommand::SetIrqFd) {
      return StartDiffers(session, message, "SET_IRQFD", error);
    }
    if (message.descriptors != 2) {
      return Fail(error, "the proxy's SET_IRQFD came with " + std::to_string(message.descriptors) +
                             " descriptors where " + MadeForQemu + " sends 2");
    }
    session.irqSeen = true;
    return true;
  }
  // startStep moves on only after a match, so a refused message leaves it at the step that was
  // expected.
  const StartStep& step = StartSequence[session.startStep];
  const ConfigAccessMessage access = message.Config();
  const bool matches = message.command == step.command && access.address == step.address &&
                       access.length == step.length &&
                       (!step.allOnes || access.value == 0xFFFFFFFFu);
  if (!matches) {
    // The value is left at 0 because Describe does not print it.
    ConfigAccessMessage wanted{step.address, 0, step.length};
    return StartDiffers(session, message, Describe(step.command, wanted).c_str(), error);
  }
  ++session.startStep;
  return true;
}

// The format may use fewer than three numbers, but each must be an unsigned long long conversion
// such as %llX, since that is how they are passed on. Text beyond 95 characters is cut off.
void Log(ProxySession& session, const char* format, unsigned long long a, unsigned long long b,
         unsigned long long c = 0) {
  if (session.machine.trace == nullptr) return;
  char text[96];
  std::snprintf(text, sizeof text, format, a, b, c);
  sim::TraceLine(session.machine.trace, session.machine.nowNs, text);
}

// What an access that reaches nothing reads: all ones, at its width.
std::uint64_t AllOnes(std::uint32_t size) {
  // Size 2 gives (1 << 16) - 1 = FFFFh. Sizes of 8 and above take the constant instead, because
  // shifting a 64-bit value by 64 is undefined.
  return size == 0 || size >= 8 ? ErrorValue : (std::uint64_t{1} << (8 * size)) - 1;
}

bool ValidLength(std::int32_t length) { return length == 1 || length == 2 || length == 4; }

// Callers must have checked the width: whatever is not 1, 2 or 4 is treated as 8. Wider values are
// put together little-endian, so bytes 34h at offset and 12h at offset + 1 read as 1234h.
std::uint64_t ReadBar(sim::Machine& machine, sim::Adapter& card, std::uint32_t offset,
                      std::uint32_t size) {
  switch (size) {
    case 1:
      return sim::ReadRegisterSpace8(machine, card, offset);
    case 2:
      return sim::ReadRegisterSpace8(machine, card, offset) |
             std::uint64_t{sim::ReadRegisterSpace8(machine, card, offset + 1)} << 8;
    case 4:
      return sim::ReadRegisterSpace32(machine, card, offset);
    default:
      return sim::ReadRegisterSpace32(machine, card, offset) |
             std::uint64_t{sim::ReadRegisterSpace32(machine, card, offset + 4)} << 32;
  }
}

// The mirror of ReadBar, with the lower half written first. A 2-byte write reaches the card as two
// byte writes and an 8-byte write as two dword writes.
void WriteBar(sim::Machine& machine, sim::Adapter& card, std::uint32_t offset, std::uint32_t size,
              std::uint64_t value) {
  switch (size) {
    case 1:
      sim::WriteRegisterSpace8(machine, card, offset, static_cast<std::uint8_t>(value));
      return;
    case 2:
      sim::WriteRegisterSpace8(machine, card, offset, static_cast<std::uint8_t>(value));
      sim::WriteRegisterSpace8(machine, card, offset + 1, static_cast<std::uint8_t>(value >> 8));
      return;
    case 4:
      sim::WriteRegisterSpace32(machine, card, offset, static_cast<std::uint32_t>(value));
      return;
    default:
      sim::WriteRegisterSpace32(machine, card, offset, static_cast<std::uint32_t>(value));
      sim::WriteRegisterSpace32(machine, card, offset + 4, static_cast<std::uint32_t>(value >> 32));
  }
}

// A BAR access: the proxy sends the guest-physical address, so its offset
// comes from the base the guest gave BAR0. An access of I/O space, of a
// width no bus has, or outside BAR0 reads all ones and takes nothing.
std::uint64_t AccessBar(ProxySession& session, const ProxyMessage& message) {
  const BarAccessMessage access = message.Bar();
  sim::Adapter& card = CardOf(session);
  const bool write = message.command == ProxyCommand::BarWrite;
  const std::uint64_t base = Bar0Base(card);
  // This wraps to a huge number when the address lies below the base, which is why the test below
  // also compares the address itself.
  const std::uint64_t offset = access.address - base;
  const bool widthOk = access.size == 1 || access.size == 2 || access.size == 4 || access.size == 8;
  // The whole access must fit: 4 bytes at Bar0Size - 4 are served, while 4 bytes at Bar0Size - 2
  // are refused.
  if (access.memory == 0 || !widthOk || access.address < base || offset + access.size > Bar0Size) {
    Log(session, write ? "bar-write outside %llX/%llu" : "bar-read outside %llX/%llu",
        access.address, access.size);
    // A refused access is still answered and the session goes on; a guest may probe addresses
    // where nothing responds.
    return write ? 0 : AllOnes(access.size);
  }
  // The part finishes what has ended by now, in real time.
  sim::PassTime(session.machine, 0);
  const auto at = static_cast<std::uint32_t>(offset);
  if (write) {
    // Logged before the write is made, so that anything the model traces while carrying it out
    // follows the access that caused it. A read is logged afterwards, as its line needs the value.
    Log(session, "bar-write %08llX/%llu %llX", at, access.size, access.value);
    WriteBar(session.machine, card, at, access.size, access.value);
    return 0;
  }
  const std::uint64_t value = ReadBar(session.machine, card, at, access.size);
  Log(session, "bar-read %08llX/%llu -> %llX", at, access.size, value);
  return value;
}

// The answer to a message that wants one.
bool Answer(ProxySession& session, const ProxyMessage& message, std::uint64_t& reply,
            std::string& error) {
  sim::Adapter& card = CardOf(session);
  switch (message.command) {
    case ProxyCommand::ConfigRead:
    case ProxyCommand::ConfigWrite: {
      const ConfigAccessMessage access = message.Config();
      // A bad width is a protocol error and fails the session, unlike a bad BAR width, which reads
      // as all ones.
      if (!ValidLength(access.length)) {
        return Fail(error, "the proxy sent " + Describe(message.command, access) +
                               ", a width no configuration access has");
      }
      const auto length = static_cast<std::uint32_t>(access.length);
      if (message.command == ProxyCommand::ConfigRead) {
        reply = ReadConfig(card, access.address, length);
        Log(session, "cfg-read %02llX/%llu -> %llX", access.address, length, reply);
      } else {
        Log(session, "cfg-write %02llX/%llu %llX", access.address, length, access.value);
        WriteConfig(card, access.address, access.value, length);
        reply = 0;
      }
      return true;
    }
    case ProxyCommand::BarRead:
    case ProxyCommand::BarWrite:
      reply = AccessBar(session, message);
      return true;
    case ProxyCommand::DeviceReset:
      Log(session, "device-reset", 0, 0);
      ResetConfig(card);
      reply = 0;
      return true;
    // ServeOneMessage deals with SYNC_SYSMEM and SET_IRQFD before it calls this, so what arrives
    // here in practice is a RET.
    case ProxyCommand::Return:
    case ProxyCommand::SyncSysmem:
    case ProxyCommand::SetIrqFd:
      break;
  }
  return Fail(error, std::string("the proxy sent ") + CommandName(message.command) +
                         ", which only a remote sends");
}

}  // namespace

// Replaces the machine but leaves the start progress, the message count and clockNs alone, so it
// expects a fresh session.
bool MakeProxySession(ProxySession& session, const sim::AdapterSpec& fields, std::string& error) {
  session.machine = sim::Machine{};
  if (!sim::AddAdapter(session.machine, fields, error)) return false;
  // Every access is one synchronous round trip through the emulator, tens
  // of microseconds each: a page load must not end for want of the next.
  session.machine.pageLoadEndsAtRead = true;
  // The session logs each access at the width the guest made it.
  session.machine.traceAccesses = false;
  session.machine.trace = nullptr;
  ResetConfig(CardOf(session));
  return true;
}

// The session's machine must hold its adapter, so this is valid only after MakeProxySession has
// returned true.
sim::Adapter& CardOf(ProxySession& session) { return session.machine.adapters.front(); }

bool StartComplete(const ProxySession& session) {
  return session.irqSeen && session.startStep == StartSequence.size();
}

Served ServeOneMessage(ProxySession& session, int socket, std::string& error) {
  ProxyMessage message;
  switch (ReceiveProxyMessage(socket, message, error)) {
    case Received::Message:
      break;
    case Received::Closed:
      return Served::Ended;
    case Received::Broken:
      return Served::Failed;
  }
  // Counted before the check, so the number in a refusal is that of the refused message, starting
  // from 1.
  ++session.messages;
  // The simulated clock may already be ahead of the real one and must not run backwards: at 500
  // with a real time of 450 it stays at 500.
  session.machine.nowNs = std::max(session.machine.nowNs, session.clockNs());
  // A message that follows the start is not used up by the check; it goes on to be answered like a
  // later one.
  if (!FollowsStart(session, message, error)) return Served::Failed;
  if (message.command == ProxyCommand::SyncSysmem) {
    Log(session, "sync-sysmem %llu descriptors", message.descriptors, 0);
    return Served::Going;
  }
  if (message.command == ProxyCommand::SetIrqFd) {
    Log(session, "set-irqfd", 0, 0);
    return Served::Going;
  }
  std::uint64_t reply = 0;
  if (!Answer(session, message, reply, error)) {
    // The proxy is waiting for a reply, so it gets the error value before the session ends. A
    // failure to send goes into a separate string, to keep the reason that Answer gave.
    std::string ignored;
    SendReturn(socket, ErrorValue, ignored);
    return Served::Failed;
  }
  return SendReturn(socket, reply, error) ? Served::Going : Served::Failed;
}

void LogLine(ProxySession& session, const std::string& text) {
  std::ostream* log = session.machine.trace;
  if (log == nullptr) return;
  // Takes the time from the real clock, as the machine's own stands still between messages and
  // would date a mark too early.
  sim::TraceLine(log, session.clockNs(), text);
  log->flush();
}

}  // namespace vcard
