// tx_prom-info: looks at video BIOS image files and at this PC's display adapters.
#include "programs/program_entries.h"

int main(int argc, char** argv) { return TxPromInfo(argc, argv); }
