/*
 * Dials a configured number after a call whose ring count matches the answering machine's, one
 * attempt per scheduler pass. The two halves meet in LiveState: NotifyTrigger sets notify_pending,
 * and NotifyPass makes attempts until it clears that flag. With nothing pending, NotifyPass sets
 * notify_armed from the schedule instead, and the trigger ignores calls while that is false.
 */
#include "telvig/monitor/notify.h"

#include "line/schedules.h"

namespace tv::monitor::engine {

bool AnsweringMachineCall(const Run& run, int ring_count) {
  const int rings = run.config.answering_machine_answers_on_ring_count;
  return rings >= 1 && ring_count == rings;
}

void NotifyTrigger(Run& run, const CallMeasurement& call) {
  LiveState& live = run.live;
  if (!live.notify_armed || !AnsweringMachineCall(run, call.ring_count)) return;
  live.notify_pending = true;
  live.notify_attempts = 0;
  Line(run, Panel::kNotify, 4, "PENDING");
  // A due time one second in the past makes the next pass due at once.
  live.next_pass = Now(run) - 1.0;
}

void NotifyPass(Run& run) {
  LiveState& live = run.live;
  Machine& m = run.machine;
  if (live.notify_pending) {
    if (!CheckDialTone(m, run.modem)) return;  // line busy or dead: next pass
    // Counted only after a dial tone, so a line in use costs no attempt.
    ++live.notify_attempts;
    m.clock.Sleep(0.5);
    const std::string dial = "ATQD" + Letter(run) +
                             TodayNumber(run.config.notify_schedule, Weekday(run)) +
                             run.config.notify_message;
    // The wait grows with the dial string: 20 characters give 3 + 12 = 15 s.
    const double deadline = Now(run) + 3.0 + 0.6 * static_cast<double>(dial.size());
    SendCommand(m, run.modem, dial);
    std::string collected = CollectModemText(m, run.modem, "BUSY", deadline);
    // Kept before the limits below overwrite the collected text, so the event reports what was
    // really heard.
    const bool busy_heard = collected.find("BUSY") != std::string::npos;
    // With a minimum of 3, attempts 1 and 2 stay pending even without a busy tone ("repeat"); from
    // the third on, its absence counts as delivered.
    if (live.notify_attempts < run.config.minimum_notify_attempts) collected = "BUSY";
    // At or past the maximum (a file may hold a maximum below the minimum).
    if (live.notify_attempts >= run.config.maximum_notify_attempts) collected = "X";
    if (collected.find("BUSY") == std::string::npos) {
      live.notify_pending = false;
      // As wide as "PENDING", which a shorter text would leave half visible.
      Line(run, Panel::kNotify, 4, "  O N  ");
    }
    const char* result =
        live.notify_pending ? (busy_heard ? "busy" : "repeat") : (busy_heard ? "given up" : "delivered");
    ReportEvent(m, run.events, "notify",
                {{"TELVIGIL_RESULT", result},
                 {"TELVIGIL_ATTEMPT", std::to_string(live.notify_attempts)},
                 {"TELVIGIL_NUMBER", TodayNumber(run.config.notify_schedule, Weekday(run))}});
    m.clock.Sleep(0.2);
    return;
  }
  if (run.config.notify == 0) return;
  const bool window = TodayWindow(run.config.notify_schedule, Weekday(run), live.minute_of_day);
  if (window && !TodayNumber(run.config.notify_schedule, Weekday(run)).empty() &&
      live.notify_enabled) {
    live.notify_armed = true;
    Line(run, Panel::kNotify, 4, "  O N  ");
  } else {
    live.notify_armed = false;
    Line(run, Panel::kNotify, 4, " O F F ");
  }
}

}  // namespace tv::monitor::engine
