/*
 * Runs the program in a forked child against a simulated machine and gathers what it leaves behind
 * into a CardRunResult. RunWith builds the machine, fills the globals that the child inherits
 * through the fork and maps a Shared block that both processes see; RunChild sets up files,
 * environment and user, then calls RunOperations. The program's register accesses, clock reads and
 * sleeps arrive through the Hardware table, advance virtual time and pass through Observe, which
 * publishes counters and fires planned happenings. The globals hold one run at a time, so runs in
 * one process must follow each other.
 */
#include "simulated_card.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/driver.h"
#include "hold_recorder.h"
#include "host/console_output.h"
#include "platform/linux/linux_host.h"
#include "platform/sim/machine.h"

namespace {

constexpr std::uint32_t Bar0 = 0xE0000000;
// No part may have more cells than this, because RunWith copies the whole chip into an array of
// this size.
constexpr std::size_t LargestPart = 0x20000;

// What the child leaves for the test.
struct Shared {
  std::uint8_t cells[LargestPart];
  std::uint64_t windowWrites;
  int pinsOn;
  char holdCalls[4096];
  // An empty string means that no window write has been seen yet.
  char overrideAtFirstWrite[64];
  // Counts on past the 64 checksums kept below, so a reader must limit it to the array's size.
  std::size_t stops;
  std::uint64_t partAtStops[64];
  // The job's process id, which lets the test end a stalled job that is not its direct child.
  pid_t run;
};

// The child's simulated hardware: one machine, one adapter, one plan.
sim::Machine* machine = nullptr;
Shared* shared = nullptr;
std::vector<SignalPlan> plans;
// Also the index of the plan that is waited for now.
std::size_t fired = 0;  // plans carried out
bool writesReached = false;
volatile std::uint8_t* configWord = nullptr;  // the fake tree's command word, in the child
std::string registerFile;
// The read counter and the time when the current plan's writes were reached; thenReads and thenNs
// count from here.
std::uint64_t readsAtWrites = 0;
std::uint64_t nsAtWrites = 0;
FakeSysfs* childTree = nullptr;
bool answersAllOnes = false;
int terminalFd = -1;  // the terminal's end that a BackgroundTerminal run writes to

// Each look at the clock moves it on, as time passes on a real PC between
// two reads; short enough to see every refresh toggle of 15 us.
constexpr std::uint64_t ClockReadNs = 5000;

sim::Adapter& Card() { return machine->adapters.front(); }

void Happen(const SignalPlan& plan) {
  switch (plan.happening) {
    case Happening::Signal:
      std::raise(plan.signal);
      break;
    // The change goes to the mapped file, so the program sees it there, and FollowCommandWord
    // carries it to the model before the next access.
    case Happening::MemoryDecodingLost:
      *configWord = static_cast<std::uint8_t>(*configWord & ~0x02);
      break;
    case Happening::RegistersTakenAway:
      if (::truncate(registerFile.c_str(), 0) != 0) ::_exit(126);
      break;
    case Happening::DriverBinds:
      childTree->BindDriver(SimulatedCard::Name, plan.driver);
      break;
    case Happening::DriverTakesRegisters:
      childTree->BindDriver(SimulatedCard::Name, plan.driver);
      *configWord = static_cast<std::uint8_t>(*configWord | 0x02);
      if (::truncate(registerFile.c_str(), 0) != 0) ::_exit(126);
      break;
    case Happening::CardStopsAnswering:
      answersAllOnes = true;
      break;
    case Happening::ShutdownScheduled:
      childTree->ScheduleShutdown();
      break;
    case Happening::FunctionRemoved:
      childTree->RemoveFunction(SimulatedCard::Name);
      break;
    case Happening::FunctionRescanned:
      childTree->RemoveFunction(SimulatedCard::Name);
      childTree->RescanFunction(SimulatedCard::Name);
      break;
  }
}

void NoteOverrideAtFirstWrite() {
  // The text stored below is never empty, so the first write's value stays for the rest of the
  // run.
  if (machine->counters.windowWrites == 0 || shared->overrideAtFirstWrite[0] != '\0') return;
  const std::string text = childTree->DriverOverride(SimulatedCard::Name);
  std::snprintf(shared->overrideAtFirstWrite, sizeof shared->overrideAtFirstWrite, "%s",
                text.empty() ? "(no file)" : text.c_str());
}

// Runs after each simulated access, clock read and sleep. The values go to shared memory every
// time because a signal may end the child at any point, with no later chance to report them.
void Observe() {
  shared->windowWrites = machine->counters.windowWrites;
  NoteOverrideAtFirstWrite();
  shared->pinsOn = sim::PromPinsEnabled(Card()) ? 1 : 0;
  if (fired == plans.size()) return;
  const SignalPlan& plan = plans[fired];
  // A plan fires in two stages. With afterWrites 3 and thenReads 2, the third window write records
  // the reads so far, say 10, and the plan fires once the counter shows 12 and thenNs has passed
  // too. With both at 0 it fires in the same call as the write. Writes count from the start of the
  // run, not from the previous plan.
  if (!writesReached && machine->counters.windowWrites >= plan.afterWrites) {
    writesReached = true;
    readsAtWrites = machine->counters.windowReads;
    nsAtWrites = machine->nowNs;
  }
  if (writesReached && machine->counters.windowReads - readsAtWrites >= plan.thenReads &&
      machine->nowNs - nsAtWrites >= plan.thenNs) {
    // The plan is marked as spent before it happens: a signal handler that touches the card
    // re-enters Observe and must not fire it again.
    ++fired;
    writesReached = false;
    Happen(plan);
  }
}

// The card decodes its memory as the command word in the fake tree says.
void FollowCommandWord() {
  // Null until RunChild has mapped the configuration file.
  if (configWord == nullptr) return;
  std::uint8_t& command = Card().config[0x04];
  // Only bit 0x02 comes from the file; the model keeps its other bits. A model byte of 0x05 with
  // the bit set in the file becomes 0x07.
  command = static_cast<std::uint8_t>((command & ~0x02) | (*configWord & 0x02));
}

// The command word is taken over first, so that this access already obeys it. The flag is looked
// at after Observe, so a card that stops answering during this very read already gives all ones.
std::uint8_t Read8(std::uint32_t offset) {
  FollowCommandWord();
  sim::PassTime(*machine, sim::MmioAccessNs);
  const std::uint8_t value = sim::ReadRegisterSpace8(*machine, Card(), offset);
  Observe();
  return answersAllOnes ? 0xFF : value;
}
// Writes reach the model even after the card has stopped answering; only the values read are
// replaced.
void Write8(std::uint32_t offset, std::uint8_t value) {
  FollowCommandWord();
  sim::PassTime(*machine, sim::MmioAccessNs);
  sim::WriteRegisterSpace8(*machine, Card(), offset, value);
  Observe();
}
std::uint32_t Read32(std::uint32_t offset) {
  FollowCommandWord();
  sim::PassTime(*machine, sim::MmioAccessNs);
  const std::uint32_t value = sim::ReadRegisterSpace32(*machine, Card(), offset);
  Observe();
  return answersAllOnes ? 0xFFFFFFFFu : value;
}
void Write32(std::uint32_t offset, std::uint32_t value) {
  FollowCommandWord();
  sim::PassTime(*machine, sim::MmioAccessNs);
  sim::WriteRegisterSpace32(*machine, Card(), offset, value);
  Observe();
}
// A loop that does nothing but poll the clock still gets on, as each look costs 5,000 ns: a
// refresh period of 15,085 ns spans three looks.
std::int64_t NowNs() {
  sim::PassTime(*machine, ClockReadNs);
  Observe();
  return static_cast<std::int64_t>(machine->nowNs);
}
void SleepMs(std::uint32_t milliseconds) {
  // Widened before multiplying, since 32 bits would overflow from 4,295 ms on. The sleep passes in
  // one step, so a happening due in the middle of it comes at its end.
  sim::PassTime(*machine, std::uint64_t{milliseconds} * 1'000'000);
  Observe();
}

constexpr SimulatedHardware Hardware{Read8, Write8, Read32, Write32, NowNs, SleepMs};

// A file that can't be opened gives an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

extern "C" void KeepHoldCalls() {
  // HoldCalls lives in the child's own memory and would be lost with it. A run that a signal kills
  // outright skips the exit handlers and leaves this text empty.
  std::snprintf(shared->holdCalls, sizeof shared->holdCalls, "%s", HoldCalls.c_str());
}

// Never returns. A failed preparation ends the child with 126, or 127 for the read-only mount,
// through _exit, so that no exit handler runs. What needs root comes before the change of user.
[[noreturn]] void RunChild(const std::vector<std::string>& arguments, const std::string& outPath,
                           const std::string& errPath, StandardOutput output, uid_t asUser,
                           const std::string& programName, const std::string& configPath,
                           const std::vector<std::string>& environment, const std::string& inPath,
                           const std::string& directory, const std::string& readOnlyFolder) {
  // A job of its own, as a shell starts a program: a stop then stops it
  // whatever group the tests run in (the kernel drops a stop sent to a group
  // that no shell could continue).
  ::setpgid(0, 0);
  int out = -1;
  int err = -1;
  if (output == StandardOutput::BackgroundTerminal) {
    out = ::dup(terminalFd);
    err = ::dup(terminalFd);
  } else if (output == StandardOutput::ClosedPipe) {
    // With the reading end closed, a write to standard output raises SIGPIPE, or fails with EPIPE
    // where that signal is ignored.
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(126);
    ::close(ends[0]);
    out = ends[1];
  } else {
    out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  if (err < 0) err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int in = ::open(inPath.c_str(), O_RDONLY);
  if (out < 0 || err < 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
      ::dup2(err, 2) < 0) {
    ::_exit(126);
  }
  // Mapped shared, so that the program's writes to the file show up in configWord and the changes
  // made by Happen show up in the file.
  const int config = ::open(configPath.c_str(), O_RDWR);
  void* configMemory =
      config < 0 ? MAP_FAILED : ::mmap(nullptr, 256, PROT_READ | PROT_WRITE, MAP_SHARED, config, 0);
  if (configMemory == MAP_FAILED) ::_exit(126);
  ::close(config);
  configWord = static_cast<volatile std::uint8_t*>(configMemory) + 0x04;
  for (const std::string& setting : environment) {
    // Each setting needs an equals sign, and the first one splits it: A=b=c gives A the value b=c.
    const std::size_t equals = setting.find('=');
    ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
  }
  if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
  // The mounts are made private first; otherwise the new one could spread to the namespace of the
  // tests. The tmpfs hides what the folder held, so the run finds it empty.
  if (!readOnlyFolder.empty() &&
      (::unshare(CLONE_NEWNS) != 0 ||
       ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
       ::mount("tmpfs", readOnlyFolder.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0)) {
    ::_exit(127);
  }
  // The group goes first, because a process that has given up root may no longer change it. The
  // same number serves as user and group.
  if (asUser != 0 && (::setgid(asUser) != 0 || ::setuid(asUser) != 0)) ::_exit(126);

  ResetLinuxHost();
  HoldCalls.clear();
  // Registered first, so that it runs last: after the end of the run has
  // handed everything back, as tx_prom's own exit does.
  std::atexit(KeepHoldCalls);
  InstallInterruptHandlers();
  UseSimulatedHardware(&Hardware);
  std::vector<std::string> storage{programName};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into storage, which must not grow or change from here on.
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int code = RunOperations(static_cast<int>(storage.size()), argv.data());
  ConsoleFlush();
  std::fflush(nullptr);
  // As main returns: the exit handlers hand the card back.
  std::exit(code & 0xFF);
}

// The shell of a BackgroundTerminal run: a session whose controlling
// terminal stops any job in the background that writes to it (tostop). The
// run starts in the foreground; a stop (Ctrl-Z) puts it in the background
// and continues it there, as bg does; a stop for output to the terminal
// from the background brings it back to the foreground, as fg does. The
// part is noted at each stop.
[[noreturn]] void RunInBackground(const std::string& terminal, std::size_t partSize,
                                  const std::function<void()>& run) {
  // A terminal can only become the controlling one of a session leader that has none yet. The
  // statuses 120 to 123 tell which step failed.
  if (::setsid() < 0) ::_exit(120);
  terminalFd = ::open(terminal.c_str(), O_RDWR);
  if (terminalFd < 0 || ::ioctl(terminalFd, TIOCSCTTY, 0) != 0) ::_exit(121);
  struct termios modes;
  if (::tcgetattr(terminalFd, &modes) != 0) ::_exit(122);
  modes.c_lflag |= TOSTOP;
  // Without output processing a line end stays a bare newline, so the captured text is what the
  // run wrote.
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  if (::tcsetattr(terminalFd, TCSANOW, &modes) != 0) ::_exit(123);
  std::signal(SIGTTOU, SIG_IGN);  // the shell hands the terminal on from the background
  // Parent and child both set the process group, so it exists whichever of them runs first.
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    // An ignored signal stays ignored across fork, and the job's background output would then pass
    // instead of stopping it.
    std::signal(SIGTTOU, SIG_DFL);
    run();
  }
  ::setpgid(job, job);
  ::tcsetpgrp(terminalFd, job);
  shared->run = job;
  int status = 0;
  // Ends when the job has exited or was killed; until then each stop is noted and continued.
  while (::waitpid(job, &status, WUNTRACED) == job && WIFSTOPPED(status)) {
    if (shared->stops < std::size(shared->partAtStops)) {
      shared->partAtStops[shared->stops] = PartChecksum(shared->cells, partSize);
    }
    ++shared->stops;
    // After Ctrl-Z the shell's own group takes the foreground; after any other stop the job gets
    // it back.
    const bool toBackground = WSTOPSIG(status) == SIGTSTP;
    ::tcsetpgrp(terminalFd, toBackground ? ::getpgrp() : job);
    ::kill(job, SIGCONT);
  }
  if (WIFSIGNALED(status)) {
    // The shell dies of the job's signal, so the test's wait sees the same ending as for a direct
    // child. The default action is restored first because this process ignores SIGTTOU and may
    // have inherited other settings.
    std::signal(WTERMSIG(status), SIG_DFL);
    std::raise(WTERMSIG(status));
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
}

// Reads what the terminal shows until the shell of the run has ended, for at
// most 20 s of real time (a run that stalls is ended then).
int WaitReadingTerminal(pid_t child, int master, std::string& shown) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    struct pollfd ready {
      master, POLLIN, 0
    };
    // The 20 ms timeout also paces the check for the end of the run. Reading along the way keeps a
    // full terminal buffer from blocking the run's output.
    if (::poll(&ready, 1, 20) > 0 && (ready.revents & POLLIN) != 0) {
      char chunk[4096];
      const ssize_t got = ::read(master, chunk, sizeof chunk);
      if (got > 0) shown.append(chunk, static_cast<std::size_t>(got));
    }
    if (::waitpid(child, &status, WNOHANG) == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      // The job has its own process group and could outlive its shell. A process id of 0 must not
      // get here, as kill would then hit the test's whole group.
      if (shared->run > 0) ::kill(shared->run, SIGKILL);
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
  }
  // Collects what was written between the last read and the end of the run, without waiting for
  // more.
  for (;;) {
    struct pollfd ready {
      master, POLLIN, 0
    };
    char chunk[4096];
    if (::poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) break;
    const ssize_t got = ::read(master, chunk, sizeof chunk);
    if (got <= 0) break;
    shown.append(chunk, static_cast<std::size_t>(got));
  }
  return status;
}

}  // namespace

std::uint64_t PartChecksum(const std::uint8_t* cells, std::size_t size) {
  std::uint64_t hash = 1469598103934665603ull;
  // Each product depends on the cells before it, so order counts as well as content; it wraps
  // modulo 2^64. No cells give the starting value.
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ cells[i]) * 1099511628211ull;
  return hash;
}

