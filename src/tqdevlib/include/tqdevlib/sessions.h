// Instrument sessions: opening, closing, return to local control and the
// reference oscillator switch, for every device type.
#pragma once

#include "tqdevlib/devrec.h"

// Opens the instrument of one record: writes Ses, Rsc and (with Tst, or always for
// the USB power sensor) Msg. Returns 0, the VISA or driver status of the step that
// ended the opening, or -1 from the KT1 opening. A failed open leaves Ses 0.
int tqDev_Init(DevRec& dev);

// The KT1 tester's opening: finds the "RF_NSig" function group by its secondary
// address and opens it into Ses (Rsc names it). Called by tqDev_Init.
int tqKt1Init(DevRec& dev);

// Closes the record's handle. Ses keeps its value; a handle this library has
// already closed (and not opened again since) is never closed a second time.
// Returns the status of the last close step, 0 when nothing had to be closed.
int tqDev_Close(DevRec& dev);

// Returns the instrument to local control according to the kind of Rsc.
int tqDev_Local(DevRec dev);

// Switches the reference oscillator: ext nonzero selects external.
int tqDev_ExtOsc(int handle, int type, int ext);

namespace tqdev::detail {
// For tests: forget which handles were closed.
void forgetClosedHandles();
}  // namespace tqdev::detail
