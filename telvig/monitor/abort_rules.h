#pragma once
// The rules that end the program with an exit code: the ring switches and
// automatic aborts on a call's pattern, and the configured abort time.

#include "telvig/monitor/run.h"

namespace tv::monitor::engine {

// End of a call: a ring-switch entry that matches the call ends the program.
void RingSwitch(Run& run, const CallMeasurement& call);

// MeasureCall's second callback point: an automatic abort on the pattern.
void AutoAbort(Run& run, const CallMeasurement& call);

// Scheduler pass: today's abort time reached ends the program with 255,
// after cancelling forwarding.
void ConfigurationAbort(Run& run);

// The text of the abort panel's line 3 ("Auto - LL SS" ...).
std::string AutoAbortText(const AutoAbortFlags& flags);

}  // namespace tv::monitor::engine
