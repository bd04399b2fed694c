// A PCI tree in the layout the kernel gives under /sys/bus/pci/devices,
// built in a temporary directory: per function a `config` file, a
// `resource` file and, for a function with a memory BAR0, a `resource0` that
// is an ordinary file standing for the register space.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct FakeFunctionSpec {
  std::string name;  // DDDD:BB:DD.F
  std::uint16_t vendorId = 0x10DE;
  std::uint16_t deviceId = 0x0110;
  std::uint16_t command = 0x0000;
  std::uint32_t bar0 = 0;  // 0: no BAR0 (its resource line reads all zero)
  std::uint32_t bar0Size = 0x1000000;
  std::uint16_t subsystemVendorId = 0x10DE;
  std::uint16_t subsystemId = 0x0000;
  bool agp = true;  // an AGP capability in the list

  enum class Registers { File, Directory, Missing };
  Registers registers = Registers::File;
  std::uint64_t registerFileSize = 0x1000000;

  // The folder the function hangs under in the kernel's device tree: empty,
  // a folder of its own under bus/pci/devices; else "pci0000:00" (bus 0)
  // or a bridge's name, and bus/pci/devices holds a link to it.
  std::string upstream = {};
  // What its driver_override reads; empty: a kernel without the file.
  std::string driverOverride = "(null)\n";
};

// How a bound driver drives the card, which decides the kernel word that
// keeps it off at the next start. A driver built into the kernel has a
// `module` link too when the kernel has a folder for it under /sys/module
// (one with parameters); only a loadable module's folder has an initstate.
enum class DriverKind {
  FramebufferModule,
  FramebufferBuiltIn,
  FramebufferBuiltInWithParameters,
  Drm
};

class FakeSysfs {
 public:
  FakeSysfs();   // an empty tree, made the host's sysfs root
  ~FakeSysfs();  // the host's root back to /sys, the tree removed
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;

  // Adds the function's directory and files; returns its directory.
  std::filesystem::path Add(const FakeFunctionSpec& fields);

  std::filesystem::path Root() const { return root; }
  std::filesystem::path FunctionPath(const std::string& name) const;

  // The 256 bytes of a function's configuration space as the file holds them.
  std::vector<std::uint8_t> Config(const std::string& name) const;
  std::uint16_t CommandWord(const std::string& name) const;
  void WriteConfig(const std::string& name, std::uint16_t offset,
                   const std::vector<std::uint8_t>& bytes) const;

  // A kernel driver bound to the function (its `driver` link), and the
  // function's `boot_vga` file.
  // module: the name of the driver's module when it is not the driver's.
  void BindDriver(const std::string& name, const std::string& driver,
                  DriverKind kind = DriverKind::FramebufferModule,
                  const std::string& module = "") const;
  void UnbindDriver(const std::string& name) const;
  void SetBootVga(const std::string& name, bool bootVga) const;
  // A framebuffer of the function (graphics/fbN) and the framebuffer
  // console, bound to draw the virtual consoles or not. As the kernel has
  // it, every console is drawn on the first framebuffer that came.
  void AddFramebuffer(const std::string& name, bool fbconBound, int number = 0);
  // The map of consoles to framebuffers as fbcon keeps it, console 1 first
  // (-1: none); empty when it cannot be read.
  std::vector<int> consoleMap;

  // The function's driver_override as the kernel shows what was written
  // there: its first line and a line end, "(null)" for an empty one (a lone
  // newline clears it); empty without the file.
  std::string DriverOverride(const std::string& name) const;
  void SetDriverOverride(const std::string& name, const std::string& text) const;
  // The file rewritten as the kernel would show it, as after a run.
  void SettleDriverOverride(const std::string& name) const;

  // What the kernel's `remove` does: the function's folder is gone (where a
  // run holds its files open or mapped, they stay so). A rescan then finds
  // it again as a new function of the same fields, BAR0 at another address
  // and driver_override unset, as a 6.1 kernel did.
  void RemoveFunction(const std::string& name);
  void RescanFunction(const std::string& name);

  // BAR0's line of the function's `resource` file.
  void SetBar0Resource(const std::string& name, std::uint64_t start, std::uint64_t end,
                       std::uint64_t flags) const;

  // A shutdown scheduled through systemd, in the tree's own run directory.
  void ScheduleShutdown() const;

  // The file of the run directory whose lock keeps other runs off the
  // function, made with its folder as tx_prom makes them (root's, 0700).
  std::filesystem::path LocationLock(const std::string& name) const;

  // The kernel's lockdown file, as securityfs shows it under the root.
  void SetLockdown(const std::string& text) const;

  // Bytes of a function's register file.
  std::vector<std::uint8_t> ReadRegisters(const std::string& name, std::uint64_t offset,
                                          std::size_t length) const;
  void WriteRegisters(const std::string& name, std::uint64_t offset,
                      const std::vector<std::uint8_t>& bytes) const;
  std::uint32_t ReadRegister32(const std::string& name, std::uint64_t offset) const;
  void WriteRegister32(const std::string& name, std::uint64_t offset, std::uint32_t value) const;

 private:
  std::filesystem::path root;
  std::map<std::string, FakeFunctionSpec> added;
  int removals = 0;
};

// The configuration space a function of that fields starts with.
std::vector<std::uint8_t> BuildConfigSpace(const FakeFunctionSpec& fields);
