/*
 * Builds a temporary directory tree laid out like Linux's sysfs and /run, and points the host code
 * at it while a FakeSysfs object lives. A test calls Add to turn a spec into a function's folder
 * and files; the calls that bind drivers, change attributes or touch registers then find that
 * folder by name, so Add comes first. What the host code sees is mostly kept on disk, while the
 * object remembers the root, the added specs, the console map and a count of removals. Destruction
 * puts the real paths back and deletes the tree.
 */
#include "fake_sysfs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/linux/linux_host.h"

namespace {

// Stores the low byte first, as configuration space is little-endian: 0x10DE becomes DE 10. The
// index is unchecked, so offset + 1 must lie inside the vector.
void Put16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  Put16(bytes, offset, static_cast<std::uint16_t>(value));
  Put16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// Replaces whatever the file held. A failed open leaves the stream in a failed state, so the one
// test after the write reports that as well.
void WriteWholeFile(const std::filesystem::path& path, const void* data, std::size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!file) throw std::runtime_error("cannot write " + path.native());
}

// The register file's descriptor, for reads and writes at an offset.
struct RegisterFile {
  int fd;
  // A constructor that throws never runs its destructor, so close is not called on -1.
  explicit RegisterFile(const std::filesystem::path& path) : fd(::open(path.c_str(), O_RDWR)) {
    if (fd < 0) throw std::runtime_error("cannot open " + path.native());
  }
  ~RegisterFile() { ::close(fd); }
};

}  // namespace

std::vector<std::uint8_t> BuildConfigSpace(const FakeFunctionSpec& fields) {
  std::vector<std::uint8_t> config(256, 0);
  Put16(config, 0x00, fields.vendorId);
  Put16(config, 0x02, fields.deviceId);
  Put16(config, 0x04, fields.command);
  Put32(config, 0x08, 0x03000000);  // display controller
  Put32(config, 0x10, fields.bar0);
  Put16(config, 0x2C, fields.subsystemVendorId);
  Put16(config, 0x2E, fields.subsystemId);
  if (fields.agp) {
    Put16(config, 0x06, 0x0010);  // status: capability list
    // This pointer and the status bit lie within the first 64 bytes but the entry at 60h does not,
    // so a config file cut to 64 bytes still shows that a list exists without showing what is in
    // it.
    config[0x34] = 0x60;
    config[0x60] = 0x02;  // AGP
    config[0x61] = 0x00;  // end of list
  }
  return config;
}

// The roots and the console map are set through free functions and so shared by the whole process:
// keep one tree alive at a time, since a second would take over the first one's settings and the
// first destroyed would reset them for both.
FakeSysfs::FakeSysfs() {
  std::string pattern = (std::filesystem::temp_directory_path() / "txprom-sysfs-XXXXXX").native();
  // mkdtemp writes the chosen name over the X's, so pattern holds the real path only after this
  // call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root = pattern;
  std::filesystem::create_directories(root / "bus/pci/devices");
  // The run-time folder the kernel's /run stands for, which root owns.
  std::filesystem::create_directories(root / "run");
  SetSysfsRoot(root.native());
  SetRunDirectory((root / "run").native());
  UseConsoleMap(&consoleMap);
}

FakeSysfs::~FakeSysfs() {
  ResetLinuxHost();
  // The host was given the address of a member, which must be withdrawn before that member is
  // destroyed.
  UseConsoleMap(nullptr);
  SetSysfsRoot("/sys");
  SetRunDirectory("/run");
  std::error_code ignored;
  // The error_code overload keeps a failed deletion from throwing out of the destructor, which
  // would end the test program.
  std::filesystem::remove_all(root, ignored);
}

std::filesystem::path FakeSysfs::FunctionPath(const std::string& name) const {
  return root / "bus/pci/devices" / name;
}

namespace {

// A line is three 18-character fields, two spaces and a newline, 57 characters in all, so it fits
// the buffer with its terminator.
std::string ResourceLine(std::uint64_t start, std::uint64_t end, std::uint64_t flags) {
  char text[80];
  std::snprintf(text, sizeof text, "0x%016" PRIx64 " 0x%016" PRIx64 " 0x%016" PRIx64 "\n", start,
                end, flags);
  return text;
}

}  // namespace

