#pragma once
// Notify: after a call the answering machine took, TELVIG dials the notify
// number (a pager, or a telephone that hears the message tones) until the
// call goes through.

#include "telvig/monitor/run.h"

namespace tv::monitor::engine {

// End of a call: a call the answering machine took makes a notification
// pending and forces a pass.
void NotifyTrigger(Run& run, const CallMeasurement& call);

// Its burst count is the answering machine's ring count (0 matches none).
bool AnsweringMachineCall(const Run& run, int ring_count);

// Scheduler pass: one notification attempt while one is pending, otherwise
// arming with the notify window.
void NotifyPass(Run& run);

}  // namespace tv::monitor::engine
