#pragma once
// Two configuration actions that talk to the modem outside monitoring:
// training one ring pattern from a test call, and searching COM1-COM4 for
// the port whose modem answers "OK".

#include "platform/machine.h"

namespace tv {

struct TelvigState;

// Times a test call on the modem line for pattern 1 (LL), 2 (SS) or 3 (SL)
// and replaces that row of the ring timing table in memory. A key before
// the call rings, a call that stops too soon, or a missing COM port (its
// one-line message and a key) return with the table unchanged.
void TimeRingPattern(Machine& machine, TelvigState& state, int pattern);

// Tries COM1 to COM4 with "AT" and sets COMPORT to the first port whose
// modem answers "OK" within 5 s, or to 5 when none did. A missing port shows
// its one-line message, waits for a key and the search goes on with the
// next port. Resets the mouse driver at the end (its pointer is hidden).
void FindModem(Machine& machine, TelvigState& state);

}  // namespace tv
