// The register spaces mapped by MapPhysicalRegion, and the seam through
// which tests put their own hardware in place.
#pragma once

#include <cstdint>

struct SimulatedHardware;

// What tests put in place of the hardware and the clock, or nullptr.
const SimulatedHardware* SimulatedHardwareInUse();

void ResetRegionMappings();

// Async-signal-safe: whether an address lies in a register space mapped by
// MapPhysicalRegion (a fault there is the kernel taking the space away).
bool InMappedRegion(std::uintptr_t address);
