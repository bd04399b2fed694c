// The programs' bodies, each called by its own main (linux_main.cpp,
// info_main.cpp, rescue_main.cpp) and, on the rescue stick, by one static
// program that all three names link to (rescue_programs_main.cpp).
#pragma once

int TxPromOnLinux(int argc, char** argv);  // tx_prom on a real PC
int TxPromInfo(int argc, char** argv);     // tx_prom-info
int RescueHelper(int argc, char** argv);   // rescue-helper
