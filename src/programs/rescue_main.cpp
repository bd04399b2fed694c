// rescue-helper: the rescue stick's helper (rescue_helper.cpp).
#include "programs/program_entries.h"

int main(int argc, char** argv) { return RescueHelper(argc, argv); }
