#include "platform/linux/system_restart.h"

#include <spawn.h>
#include <sys/reboot.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/console_output.h"

namespace {

// By absolute path and with an environment of its own, so that nothing the
// user's environment holds can change which program restarts the PC.
struct RestartCommand {
  const char* path;
  const char* arguments[4];
};

constexpr RestartCommand RestartCommands[] = {
    {"/usr/bin/systemctl", {"systemctl", "reboot", nullptr, nullptr}},
    {"/bin/systemctl", {"systemctl", "reboot", nullptr, nullptr}},
    {"/sbin/shutdown", {"shutdown", "-r", "now", nullptr}},
    {"/usr/sbin/shutdown", {"shutdown", "-r", "now", nullptr}},
};

char PathVariable[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
char* const CommandEnvironment[] = {PathVariable, nullptr};

bool Succeeds(const RestartCommand& command) {
  if (::access(command.path, X_OK) != 0) return false;
  pid_t child = 0;
  if (::posix_spawn(&child, command.path, nullptr, nullptr,
                    const_cast<char* const*>(command.arguments), CommandEnvironment) != 0) {
    return false;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void RestartSystem() {
  // An orderly restart: the init system stops every service and unmounts
  // the file systems.
  for (const RestartCommand& command : RestartCommands) {
    if (Succeeds(command)) return;
  }
  ::sync();
  if (::reboot(RB_AUTOBOOT) != 0) {
    ConsolePrintf("Cannot restart the PC: %s\n", std::strerror(errno));
  }
}
