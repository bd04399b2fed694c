// tx_prom on a real PC under Linux, as root.
#include "cli/driver.h"
#include "platform/linux/linux_host.h"
#include "programs/program_entries.h"
#include "programs/standard_streams.h"

int TxPromOnLinux(int argc, char** argv) {
  OpenMissingStandardStreams();
  InstallInterruptHandlers();
  return RunOperations(argc, argv);
}
