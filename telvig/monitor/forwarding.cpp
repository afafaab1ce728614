// Private forwarding, step by step: in the forward window a caller who lets
// the line ring exactly once (one ring of its cadence: as many bursts as the
// pattern number) and hangs up makes TELVIG switch exchange forwarding on
// (kForwarding), so that the caller's second call reaches the forward
// number. That forwarded call gives a reminder ring on the home line
// (kReminderSeen); once the line has a dial tone again the forwarding is
// cancelled. No second call within 300 s: the caller gave up, and the
// forwarding is cancelled as well.

#include "telvig/monitor/forwarding.h"

#include "line/schedules.h"

namespace tv::monitor::engine {
namespace {

bool ForwardWindow(const Run& run) {
  return TodayWindow(run.config.forward_schedule, Weekday(run), run.live.minute_of_day);
}

void EndPrivateForwarding(Run& run) {
  SwitchForwarding(run, Panel::kPrivate, false);
  run.live.private_state = PrivateState::kWaiting;
  Line(run, Panel::kPrivate, 4, " O N ");
}

}  // namespace

void SwitchForwarding(Run& run, Panel panel, bool on) {
  Machine& m = run.machine;
  const double da = DelayAdjust(run);
  // The tone codes only for TYPE OF DIAL 1: a hand-edited other value dials
  // the pulse forms.
  const bool tone = run.modem.type_of_dial == 1;
  DiscardModemInput(m, run.modem);
  m.clock.Sleep(da + 0.5);
  SendCommand(m, run.modem, tone ? "ATDT73#" : "ATDP1173");
  m.clock.Sleep(da + 0.5);
  Line(run, panel, 3, "Cancelling any");
  Line(run, panel, 4, "existing...");
  m.clock.Sleep(da + 4.5 + Pulse(run, 2.0));
  SendEmptyLine(m, run.modem);
  m.clock.Sleep(da + 0.25);
  Line(run, panel, 3, std::string(14, ' '));
  Line(run, panel, 4, "   O F F   ");
  const char* kind = panel == Panel::kPrivate ? "private" : "scheduled";
  if (!on) {
    ReportEvent(m, run.events, "forwarding", {{"TELVIGIL_FORWARDING", "off"}, {"TELVIGIL_FORWARDING_KIND", kind}});
    return;
  }
  const std::string number = TodayNumber(run.config.forward_schedule, Weekday(run));
  for (int step = 1; step <= 2; ++step) {
    SendCommand(m, run.modem, (tone ? "ATDT72#" : "ATDP72,,") + number);
    Line(run, panel, 3, "Step " + std::to_string(step) + " Setting to");
    Line(run, panel, 4, "  " + number + "  ");
    m.clock.Sleep(da + 10.0 + 1.95 * static_cast<double>(number.size()) * Pulse(run, 1.0));
    SendEmptyLine(m, run.modem);
    if (step == 1) m.clock.Sleep(4.0);
  }
  Line(run, panel, 3, std::string(17, ' '));
  Line(run, panel, 4, "     O N      ");
  DiscardModemInput(m, run.modem);
  ReportEvent(m, run.events, "forwarding",
              {{"TELVIGIL_FORWARDING", "on"}, {"TELVIGIL_FORWARDING_KIND", kind}, {"TELVIGIL_NUMBER", number}});
}

void ScheduledForwarding(Run& run) {
  LiveState& live = run.live;
  const bool window = ForwardWindow(run);
  if (live.forwarding_enabled && window && !live.forwarding_on) {
    SwitchForwarding(run, Panel::kForwarding, true);
    live.forwarding_on = true;
  } else if (run.config.forwarding != 0 && live.forwarding_on &&
             (!window || !live.forwarding_enabled)) {
    SwitchForwarding(run, Panel::kForwarding, false);
    live.forwarding_on = false;
  }
}

// Private forwarding shares the forwarding schedule: with scheduled
// forwarding on as well (a file the menu would not write) the line is
// forwarded all through the window anyway, and a private caller's give-up
// would cancel the scheduled forwarding. Scheduled forwarding wins.
bool PrivateForwardingConfigured(const Run& run) {
  return run.config.private_forwarding != 0 && run.config.forwarding == 0;
}

void PrivateWindow(Run& run) {
  LiveState& live = run.live;
  const bool configured = PrivateForwardingConfigured(run);
  const bool window = ForwardWindow(run);
  if ((configured && live.private_window_open && !window) ||
      (!live.private_enabled && !run.state.three_way_mode)) {
    live.private_window_open = false;
    // A reminder ring seen still leaves the exchange forwarding: cancel it
    // too rather than leave the line forwarded overnight.
    if (live.private_state != PrivateState::kWaiting) {
      SwitchForwarding(run, Panel::kPrivate, false);
    }
    Line(run, Panel::kPrivate, 4, "O F F");
    live.private_state = PrivateState::kWaiting;
  } else if (configured && window && !live.private_window_open) {
    live.private_window_open = true;
    Line(run, Panel::kPrivate, 4, " O N ");
  }
  if (live.three_way_enabled && live.three_way_state == ThreeWayState::kIdle) {
    Line(run, Panel::kPrivate, 4, " O N ");
  }
}

void PrivateEndRules(Run& run) {
  LiveState& live = run.live;
  if (live.private_window_open && live.private_state == PrivateState::kForwarding &&
      Now(run) >= live.private_deadline) {
    EndPrivateForwarding(run);
    return;
  }
  if (live.private_state == PrivateState::kReminderSeen &&
      CheckDialTone(run.machine, run.modem)) {
    EndPrivateForwarding(run);
  }
}

void PrivateTrigger(Run& run, const CallMeasurement& call) {
  LiveState& live = run.live;
  if (live.private_state == PrivateState::kForwarding) {
    live.private_state = PrivateState::kReminderSeen;
    return;
  }
  if (call.pattern == call.ring_count && live.private_state == PrivateState::kWaiting &&
      live.private_window_open) {
    SwitchForwarding(run, Panel::kPrivate, true);
    Line(run, Panel::kPrivate, 4, "A C T I V E");
    live.private_state = PrivateState::kForwarding;
    live.private_deadline = Now(run) + 300.0;
  }
}

}  // namespace tv::monitor::engine
