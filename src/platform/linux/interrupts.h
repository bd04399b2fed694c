// The signal handlers: what a signal does to a run, and the restorers they
// call (adapter_claim.h, console_device.h, key_input.h, region_map.h).
#pragma once

void ResetInterrupts();
