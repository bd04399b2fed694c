// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "platform/host.h"
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
bool PciFindDevice(std::uint16_t, std::uint16_t, std::uint16_t, PciLocation&) { NotBuiltYet("PciFindDevice"); }
bool PciReadConfigWord(PciLocation, std::uint16_t, std::uint16_t&) { NotBuiltYet("PciReadConfigWord"); }
bool PciWriteConfigWord(PciLocation, std::uint16_t, std::uint16_t) { NotBuiltYet("PciWriteConfigWord"); }
std::uintptr_t MapPhysicalRegion(std::uint32_t, std::uint32_t) { NotBuiltYet("MapPhysicalRegion"); }
std::uint8_t MmioRead8(std::uintptr_t) { NotBuiltYet("MmioRead8"); }
void MmioWrite8(std::uintptr_t, std::uint8_t) { NotBuiltYet("MmioWrite8"); }
std::uint32_t MmioRead32(std::uintptr_t) { NotBuiltYet("MmioRead32"); }
void MmioWrite32(std::uintptr_t, std::uint32_t) { NotBuiltYet("MmioWrite32"); }
std::uint8_t ReadPort(std::uint16_t) { NotBuiltYet("ReadPort"); }
std::uint8_t ReadKeyboardFlags() { NotBuiltYet("ReadKeyboardFlags"); }
void WriteKeyboardFlags(std::uint8_t) { NotBuiltYet("WriteKeyboardFlags"); }
bool KeyAvailable() { NotBuiltYet("KeyAvailable"); }
std::uint8_t ReadKey() { NotBuiltYet("ReadKey"); }
void ReadLine(char*, std::size_t) { NotBuiltYet("ReadLine"); }
void SpeakerOn(std::uint32_t) { NotBuiltYet("SpeakerOn"); }
void SpeakerOff() { NotBuiltYet("SpeakerOff"); }
void DelayMs(std::uint32_t) { NotBuiltYet("DelayMs"); }
void RebootMachine() { NotBuiltYet("RebootMachine"); }
