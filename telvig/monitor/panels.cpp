/*
 * Sets up the panels and starting flags of a monitoring run, and later turns hotkey codes into
 * changes of those flags. CreateStatusPanels follows the configuration; HandleCode mostly clears
 * an enabled flag in LiveState and moves next_pass into the past, so that the scheduler pass does
 * the rest. Both write through helpers that skip panels not on the screen, so a hotkey of a
 * feature that is off still changes its flags but draws nothing.
 */
#include "telvig/monitor/panels.h"

#include "line/schedules.h"
#include "telvig/monitor/abort_rules.h"
#include "telvig/monitor/answer_beep_hangup.h"
#include "telvig/monitor/three_way.h"

namespace tv::monitor::engine {

void CreateStatusPanels(Run& run) {
  const Configuration& c = run.config;
  LiveState& live = run.live;
  // Add comes before the texts in each block, because Line drops text for a panel not yet shown.
  if (c.wake_up != 0) Add(run, Panel::kWakeUp);
  WakeUpArmingAtStart(run);
  if (c.notify != 0) Add(run, Panel::kNotify);
  // Armed without looking at the schedule; the first NotifyPass settles it by today's window.
  live.notify_armed = c.notify != 0;
  live.notify_pending = false;
  if (c.answer_beep_hangup != 0) {
    Add(run, Panel::kAnswerBeepHangup);
    Line(run, Panel::kAnswerBeepHangup, 4, AnswerBeepHangupWindow(run) ? "O N" : "O F F");
  }
  live.answer_beep_hangup_active = false;
  if (c.abort != 0) {
    Add(run, Panel::kConfigurationAbort);
    Line(run, Panel::kConfigurationAbort, 4,
         TimeOfDayText(TodayAbortTime(c.abort_schedule, Weekday(run))));
  }
  const AutoAbortFlags& auto_abort = run.state.auto_abort;
  if (auto_abort.any || !run.state.ring_switch_entries.empty()) {
    Add(run, Panel::kAbort);
    // SetPanelLine writes over old text without clearing it, so blanks go first.
    if (!auto_abort.any) Line(run, Panel::kAbort, 3, std::string(13, ' '));
    Line(run, Panel::kAbort, 3, AutoAbortText(auto_abort));
    Line(run, Panel::kAbort, 4, run.state.ring_switch_entries.empty() ? "Ring - OFF" : "Ring - ON");
  }
  // Forwarding and private forwarding share a place; the menu never turns
  // both on, and a file that does gets scheduled forwarding and its panel.
  if (c.forwarding != 0) {
    Add(run, Panel::kForwarding);
    Line(run, Panel::kForwarding, 4, "O N");
  } else if (c.private_forwarding != 0 || run.state.three_way_mode) {
    Add(run, Panel::kPrivate);
    Line(run, Panel::kPrivate, 1, run.state.three_way_mode ? "3-W Forwarding" : "Pvt Forwarding");
    Line(run, Panel::kPrivate, 2, "Status");
    Line(run, Panel::kPrivate, 4, "O N");
  }
}

void HandleCode(Run& run, int code) {
  LiveState& live = run.live;
  const double now = Now(run);
  switch (code) {
    case kCodeAltA:
      // Checked here because PressAndRelease goes straight to the panels, unlike Line and
      // PressDown, which check for themselves.
      if (Shown(run, Panel::kAbort)) run.panels.PressAndRelease(Panel::kAbort);
      run.state.ring_switch_entries.clear();
      Line(run, Panel::kAbort, 4, "Ring - OFF");
      break;
    case kCodeAltH:
      PressDown(run, Panel::kAnswerBeepHangup);
      live.answer_beep_hangup_enabled = false;
      live.answer_beep_hangup_active = false;
      // Flags and text are both settled here, so this key forces no pass.
      Line(run, Panel::kAnswerBeepHangup, 4, "O F F");
      break;
    case kCodeAltF:
      PressDown(run, Panel::kForwarding);
      live.forwarding_enabled = false;
      live.next_pass = now - 1.0;
      break;
    case kCodeAltW:
      PressDown(run, Panel::kWakeUp);
      WakeUpOff(run);
      break;
    case kCodeAltN:
      PressDown(run, Panel::kNotify);
      live.notify_enabled = false;
      live.next_pass = now - 1.0;
      break;
    case kCodeAltP:
      PressDown(run, Panel::kPrivate);
      live.next_pass = now - 1.0;
      live.private_enabled = false;
      live.three_way_enabled = false;
      // In any other state a call is up, and it is cut now instead of at its time limit.
      if (live.three_way_state != ThreeWayState::kIdle) {
        HangUpThreeWay(run);
        run.machine.clock.Sleep(4.0);
      }
      break;
    case kCodeAltQ:
    case kCodeAltM:
      live.private_deadline = now;
      // Leaving is only requested here; the forced pass still has to run to cancel forwarding.
      live.quit_requested = true;
      live.forwarding_enabled = false;
      live.forwarding_on = true;  // so that the forced pass sends the cancel
      live.next_pass = now - 1.0;
      break;
    default:
      break;
  }
}

}  // namespace tv::monitor::engine
