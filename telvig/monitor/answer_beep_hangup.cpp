#include "telvig/monitor/answer_beep_hangup.h"

#include "line/schedules.h"
#include "telvig/monitor/ring_speaker.h"

namespace tv::monitor::engine {

bool AnswerBeepHangupWindow(const Run& run) {
  return TodayWindow(run.config.answer_beep_hangup_schedule, Weekday(run),
                     run.live.minute_of_day);
}

void AnswerBeepHangupArming(Run& run) {
  LiveState& live = run.live;
  if (!live.answer_beep_hangup_enabled) return;
  // The panel is written only when the window opens or closes, not on each pass.
  const bool window = AnswerBeepHangupWindow(run);
  if (window && !live.answer_beep_hangup_active) {
    live.answer_beep_hangup_active = true;
    Line(run, Panel::kAnswerBeepHangup, 4, " O N ");
  } else if (!window && live.answer_beep_hangup_active) {
    live.answer_beep_hangup_active = false;
    Line(run, Panel::kAnswerBeepHangup, 4, "O F F");
  }
}

void AnswerToneHangUp(Run& run) {
  Machine& m = run.machine;
  m.clock.SleepUntil(Now(run) + 1.0);
  SendCommand(m, run.modem, "ATAR");
  // Now is read afresh, so the 4 seconds run from the moment the answer command has been sent.
  m.clock.SleepUntil(Now(run) + 4.0);
  SendEmptyLine(m, run.modem);
}

void AnswerBeepHangup(Run& run, CallMeasurement& call, const MeasureSetup& setup) {
  AnswerToneHangUp(run);
  // The zeros stand for the later bursts, which were never heard because the call was answered
  // after the first.
  call.pattern = ClassifyRing(setup.last_result, setup.table, setup.fallback, call.ring1, 0, 0);
}

const ScheduleDay& WakeUpDay(const Run& run) {
  return DayEntry(run.config.wake_up_schedule, Weekday(run));
}

void WakeUpOff(Run& run) {
  run.live.wake_up_armed = false;
  Line(run, Panel::kWakeUp, 4, "   O F F   ");
}

void WakeUpArmingAtStart(Run& run) {
  LiveState& live = run.live;
  live.wake_up_armed = run.config.wake_up != 0;
  if (run.config.wake_up != 0) Line(run, Panel::kWakeUp, 4, "    O N    ");
  const ScheduleDay& day = WakeUpDay(run);
  // A start in the very minute of the call is too late: with a call at minute 420, starting at 419
  // stays armed and starting at 420 does not.
  if (day.on <= live.minute_of_day || day.number.empty()) WakeUpOff(run);
}

void WakeUpArmingAtMidnight(Run& run) {
  LiveState& live = run.live;
  if (!WakeUpDay(run).number.empty()) {
    // No time check is needed as at the start, since the new day's call time still lies ahead.
    live.wake_up_armed = run.config.wake_up != 0;
    if (live.wake_up_armed) Line(run, Panel::kWakeUp, 4, "    O N    ");
  } else if (live.wake_up_armed) {
    // Yesterday's calls may have left it armed: a day without a number has
    // none, or the tones would be dialled on their own.
    WakeUpOff(run);
  }
}

void WakeUpCall(Run& run) {
  LiveState& live = run.live;
  Machine& m = run.machine;
  const ScheduleDay& day = WakeUpDay(run);
  // Calls are placed from the day's on time until its off time has passed.
  if (!live.wake_up_armed || day.off == 0 || live.minute_of_day > day.off ||
      live.minute_of_day < day.on) {
    return;
  }
  Line(run, Panel::kWakeUp, 4, "in PROGRESS");
  ReportEvent(m, run.events, "wakeup",
              run.state.local_alarm ? EventFacts{{"TELVIGIL_LOCAL_ALARM", "yes"}}
                                    : EventFacts{{"TELVIGIL_NUMBER", day.number}});
  // The local alarm sounds the speaker and leaves the modem alone.
  if (run.state.local_alarm) {
    RingSpeaker(m, 230);
  } else {
    SendCommand(m, run.modem,
                "ATE1Q0S8=2D" + Letter(run) + day.number + run.state.wake_up_dial_tail);
    m.clock.Sleep(15.0 + Pulse(run, 8.0));
    SendCommand(m, run.modem, EchoOffText(run.modem));
    m.clock.Sleep(DelayAdjust(run) + 1.0 + Pulse(run, 4.0));
  }
  Line(run, Panel::kWakeUp, 4, "    O N    ");
  // Equal times mean a single call. Without disarming, another pass in the same minute would call
  // again; with a longer window that repetition is wanted.
  if (day.on == day.off) WakeUpOff(run);
}

}  // namespace tv::monitor::engine