std::filesystem::path FakeSysfs::Add(const FakeFunctionSpec& fields) {
  // Kept so that RescanFunction can build the function again after its folder has gone.
  added[fields.name] = fields;
  const std::filesystem::path directory = FunctionPath(fields.name);
  if (fields.upstream.empty()) {
    std::filesystem::create_directories(directory);
  } else {
    // As the kernel lays it out: the device tree, and a link to it.
    std::filesystem::path device = root / "devices/pci0000:00";
    // The root bus itself adds no level; another upstream name does, giving
    // devices/pci0000:00/<upstream>/<name>.
    if (fields.upstream != "pci0000:00") device /= fields.upstream;
    device /= fields.name;
    std::filesystem::create_directories(device);
    // The target is relative to the folder holding the link, so it begins with ../../../devices.
    // An existing link of this name makes the call throw, so such a function must be removed
    // before it is added again.
    std::filesystem::create_symlink(std::filesystem::relative(device, directory.parent_path()),
                                    directory);
  }
  if (!fields.driverOverride.empty()) {
    WriteWholeFile(directory / "driver_override", fields.driverOverride.data(),
                   fields.driverOverride.size());
  }

  const std::vector<std::uint8_t> config = BuildConfigSpace(fields);
  WriteWholeFile(directory / "config", config.data(), config.size());

  // Six BARs, the expansion ROM and the bridge windows, as the kernel lists
  // them; only BAR0 is filled in.
  std::string resource;
  for (int line = 0; line < 13; ++line) {
    std::uint64_t start = 0, end = 0, flags = 0;
    if (line == 0 && fields.bar0 != 0) {
      // The low four bits of a memory BAR are flags, not address. The end is inclusive: a BAR of
      // 0xE0000008 with size 0x01000000 gives 0xE0000000 to 0xE0FFFFFF.
      start = fields.bar0 & ~0xFu;
      end = start + fields.bar0Size - 1;
      flags = 0x40200;  // memory, sized by the kernel
    }
    resource += ResourceLine(start, end, flags);
  }
  WriteWholeFile(directory / "resource", resource.data(), resource.size());

  // A zero BAR0 means no register window: its resource line stays all zeros and no resource0 is
  // made.
  if (fields.bar0 != 0) {
    const std::filesystem::path registers = directory / "resource0";
    switch (fields.registers) {
      case FakeFunctionSpec::Registers::File:
        WriteWholeFile(registers, "", 0);
        // Growing the empty file makes every register read as zero until something is written.
        std::filesystem::resize_file(registers, fields.registerFileSize);
        break;
      case FakeFunctionSpec::Registers::Directory:
        // A directory exists under the right name but cannot be opened for writing, even by root,
        // so opening the registers fails differently from a missing file.
        std::filesystem::create_directory(registers);
        break;
      case FakeFunctionSpec::Registers::Missing:
        break;
    }
  }
  return directory;
}

