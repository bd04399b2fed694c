// The whole program on the Linux host against the simulated PC's model of a
// card: the sysfs tree is a fake one, the adapter's register space and its
// EEPROM part are the model's, and the host's clock is the model's virtual
// clock, so a 13-second erase takes a fraction of a second. Each run is a
// child process of its own, so that a signal can end it as it would end
// tx_prom; what the part holds at the end is read back from memory that the
// child shares with the test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fake_sysfs.h"
#include "platform/sim/faults.h"

// What happens to the run from outside: once `afterWrites` writes have
// reached the PROM window, then `thenReads` more reads of it and `thenNs` of
// virtual time.
enum class Happening {
  Signal,                // the run gets `signal`
  MemoryDecodingLost,    // the command word's memory-space bit is cleared
  RegistersTakenAway,    // the register file is cut to nothing (the next access faults)
  DriverBinds,           // a driver binds and maps the registers without asking the kernel
  DriverTakesRegisters,  // a driver binds, switches decoding on and takes the registers away
  CardStopsAnswering,    // every register and window read gives all ones
  ShutdownScheduled,     // systemd schedules a shutdown
  FunctionRemoved,       // the kernel drops the function (its remove); the mapping stays
  FunctionRescanned,     // the kernel drops it, and a rescan finds it again as a new one
};
struct SignalPlan {
  int signal = 0;  // 0: none
  std::uint64_t afterWrites = 0;
  std::uint64_t thenReads = 0;
  std::uint64_t thenNs = 0;
  Happening happening = Happening::Signal;
  const char* driver = "fbdriver";  // the driver that binds
};

// Where the run's standard output and error go: files; output to a closed
// pipe; or a terminal with stty tostop, on which a stop (Ctrl-Z) puts the
// run in the background and continues it (bg), and a stop for output from
// the background brings it back (fg).
enum class StandardOutput { File, ClosedPipe, BackgroundTerminal };

struct CardRunResult {
  int status = -1;  // the exit status, -1 when a signal ended the run
  int endedBySignal = 0;
  std::string out;
  std::string err;
  std::vector<std::uint8_t> part;  // the EEPROM's cells at the end
  std::vector<std::uint8_t> partAtStart;
  bool pinsOn = false;  // the PROM pins at the end
  std::uint64_t windowWrites = 0;
  bool stopped = false;              // the run stopped itself (and was then ended)
  std::string holdCalls;             // what the card change took from the system
  std::string overrideAtFirstWrite;  // driver_override when the first window write came
  // BackgroundTerminal: what the terminal showed (out and err together), and
  // a checksum of the part at each stop, in order.
  std::string terminal;
  std::vector<std::uint64_t> partAtStops;
};

// The checksum partAtStops holds.
std::uint64_t PartChecksum(const std::uint8_t* cells, std::size_t size);

class SimulatedCard {
 public:
  // A GeForce2 MX at 0000:01:00.0 with this part (a name of the part table)
  // holding rom; upstream as FakeFunctionSpec has it.
  SimulatedCard(const std::string& part, const std::vector<std::uint8_t>& rom,
                const std::string& upstream = "");
  ~SimulatedCard();
  SimulatedCard(const SimulatedCard&) = delete;
  SimulatedCard& operator=(const SimulatedCard&) = delete;

  // Runs tx_prom with the arguments (argument 0 is added) in a child. With
  // asUser, the child gives up root for that user first.
  CardRunResult Run(const std::vector<std::string>& arguments, const SignalPlan& plan = {},
                    StandardOutput output = StandardOutput::File, uid_t asUser = 0);
  // The same with several happenings, each once, in order.
  CardRunResult Run(const std::vector<std::string>& arguments,
                    const std::vector<SignalPlan>& plans);

  // NAME=VALUE settings of the run's environment besides the test's own.
  std::vector<std::string> environment;
  // Argument 0 of the run.
  std::string programName = "tx_prom";
  // What the run reads from its standard input, and the folder it runs in
  // (empty: the test's own).
  std::string input;
  std::string workingDirectory;
  // A folder that the run sees as a read-only file system (a mount of its
  // own, in a mount namespace of its own); the run ends with status 127
  // when this machine allows none.
  std::string readOnlyFolder;
  // Faults of the simulated PC for the run.
  std::function<void(sim::Faults&)> faults;

  std::string Path(const std::string& name) const;
  FakeSysfs tree;
  static constexpr const char* Name = "0000:01:00.0";

 private:
  CardRunResult RunWith(const std::vector<std::string>& arguments,
                        const std::vector<SignalPlan>& happenings, StandardOutput output,
                        uid_t asUser);
  std::string part;
  std::vector<std::uint8_t> rom;
};
