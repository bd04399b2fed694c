// tx_prom on a real PC under Linux, as root.
#include "cli/driver.h"
#include "platform/linux/linux_host.h"
#include "programs/standard_streams.h"

int main(int argc, char** argv) {
  OpenMissingStandardStreams();
  InstallInterruptHandlers();
  return RunOperations(argc, argv);
}
