// tx_prom on a real PC under Linux, as root.
#include "frontend/driver.h"
#include "platform/linux/linux_host.h"

int main(int argc, char** argv) {
  InstallInterruptHandlers();
  return RunOperations(argc, argv);
}
