// PLACEHOLDER: the bench program's main; replaced by the bench's real options.
#include "frontend/driver.h"
#include "platform/sim/machine.h"

int main(int argc, char** argv) {
  sim::Machine machine;
  std::string error;
  sim::AddAdapter(machine, sim::AdapterSpec{}, error);
  sim::UseMachine(&machine);
  return RunOperations(argc, argv);
}
