// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "adapter/detection.h"
#include "adapter/chip_table.h"
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
std::array<std::uint16_t, ChipTableRows> foundCount{};
std::array<FoundDevice, FoundDeviceCapacity> FoundDeviceList{};
bool DetectAdapter(bool, AdapterInfo&) { NotBuiltYet("DetectAdapter"); }
int ScanSupportedChips() { NotBuiltYet("ScanSupportedChips"); }
bool ChooseAdapter(int, FoundDevice&) { NotBuiltYet("ChooseAdapter"); }
bool OpenAdapter(PciLocation, std::int16_t, std::uint16_t&) { NotBuiltYet("OpenAdapter"); }
void PrintChipInfo(std::int16_t) { NotBuiltYet("PrintChipInfo"); }
void ResetDetectionState() {}
