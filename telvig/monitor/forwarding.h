#pragma once
// Call forwarding at the exchange: scheduled forwarding through the
// forward window, and private forwarding of a private caller's call.

#include "telvig/monitor/run.h"

namespace tv::monitor::engine {

// Cancels any forwarding at the exchange, then (on) sets it to today's
// forward number, reporting the steps on the panel.
void SwitchForwarding(Run& run, Panel panel, bool on);

// True when private forwarding is the forwarding in use (see the .cpp).
bool PrivateForwardingConfigured(const Run& run);

// Scheduler pass: scheduled forwarding on or off with its window.
void ScheduledForwarding(Run& run);
// Scheduler pass: the private window opens and closes.
void PrivateWindow(Run& run);
// Scheduler pass: a forwarded private call ends (give-up or reminder ring).
void PrivateEndRules(Run& run);
// End of a call: the private pattern starts forwarding.
void PrivateTrigger(Run& run, const CallMeasurement& call);

}  // namespace tv::monitor::engine
