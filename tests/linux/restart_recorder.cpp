/*
 * Turns each restart request into an increment; tests reset the counter themselves.
 */
#include "restart_recorder.h"

#include "platform/linux/system_restart.h"

int RestartRequests = 0;

void RestartSystem() { ++RestartRequests; }
