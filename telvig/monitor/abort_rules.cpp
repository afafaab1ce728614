/*
 * Compares finished calls and the time of day with the configured rules and picks the exit code
 * that tells the calling program which rule applied. The rules on calls and the scheduler pass
 * work on a running monitor, while AbortTimePassed asks the same time question from the program
 * state alone.
 */
#include "telvig/monitor/abort_rules.h"

#include "line/schedules.h"
#include "telvig/monitor/forwarding.h"
#include "telvig/monitor/monitor.h"

namespace tv::monitor {
namespace engine {

void RingSwitch(Run& run, const CallMeasurement& call) {
  for (const RingSwitchEntry& entry : run.state.ring_switch_entries) {
    // The entry counts rings and the call counts bursts, so the entry is converted before the two
    // are compared.
    if (BurstsOfRings(entry.rings, entry.pattern) == call.ring_count &&
        entry.pattern == call.pattern) {
      // For pattern 2 and 3 rings the code is 23, or 13 when the entry came from the S switch.
      EndWithCode(run, entry.from_s_switch ? 10 + entry.rings : 10 * entry.pattern + entry.rings);
    }
  }
}

void AutoAbort(Run& run, const CallMeasurement& call) {
  if (!run.state.auto_abort.ForPattern(call.pattern)) return;
  // The call ends with the program: its event (and its caller ID) first.
  ReportEvent(run.machine, run.events, "call", CallFacts(call, false, ""));
  EndWithCode(run, 250 + call.pattern);
}

void ConfigurationAbort(Run& run) {
  if (run.config.abort == 0) return;
  if (!AbortTimeReached(run.config.abort_schedule, Weekday(run), run.live.minute_of_day)) return;
  // Forwarding has to be cancelled before the program ends, or it would stay on with nobody
  // monitoring.
  SwitchForwarding(run, Panel::kConfigurationAbort, false);
  EndWithCode(run, 255);
}

std::string AutoAbortText(const AutoAbortFlags& flags) {
  if (!flags.any) return "Auto - OFF";
  std::string text = "Auto -";
  if (flags.ll) text += " LL";
  if (flags.ss) text += " SS";
  if (flags.sl) text += " SL";
  return text;
}

}  // namespace engine

bool AbortTimePassed(Machine& m, TelvigState& state) {
  const int minutes = MinutesNow(m.clock);
  // Today's abort time, also when the menu was left open past midnight.
  state.weekday = m.clock.Today().weekday;
  const Configuration& c = state.config;
  return c.abort != 0 && AbortTimeReached(c.abort_schedule, state.weekday, minutes);
}

}  // namespace tv::monitor
