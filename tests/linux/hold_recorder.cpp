/*
 * Implements the hold and priority calls by appending a letter each, touching no system state.
 */
#include "hold_recorder.h"

#include "platform/linux/process_hold.h"

std::string HoldCalls;

void HoldForCardChange() { HoldCalls += 'H'; }
void ReleaseAfterCardChange() { HoldCalls += 'R'; }
void RaisePriorityForPageLoad() { HoldCalls += 'P'; }
void LowerPriorityAfterPageLoad() { HoldCalls += 'L'; }
