// The rescue stick's tx_prom, tx_prom-info and rescue-helper as one static
// program, each name a link to it: one copy of the C library and the C++
// runtime in place of three, which the stick's RAM feels.
#include <cstring>
#include <iostream>

#include "programs/program_entries.h"

namespace {

struct Entry {
  const char* name;
  int (*run)(int, char**);
};

constexpr Entry Entries[] = {
    {"tx_prom", TxPromOnLinux},
    {"tx_prom-info", TxPromInfo},
    {"rescue-helper", RescueHelper},
};

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 0 ? argv[0] : "";
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  for (const Entry& entry : Entries) {
    if (std::strcmp(name, entry.name) == 0) return entry.run(argc, argv);
  }
  std::cerr << "rescue-programs: run as tx_prom, tx_prom-info or rescue-helper (a link of that "
               "name), not as "
            << name << "\n";
  return 2;
}
