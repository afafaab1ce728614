#pragma once
// Three-way forwarding: a call of the home pattern is joined to the forward
// number for a limited time, with warning tones in the last minute.

#include "telvig/monitor/run.h"

namespace tv::monitor::engine {

// MeasureCall's second callback point: true when three-way forwarding took
// the call.
bool ThreeWayTrigger(Run& run, const CallMeasurement& call);

// When the next three-way step falls due (continuing clock); far in the
// future without a call.
double ThreeWayDue(const Run& run);

// Every loop turn: the warning or the hang-up that is due.
void ThreeWayTimers(Run& run);

// Ends a joined call at once ("ATH;").
void HangUpThreeWay(Run& run);

}  // namespace tv::monitor::engine
