#include "platform/linux/advice_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

#include "host/host.h"
#include "platform/linux/linux_host.h"
#include "romimage/image_check.h"
#include "text/shell_quote.h"

namespace {

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Whether typing `name` alone at a prompt starts the program at `path`:
// the first executable of that name along PATH is that file.
bool FoundOnPathAs(const std::string& name, const std::string& path) {
  const char* variable = std::getenv("PATH");
  if (variable == nullptr) return false;
  std::string_view rest(variable);
  for (;;) {
    const std::size_t colon = rest.find(':');
    std::string directory(rest.substr(0, colon));
    if (directory.empty()) directory = ".";
    const std::string candidate = directory + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return SameFile(candidate, path);
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

std::string DriverFile(const std::string& driver, const char* file) {
  return SysfsRoot() + "/bus/pci/drivers/" + driver + "/" + file;
}

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Whether the process that started this one is su: its advice is typed into
// the user's own shell, which is not root.
bool StartedBySu() {
  std::ifstream comm("/proc/" + std::to_string(::getppid()) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name == "su";
}

}  // namespace

std::string AdvicePrefix() {
  if (Set("SUDO_USER")) return "sudo ";
  if (Set("DOAS_USER") || Set("PKEXEC_UID") || StartedBySu()) return "as root: ";
  return "";
}

// Root's own shell writes the file; under sudo the redirection would run as
// the user, so tee writes it.
std::string WriteCommand(const std::string& text, const std::string& path) {
  const std::string echo = text.empty() ? "echo" : "echo " + text;
  const std::string prefix = AdvicePrefix();
  if (prefix == "sudo ") return echo + " | sudo tee " + ShellQuoted(path);
  return prefix + echo + " > " + ShellQuoted(path);
}

std::string CommandForAdvice(const char* argumentZero) {
  std::string started = argumentZero != nullptr && *argumentZero != '\0' ? argumentZero : "tx_prom";
  const std::size_t slash = started.rfind('/');
  if (slash != std::string::npos) {
    const std::string name = started.substr(slash + 1);
    if (!name.empty() && FoundOnPathAs(name, started)) started = name;
  }
  return AdvicePrefix() + ShellQuoted(started);
}

std::string UnbindCommand(const std::string& address, const std::string& driver) {
  return WriteCommand(address, DriverFile(driver, "unbind"));
}

std::string BindCommand(const std::string& address, const std::string& driver) {
  return WriteCommand(address, DriverFile(driver, "bind"));
}
