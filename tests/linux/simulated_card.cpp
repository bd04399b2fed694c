#include "simulated_card.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cli/driver.h"
#include "host/console_output.h"
#include "platform/linux/linux_host.h"
#include "platform/sim/machine.h"

namespace {

constexpr std::uint32_t Bar0 = 0xE0000000;
constexpr std::size_t LargestPart = 0x20000;

// What the child leaves for the test.
struct Shared {
  std::uint8_t cells[LargestPart];
  std::uint64_t windowWrites;
  int pinsOn;
};

// The child's simulated hardware: one machine, one adapter, one plan.
sim::Machine* machine = nullptr;
Shared* shared = nullptr;
SignalPlan plan;
bool fired = false;
bool writesReached = false;
std::uint64_t readsAtWrites = 0;
std::uint64_t nsAtWrites = 0;

// Each look at the clock moves it on, as time passes on a real PC between
// two reads; short enough to see every refresh toggle of 15 us.
constexpr std::uint64_t ClockReadNs = 5000;

sim::Adapter& Card() { return machine->adapters.front(); }

void Observe() {
  shared->windowWrites = machine->counters.windowWrites;
  shared->pinsOn = sim::PromPinsEnabled(Card()) ? 1 : 0;
  if (plan.signal == 0 || fired) return;
  if (!writesReached && machine->counters.windowWrites >= plan.afterWrites) {
    writesReached = true;
    readsAtWrites = machine->counters.windowReads;
    nsAtWrites = machine->nowNs;
  }
  if (writesReached && machine->counters.windowReads - readsAtWrites >= plan.thenReads &&
      machine->nowNs - nsAtWrites >= plan.thenNs) {
    fired = true;
    std::raise(plan.signal);
  }
}

std::uint8_t Read8(std::uint32_t offset) {
  sim::PassTime(*machine, sim::MmioAccessNs);
  const std::uint8_t value = sim::ReadRegisterSpace8(*machine, Card(), offset);
  Observe();
  return value;
}
void Write8(std::uint32_t offset, std::uint8_t value) {
  sim::PassTime(*machine, sim::MmioAccessNs);
  sim::WriteRegisterSpace8(*machine, Card(), offset, value);
  Observe();
}
std::uint32_t Read32(std::uint32_t offset) {
  sim::PassTime(*machine, sim::MmioAccessNs);
  const std::uint32_t value = sim::ReadRegisterSpace32(*machine, Card(), offset);
  Observe();
  return value;
}
void Write32(std::uint32_t offset, std::uint32_t value) {
  sim::PassTime(*machine, sim::MmioAccessNs);
  sim::WriteRegisterSpace32(*machine, Card(), offset, value);
  Observe();
}
std::int64_t NowNs() {
  sim::PassTime(*machine, ClockReadNs);
  Observe();
  return static_cast<std::int64_t>(machine->nowNs);
}
void SleepMs(std::uint32_t milliseconds) {
  sim::PassTime(*machine, std::uint64_t{milliseconds} * 1'000'000);
  Observe();
}

constexpr SimulatedHardware Hardware{Read8, Write8, Read32, Write32, NowNs, SleepMs};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

[[noreturn]] void RunChild(const std::vector<std::string>& arguments, const std::string& outPath,
                           const std::string& errPath, StandardOutput output, uid_t asUser) {
  int out = -1;
  if (output == StandardOutput::ClosedPipe) {
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(126);
    ::close(ends[0]);
    out = ends[1];
  } else {
    out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int in = ::open("/dev/null", O_RDONLY);
  if (out < 0 || err < 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
      ::dup2(err, 2) < 0) {
    ::_exit(126);
  }
  if (asUser != 0 && (::setgid(asUser) != 0 || ::setuid(asUser) != 0)) ::_exit(126);

  ResetLinuxHost();
  InstallInterruptHandlers();
  UseSimulatedHardware(&Hardware);
  std::vector<std::string> storage{"tx_prom"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int code = RunOperations(static_cast<int>(storage.size()), argv.data());
  ConsoleFlush();
  std::fflush(nullptr);
  ::_exit(code & 0xFF);
}

}  // namespace

SimulatedCard::SimulatedCard(const std::string& partName, const std::vector<std::uint8_t>& image)
    : part(partName), rom(image) {
  FakeFunctionSpec adapter;
  adapter.name = Name;
  adapter.bar0 = Bar0;
  tree.Add(adapter);
}

SimulatedCard::~SimulatedCard() = default;

std::string SimulatedCard::Path(const std::string& name) const {
  return (tree.Root() / name).string();
}

CardRunResult SimulatedCard::Run(const std::vector<std::string>& arguments,
                                 const SignalPlan& signalPlan, StandardOutput output,
                                 uid_t asUser) {
  CardRunResult result;
  void* memory =
      ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return result;
  shared = static_cast<Shared*>(memory);

  sim::Machine model;
  sim::AdapterSpec fields;
  fields.eeprom = part;
  fields.rom = rom;
  std::string error;
  if (!sim::AddAdapter(model, fields, error)) {
    ::munmap(memory, sizeof(Shared));
    result.err = error;
    return result;
  }
  // The fake tree's configuration file is the one the program writes; the
  // model's adapter decodes its memory from the start.
  model.adapters.front().config[0x04] |= 0x02;
  sim::EepromChip& chip = model.adapters.front().eeprom;
  std::memcpy(shared->cells, chip.cells.data(), chip.cells.size());
  chip.mirror = shared->cells;
  machine = &model;
  plan = signalPlan;
  fired = false;
  writesReached = false;

  const std::string outPath = Path("stdout");
  const std::string errPath = Path("stderr");
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) RunChild(arguments, outPath, errPath, output, asUser);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.endedBySignal = WTERMSIG(status);
  result.out = ReadText(outPath);
  result.err = ReadText(errPath);
  result.part.assign(shared->cells, shared->cells + chip.cells.size());
  result.pinsOn = shared->pinsOn != 0;
  result.windowWrites = shared->windowWrites;
  machine = nullptr;
  shared = nullptr;
  ::munmap(memory, sizeof(Shared));
  return result;
}