SimulatedCard::SimulatedCard(const std::string& partName, const std::vector<std::uint8_t>& image,
                             const std::string& upstream)
    : part(partName), rom(image) {
  FakeFunctionSpec adapter;
  adapter.name = Name;
  adapter.bar0 = Bar0;
  adapter.upstream = upstream;
  tree.Add(adapter);
}

SimulatedCard::~SimulatedCard() = default;

std::string SimulatedCard::Path(const std::string& name) const {
  return (tree.Root() / name).string();
}

CardRunResult SimulatedCard::Run(const std::vector<std::string>& arguments,
                                 const std::vector<SignalPlan>& happenings) {
  return RunWith(arguments, happenings, StandardOutput::File, 0);
}

CardRunResult SimulatedCard::Run(const std::vector<std::string>& arguments,
                                 const SignalPlan& signalPlan, StandardOutput output,
                                 uid_t asUser) {
  std::vector<SignalPlan> happenings;
  // A default plan means that nothing happens. One with signal 0 still counts when it names
  // another happening.
  if (signalPlan.signal != 0 || signalPlan.happening != Happening::Signal) {
    happenings.push_back(signalPlan);
  }
  return RunWith(arguments, happenings, output, asUser);
}

CardRunResult SimulatedCard::RunWith(const std::vector<std::string>& arguments,
                                     const std::vector<SignalPlan>& happenings,
                                     StandardOutput output, uid_t asUser) {
  CardRunResult result;
  // An anonymous shared mapping starts out zeroed and stays common to both processes after the
  // fork.
  void* memory =
      ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return result;
  shared = static_cast<Shared*>(memory);

  // The child works on its own copy of this model, so nothing it changes here comes back; only the
  // Shared block and files carry results.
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
  if (faults) faults(model.faults);
  // The fake tree's configuration file is the one the program writes; the
  // model's adapter decodes its memory from the start.
  model.adapters.front().config[0x04] |= 0x02;
  sim::EepromChip& chip = model.adapters.front().eeprom;
  std::memcpy(shared->cells, chip.cells.data(), chip.cells.size());
  result.partAtStart = chip.cells;
  // Set after the copy above, so the shared cells start equal to the chip and then follow the
  // child's writes to it.
  chip.mirror = shared->cells;
  machine = &model;
  plans = happenings;
  fired = 0;
  writesReached = false;
  answersAllOnes = false;
  const std::filesystem::path function = tree.FunctionPath(Name);
  registerFile = (function / "resource0").string();

  const std::string outPath = Path("stdout");
  const std::string errPath = Path("stderr");
  const std::string inPath = Path("stdin");
  // The temporary stream closes at the end of this statement, so the input is on disk before the
  // fork. The file is written even without input, since the child must be able to open it.
  std::ofstream(inPath, std::ios::binary | std::ios::trunc) << input;
  childTree = &tree;
  shared->overrideAtFirstWrite[0] = '\0';
  shared->stops = 0;
  shared->run = 0;
  const auto run = [&] {
    RunChild(arguments, outPath, errPath, output, asUser, programName,
             (function / "config").string(), environment, inPath, workingDirectory, readOnlyFolder);
  };
  int master = -1;
  std::string terminal;
  if (output == StandardOutput::BackgroundTerminal) {
    // The terminal must not become the controlling one of the tests themselves.
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
      result.err = "no pseudo-terminal";
      ::munmap(memory, sizeof(Shared));
      return result;
    }
    terminal = ::ptsname(master);
  }
  // Text still buffered at the fork would be written by both processes.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (output == StandardOutput::BackgroundTerminal) {
      RunInBackground(terminal, chip.cells.size(), run);
    }
    run();
  }
  int status = 0;
  if (output == StandardOutput::BackgroundTerminal) {
    status = WaitReadingTerminal(child, master, result.terminal);
    ::close(master);
    const std::size_t kept = std::min(shared->stops, std::size(shared->partAtStops));
    result.partAtStops.assign(shared->partAtStops, shared->partAtStops + kept);
  } else if (child > 0 && ::waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) {
    // Nobody would continue a run that stopped itself, so it is reported and then killed rather
    // than waited for.
    result.stopped = true;
    ::kill(child, SIGKILL);
    ::kill(child, SIGCONT);
    ::waitpid(child, &status, 0);
  }
  // A run ended by a signal keeps the status -1.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.endedBySignal = WTERMSIG(status);
  tree.SettleDriverOverride(Name);
  result.out = ReadText(outPath);
  result.err = ReadText(errPath);
  result.part.assign(shared->cells, shared->cells + chip.cells.size());
  result.pinsOn = shared->pinsOn != 0;
  result.windowWrites = shared->windowWrites;
  result.holdCalls = shared->holdCalls;
  result.overrideAtFirstWrite = shared->overrideAtFirstWrite;
  // Both pointers would dangle after the return: the model is a local and the block is unmapped.
  machine = nullptr;
  shared = nullptr;
  ::munmap(memory, sizeof(Shared));
  return result;
}
