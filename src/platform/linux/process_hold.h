// What the run takes from the system while the part changes, so that
// nothing pauses it there: its memory locked in (no page fault mid-page), a
// real-time priority around each page's byte loads, and an inhibitor that
// holds off sleep, shutdown and the power, suspend and hibernate keys and
// the lid switch. These live in a file of their own that only tx_prom links:
// a test program supplies a recorder instead.
#pragma once

// From card change begins to card change ends. A failure to get any of it
// changes nothing else.
void HoldForCardChange();
void ReleaseAfterCardChange();

// Around one page's command and its 128 loads. The waits are spins, so a
// real-time priority over the whole change would starve a single-processor
// PC; around the loads alone it keeps a preemption from ending a page early.
void RaisePriorityForPageLoad();
void LowerPriorityAfterPageLoad();
