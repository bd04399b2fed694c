// tx_prom on a real PC under Linux, as root.
#include "programs/program_entries.h"

int main(int argc, char** argv) { return TxPromOnLinux(argc, argv); }