std::vector<std::uint8_t> FakeSysfs::Config(const std::string& name) const {
  std::ifstream file(FunctionPath(name) / "config", std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Joins bytes 4 and 5, low byte first: 07 00 gives 0x0007. A missing or shorter config file makes
// at() throw.
std::uint16_t FakeSysfs::CommandWord(const std::string& name) const {
  const std::vector<std::uint8_t> config = Config(name);
  return static_cast<std::uint16_t>(config.at(4) | (config.at(5) << 8));
}

void FakeSysfs::WriteConfig(const std::string& name, std::uint16_t offset,
                            const std::vector<std::uint8_t>& bytes) const {
  // Opening for input as well as output keeps the bytes outside the written range; output alone
  // would truncate the file.
  std::fstream file(FunctionPath(name) / "config", std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(offset);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("config write failed");
}

void FakeSysfs::BindDriver(const std::string& name, const std::string& driver, DriverKind kind,
                           const std::string& module) const {
  const std::filesystem::path folder = root / "bus/pci/drivers" / driver;
  const std::string moduleName = module.empty() ? driver : module;
  std::filesystem::create_directories(folder);
  std::error_code ignored;
  if (kind != DriverKind::FramebufferBuiltIn) {
    std::filesystem::create_directories(root / "module" / moduleName);
    // The four steps up lead from bus/pci/drivers/<driver> to the root. The error is ignored
    // because the link is already there when a second function binds to the same driver.
    std::filesystem::create_symlink("../../../../module/" + moduleName, folder / "module", ignored);
  }
  if (kind == DriverKind::FramebufferModule || kind == DriverKind::Drm) {
    WriteWholeFile(root / "module" / moduleName / "initstate", "live\n", 5);
  }
  if (kind == DriverKind::Drm)
    std::filesystem::create_directories(FunctionPath(name) / "drm/card0");
  // Made beside the function and renamed over its place, so that a run
  // reading the link meanwhile sees it whole or not at all.
  const std::filesystem::path link = FunctionPath(name) / "driver";
  const std::filesystem::path making = FunctionPath(name) / ".driver";
  // relative() resolves symbolic links first, so the path is right even when the function's folder
  // is itself a link into the deeper devices tree.
  std::filesystem::create_symlink(std::filesystem::relative(folder, FunctionPath(name)), making);
  std::filesystem::rename(making, link);
}

// Takes away the link alone; the driver's folder, its module and any drm/card0 stay.
void FakeSysfs::UnbindDriver(const std::string& name) const {
  std::filesystem::remove(FunctionPath(name) / "driver");
}

void FakeSysfs::AddFramebuffer(const std::string& name, bool fbconBound, int number) {
  std::filesystem::create_directories(FunctionPath(name) / "graphics" /
                                      ("fb" + std::to_string(number)));
  // Maps all 63 entries to the first framebuffer added; later ones leave the map as it is. The
  // host holds this vector's address since construction.
  if (consoleMap.empty()) consoleMap.assign(63, number);
  const std::filesystem::path vga = root / "class/vtconsole/vtcon0";
  const std::filesystem::path fbcon = root / "class/vtconsole/vtcon1";
  std::filesystem::create_directories(vga);
  std::filesystem::create_directories(fbcon);
  WriteWholeFile(vga / "name", "(S) dummy device\n", 17);
  WriteWholeFile(vga / "bind", "0\n", 2);
  WriteWholeFile(fbcon / "name", "(M) frame buffer device\n", 24);
  WriteWholeFile(fbcon / "bind", fbconBound ? "1\n" : "0\n", 2);
}

// Gives the attribute as a kernel read would show it: the first line with a newline, or "(null)"
// when that line is empty. A missing file gives an empty string, which callers can tell from an
// unset override.
std::string FakeSysfs::DriverOverride(const std::string& name) const {
  std::ifstream file(FunctionPath(name) / "driver_override", std::ios::binary);
  if (!file) return {};
  std::string first;
  std::getline(file, first);
  return (first.empty() ? "(null)" : first) + "\n";
}

void FakeSysfs::SetDriverOverride(const std::string& name, const std::string& text) const {
  WriteWholeFile(FunctionPath(name) / "driver_override", text.data(), text.size());
}

// Rewrites the raw text a program stored into the form the kernel would show, so "nouveau" becomes
// "nouveau\n" and a lone newline becomes "(null)\n". A missing file is not created.
void FakeSysfs::SettleDriverOverride(const std::string& name) const {
  const std::string shown = DriverOverride(name);
  if (!shown.empty()) SetDriverOverride(name, shown);
}

void FakeSysfs::RemoveFunction(const std::string& name) {
  const std::filesystem::path link = FunctionPath(name);
  // The counter keeps names apart when one function is removed repeatedly, as in 0000:01:00.0.1
  // and then 0000:01:00.0.2. Moving the folder instead of deleting it leaves descriptors already
  // open on its files usable.
  const std::filesystem::path gone = root / "removed" / (name + "." + std::to_string(++removals));
  std::filesystem::create_directories(gone.parent_path());
  if (std::filesystem::is_symlink(link)) {
    // The target must be resolved before the link that leads to it is removed.
    const std::filesystem::path device = std::filesystem::canonical(link);
    std::filesystem::remove(link);
    std::filesystem::rename(device, gone);
  } else {
    std::filesystem::rename(link, gone);
  }
}

// Brings a removed function back at a new address with fresh files and no driver bound. Add
// records the changed spec, so each further rescan moves BAR0 another 0x02000000 up. A name never
// added makes at() throw.
void FakeSysfs::RescanFunction(const std::string& name) {
  FakeFunctionSpec fields = added.at(name);
  fields.bar0 += 0x02000000;
  fields.driverOverride = "(null)\n";
  Add(fields);
}

// Changes the resource file alone; config and resource0 keep what Add gave them, so a test can
// make the kernel's view disagree with the BAR.
void FakeSysfs::SetBar0Resource(const std::string& name, std::uint64_t start, std::uint64_t end,
                                std::uint64_t flags) const {
  std::string resource = ResourceLine(start, end, flags);
  for (int line = 1; line < 13; ++line) resource += ResourceLine(0, 0, 0);
  WriteWholeFile(FunctionPath(name) / "resource", resource.data(), resource.size());
}

void FakeSysfs::ScheduleShutdown() const {
  std::filesystem::create_directories(root / "run/systemd/shutdown");
  WriteWholeFile(root / "run/systemd/shutdown/scheduled", "USEC=1\nMODE=reboot\n", 20);
}

// Creates or empties the lock file and returns its path without locking it. Permissions are set
// explicitly because the umask would otherwise decide who may enter the folder.
std::filesystem::path FakeSysfs::LocationLock(const std::string& name) const {
  const std::filesystem::path folder = root / "run/tx_prom";
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  WriteWholeFile(folder / name, "", 0);
  return folder / name;
}

void FakeSysfs::SetBootVga(const std::string& name, bool bootVga) const {
  WriteWholeFile(FunctionPath(name) / "boot_vga", bootVga ? "1\n" : "0\n", 2);
}

void FakeSysfs::SetLockdown(const std::string& text) const {
  std::filesystem::create_directories(root / "kernel/security");
  WriteWholeFile(root / "kernel/security/lockdown", text.data(), text.size());
}

std::vector<std::uint8_t> FakeSysfs::ReadRegisters(const std::string& name, std::uint64_t offset,
                                                   std::size_t length) const {
  RegisterFile file(FunctionPath(name) / "resource0");
  std::vector<std::uint8_t> bytes(length, 0);
  const ssize_t got = ::pread(file.fd, bytes.data(), length, static_cast<off_t>(offset));
  // Reading past the end of the file returns fewer bytes, so an offset outside the window throws
  // instead of yielding zeros.
  if (got != static_cast<ssize_t>(length)) throw std::runtime_error("short register read");
  return bytes;
}

void FakeSysfs::WriteRegisters(const std::string& name, std::uint64_t offset,
                               const std::vector<std::uint8_t>& bytes) const {
  RegisterFile file(FunctionPath(name) / "resource0");
  const ssize_t put = ::pwrite(file.fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  if (put != static_cast<ssize_t>(bytes.size())) throw std::runtime_error("short register write");
}

std::uint32_t FakeSysfs::ReadRegister32(const std::string& name, std::uint64_t offset) const {
  const std::vector<std::uint8_t> b = ReadRegisters(name, offset, 4);
  // The top byte is widened to unsigned before its shift, because a value of 0x80 or more would
  // reach the sign bit of int. Bytes 78 56 34 12 give 0x12345678.
  return static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16)) |
         (static_cast<std::uint32_t>(b[3]) << 24);
}

void FakeSysfs::WriteRegister32(const std::string& name, std::uint64_t offset,
                                std::uint32_t value) const {
  WriteRegisters(name, offset,
                 {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                  static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}
