// What the Linux host offers beyond the host interface: the place of the PCI
// tree, the interrupt handling that main installs, and a fresh start for
// tests that run many cases in one process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The PCI functions are looked up under <root>/bus/pci/devices. The root is
// "/sys" unless a test points it at a tree of its own.
void SetSysfsRoot(const std::string& root);
const std::string& SysfsRoot();

// The folder of run-time state that empties at every start ("/run"; tests
// use a folder of their own): a shutdown systemd scheduled is its
// systemd/shutdown/scheduled, and tx_prom keeps its locks in tx_prom/.
void SetRunDirectory(const std::string& directory);
const std::string& RunDirectory();

// Every signal that would end the program (Ctrl-C, SIGTERM, a hang-up,
// SIGUSR1, a timer, ...) ends the run with status 128 + signal, after
// switching the PROM pins off, silencing the speaker and handing the LEDs
// and the terminal back; during the card change it waits for its end (see
// CardChangeBegins). A closed output pipe is not a signal but a failed
// write. Ctrl-Z hands the terminal back while the run is stopped. A signal
// that was ignored at start (nohup) stays ignored.
void InstallInterruptHandlers();

// The length of one second of the restart's countdown; tests shorten it.
void SetRestartCountdownSecond(int milliseconds);

// Whether the console's LEDs and speaker may be used at all. Tests switch
// them off so that a run never lights or sounds the console of the machine
// the tests run on; the flag byte is then kept in memory only.
void UseConsoleDevices(bool use);

// For tests only; no program sets it. The register spaces that
// MapPhysicalRegion maps are answered by these functions (offsets from the
// start of each mapping) instead of the memory behind resource0, and the
// monotonic clock and the sleeps of DelayMs are theirs: so the whole Linux
// host runs against a simulated card, in virtual time. nullptr: the real
// hardware and clock.
struct SimulatedHardware {
  std::uint8_t (*read8)(std::uint32_t offset);
  void (*write8)(std::uint32_t offset, std::uint8_t value);
  std::uint32_t (*read32)(std::uint32_t offset);
  void (*write32)(std::uint32_t offset, std::uint32_t value);
  std::int64_t (*nowNs)();
  void (*sleepMs)(std::uint32_t milliseconds);
};
void UseSimulatedHardware(const SimulatedHardware* hardware);

// For tests only; no program sets it. Answers that only a kernel gives, made
// on demand: each field is the errno with which that step fails (0: as the
// files answer). The open of the adapter's configuration file for writing
// when it is claimed, the lock of its location, and the open of its
// register file; the write of a configuration word; the mapping of a
// register space (its open succeeds); the read of the lockdown mode.
struct KernelRefusals {
  int configOpen = 0;
  int locationLock = 0;
  int registerOpen = 0;
  int configWrite = 0;
  int registerMapping = 0;
  int lockdownRead = 0;
};
void UseKernelRefusals(const KernelRefusals* refusals);

// For tests only; no program sets it. The map of virtual consoles to
// framebuffers (console 1 first; -1: none) in place of the kernel's, which
// only an ioctl on a framebuffer's device node gives; an empty map is one
// that cannot be read. nullptr: the kernel's.
void UseConsoleMap(const std::vector<int>* map);

// Unmaps every region, hands the terminal, LEDs and speaker back, drops
// pending input and forgets the flag byte: what a new process would find.
void ResetLinuxHost();
