// The monitoring loop.
//
// One thread, one loop. A turn: measure a call when the ring indicator is
// active and act on it, handle a key or click, run the three-way timers,
// run the scheduler pass when it is due, then block in Events::WaitInput
// until a key, a click, a ring or the next thing that falls due (pass,
// three-way warning, screen blanker). Every due time is on the continuing
// clock (Clock::Now), so nothing goes wrong at midnight.
//
// The feature procedures block the loop while they dial (up to about 30 s);
// a ring that starts meanwhile is measured from the next turn on, as on the
// PC. An abort rule leaves through EndProgram; a stop request or a lost
// port given up leaves through LeaveMonitoring.

#include "telvig/monitor/monitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "line/schedules.h"
#include "telvig/monitor/call_log.h"
#include "line/measure.h"
#include "line/modem.h"
#include "telvig/monitor/port_message.h"
#include "telvig/monitor/ring_speaker.h"
#include "ui/input.h"
#include "ui/video.h"

namespace tv::monitor {

// The engine speaks the line library's words (Modem, MeasureCall ...) unprefixed.
using namespace line;
namespace {

constexpr double kBlankAfter = 180.0;
constexpr double kPassInterval = 59.0;
// Wake a little after a threshold so that "more than" holds on waking.
constexpr double kJustAfter = 0.01;

// An abort rule ends the program with the code.
struct EndProgram {
  int code = 0;
};

struct MonitorState {
  int now = 0;  // minutes since midnight
  std::string hour_label;

  bool forwarding_enabled = false;
  bool notify_enabled = false;
  bool answer_beep_hangup_enabled = false;
  bool private_enabled = false;
  bool three_way_enabled = false;

  bool forwarding_on = false;
  bool private_window_open = false;
  int private_state = 0;
  double private_deadline = 0;
  int three_way_state = 0;
  double three_way_deadline = 0;

  bool notify_armed = false;
  bool notify_pending = false;
  int notify_attempts = 0;
  bool answer_beep_hangup_active = false;
  bool wake_up_armed = false;

  bool quit_requested = false;
  double next_pass = 0;
  double last_input = 0;
  long pass_day = 0;  // day of the continuing clock at the last pass
  bool cursor_shown = false;
  bool blanked = false;

  bool shown[8] = {};  // by Panel number
};

struct Run {
  Machine& m;
  TelvigState& state;
  Configuration& config;
  StatusPanels& panels;
  Modem modem;
  MonitorState s;
  RingTimingRows table{};  // the configuration's, in seconds
  double window = 0;       // EndOfCallWindow
  CallLogSettings log;
};

bool Shown(const Run& run, Panel panel) { return run.s.shown[static_cast<int>(panel)]; }

void Line(Run& run, Panel panel, int line, const std::string& text) {
  if (Shown(run, panel)) run.panels.SetPanelLine(panel, line, text);
}

// The hotkey's panel goes down when it is on the screen.
void PressDown(Run& run, Panel panel) {
  if (Shown(run, panel)) run.panels.PressDown(panel);
}

void Add(Run& run, Panel panel) {
  run.panels.AddPanel(panel);
  run.s.shown[static_cast<int>(panel)] = true;
}

double Now(Run& run) { return run.m.clock.Now(); }

void ReadClock(Run& run) {
  int hour = -99, minute = 0;  // -99: from the clock
  SplitTimeOfDay(run.m.clock, run.s.now, hour, minute, run.s.hour_label);
}

int Weekday(const Run& run) { return run.state.weekday; }

double DelayAdjust(const Run& run) { return run.config.delay_adjust; }

double Pulse(const Run& run, double k) { return PulseAllowance(run.modem.type_of_dial, k); }

std::string Letter(const Run& run) { return std::string(1, DialLetter(run.modem.type_of_dial)); }

[[noreturn]] void EndWithCode(Run& run, int code) {
  // Chosen before the port and the log close, so that a failure on the way
  // out still ends with it.
  run.state.exit_code = code;
  throw EndProgram{code};
}

// ---------------------------------------------------------------- forwarding

void SwitchForwarding(Run& run, Panel panel, bool on) {
  Machine& m = run.m;
  const double da = DelayAdjust(run);
  const bool tone = run.modem.type_of_dial != 2;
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
  if (!on) return;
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
}

bool ForwardWindow(const Run& run) {
  return TodayWindow(run.config.forward_schedule, Weekday(run), run.s.now);
}

void ScheduledForwarding(Run& run) {
  MonitorState& s = run.s;
  const bool window = ForwardWindow(run);
  if (s.forwarding_enabled && window && !s.forwarding_on) {
    SwitchForwarding(run, Panel::kForwarding, true);
    s.forwarding_on = true;
  } else if (run.config.forwarding != 0 && s.forwarding_on && (!window || !s.forwarding_enabled)) {
    SwitchForwarding(run, Panel::kForwarding, false);
    s.forwarding_on = false;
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
  MonitorState& s = run.s;
  const bool configured = PrivateForwardingConfigured(run);
  const bool window = ForwardWindow(run);
  if ((configured && s.private_window_open && !window) ||
      (!s.private_enabled && !run.state.three_way_mode)) {
    s.private_window_open = false;
    // A reminder ring seen (state 2) still leaves the exchange forwarding:
    // cancel it too rather than leave the line forwarded overnight.
    if (s.private_state == 1 || s.private_state == 2) {
      SwitchForwarding(run, Panel::kPrivate, false);
    }
    Line(run, Panel::kPrivate, 4, "O F F");
    s.private_state = 0;
  } else if (configured && window && !s.private_window_open) {
    s.private_window_open = true;
    Line(run, Panel::kPrivate, 4, " O N ");
  }
  if (s.three_way_enabled && s.three_way_state == 0) Line(run, Panel::kPrivate, 4, " O N ");
}

void PrivateEndRules(Run& run) {
  MonitorState& s = run.s;
  if (s.private_window_open && s.private_state == 1 && Now(run) >= s.private_deadline) {
    SwitchForwarding(run, Panel::kPrivate, false);
    s.private_state = 0;
    Line(run, Panel::kPrivate, 4, " O N ");
    return;
  }
  if (s.private_state == 2 && CheckDialTone(run.m, run.modem)) {
    SwitchForwarding(run, Panel::kPrivate, false);
    s.private_state = 0;
    Line(run, Panel::kPrivate, 4, " O N ");
  }
}

void PrivateTrigger(Run& run, const CallMeasurement& call) {
  MonitorState& s = run.s;
  if (s.private_state == 1) {
    s.private_state = 2;  // the reminder ring of the forwarded call
    return;
  }
  if (call.pattern == call.ring_count && s.private_state == 0 && s.private_window_open) {
    SwitchForwarding(run, Panel::kPrivate, true);
    Line(run, Panel::kPrivate, 4, "A C T I V E");
    s.private_state = 1;
    s.private_deadline = Now(run) + 300.0;
  }
}

// True when three-way forwarding took the call.
bool ThreeWayTrigger(Run& run, const CallMeasurement& call) {
  MonitorState& s = run.s;
  if (call.pattern != run.config.ring_cadence || !s.three_way_enabled) return false;
  s.three_way_state = 1;
  Line(run, Panel::kPrivate, 4, "A C T I V E");
  const std::string dial = "ATX3D" + Letter(run) + "@!," +
                           TodayNumber(run.config.forward_schedule, Weekday(run)) + ",!;";
  SendCommand(run.m, run.modem, dial);
  const double length = static_cast<double>(dial.size());
  run.m.clock.Sleep(1.5 * length + length * Pulse(run, 1.0));
  s.three_way_deadline = Now(run) + 60.0 * run.state.three_way_minute_limit;
  if (run.state.three_way_minute_limit == 1) s.three_way_state = 2;
  return true;
}

struct ThreeWayStep {
  int from;
  double threshold;  // remaining seconds below which the step is taken
  const char* command;
  const char* text;
};

constexpr ThreeWayStep kThreeWaySteps[] = {
    {1, 61.0, "ATX3DT9;", "ACTIVE (60)"},
    {2, 31.0, "ATX3DT95;", "ACTIVE (30)"},
    {3, 16.0, "ATX3DT951;", "ACTIVE (15)"},
    {4, 0.0, "ATH;", "    O N    "},
};

// When the next three-way transition falls due (continuing clock).
double ThreeWayDue(const Run& run) {
  for (const ThreeWayStep& step : kThreeWaySteps) {
    if (step.from == run.s.three_way_state) {
      return run.s.three_way_deadline - step.threshold + kJustAfter;
    }
  }
  return 1e18;
}

void ThreeWayTimers(Run& run) {
  MonitorState& s = run.s;
  if (s.three_way_state == 0) return;
  const double remaining = s.three_way_deadline - Now(run);
  for (const ThreeWayStep& step : kThreeWaySteps) {
    if (step.from != s.three_way_state) continue;
    if (remaining < step.threshold) {
      SendCommand(run.m, run.modem, step.command);
      Line(run, Panel::kPrivate, 4, step.text);
      s.three_way_state = step.from == 4 ? 0 : step.from + 1;
      run.m.clock.Sleep(4.0);
    }
    return;
  }
}

// -------------------------------------------------------------------- notify

bool AnsweringMachineCall(const Run& run, int ring_count) {
  const int rings = run.config.answering_machine_answers_on_ring_count;
  return rings >= 1 && ring_count == rings;
}

void NotifyTrigger(Run& run, const CallMeasurement& call) {
  MonitorState& s = run.s;
  if (!s.notify_armed || !AnsweringMachineCall(run, call.ring_count)) return;
  s.notify_pending = true;
  s.notify_attempts = 0;
  Line(run, Panel::kNotify, 4, "PENDING");
  s.next_pass = Now(run) - 1.0;
}

void NotifyPass(Run& run) {
  MonitorState& s = run.s;
  Machine& m = run.m;
  if (s.notify_pending) {
    if (!CheckDialTone(m, run.modem)) return;  // line busy or dead: next pass
    ++s.notify_attempts;
    m.clock.Sleep(0.5);
    const std::string dial = "ATQD" + Letter(run) +
                             TodayNumber(run.config.notify_schedule, Weekday(run)) +
                             run.config.notify_message;
    const double deadline = Now(run) + 3.0 + 0.6 * static_cast<double>(dial.size());
    SendCommand(m, run.modem, dial);
    std::string collected = CollectModemText(m, run.modem, "BUSY", deadline);
    if (s.notify_attempts < run.config.minimum_notify_attempts) collected = "BUSY";
    // At or past the maximum (a file may hold a maximum below the minimum).
    if (s.notify_attempts >= run.config.maximum_notify_attempts) collected = "X";
    if (collected.find("BUSY") == std::string::npos) {
      s.notify_pending = false;
      // As wide as "PENDING", which a shorter text would leave half visible.
      Line(run, Panel::kNotify, 4, "  O N  ");
    }
    m.clock.Sleep(0.2);
    return;
  }
  if (run.config.notify == 0) return;
  const bool window = TodayWindow(run.config.notify_schedule, Weekday(run), s.now);
  if (window && !TodayNumber(run.config.notify_schedule, Weekday(run)).empty() &&
      s.notify_enabled) {
    s.notify_armed = true;
    Line(run, Panel::kNotify, 4, "  O N  ");
  } else {
    s.notify_armed = false;
    Line(run, Panel::kNotify, 4, " O F F ");
  }
}

// ------------------------------------------------ answer-beep-hangup, wake-up

bool AnswerBeepHangupWindow(const Run& run) {
  return TodayWindow(run.config.answer_beep_hangup_schedule, Weekday(run), run.s.now);
}

void AnswerBeepHangupArming(Run& run) {
  MonitorState& s = run.s;
  if (!s.answer_beep_hangup_enabled) return;
  const bool window = AnswerBeepHangupWindow(run);
  if (window && !s.answer_beep_hangup_active) {
    s.answer_beep_hangup_active = true;
    Line(run, Panel::kAnswerBeepHangup, 4, " O N ");
  } else if (!window && s.answer_beep_hangup_active) {
    s.answer_beep_hangup_active = false;
    Line(run, Panel::kAnswerBeepHangup, 4, "O F F");
  }
}

// Callback point 1: answer right after the first burst, let the caller hear
// the answer tone for 4 s, hang up, and classify from that burst alone.
void AnswerBeepHangup(Run& run, CallMeasurement& call, const MeasureSetup& setup) {
  Machine& m = run.m;
  m.clock.SleepUntil(Now(run) + 1.0);
  SendCommand(m, run.modem, "ATAR");
  m.clock.SleepUntil(Now(run) + 4.0);
  SendEmptyLine(m, run.modem);
  call.pattern = ClassifyRing(setup.last_result, setup.table, setup.fallback, call.ring1, 0, 0);
}

const ScheduleDay& WakeUpDay(const Run& run) {
  return DayEntry(run.config.wake_up_schedule, Weekday(run));
}

void WakeUpArmingAtStart(Run& run) {
  MonitorState& s = run.s;
  s.wake_up_armed = run.config.wake_up != 0;
  if (run.config.wake_up != 0) Line(run, Panel::kWakeUp, 4, "    O N    ");
  const ScheduleDay& day = WakeUpDay(run);
  if (day.on <= s.now || day.number.empty()) {
    s.wake_up_armed = false;
    Line(run, Panel::kWakeUp, 4, "   O F F   ");
  }
}

void WakeUpCall(Run& run) {
  MonitorState& s = run.s;
  Machine& m = run.m;
  const ScheduleDay& day = WakeUpDay(run);
  // Calls are placed from the day's on time until its off time has passed.
  if (!s.wake_up_armed || day.off == 0 || s.now > day.off || s.now < day.on) return;
  Line(run, Panel::kWakeUp, 4, "in PROGRESS");
  if (run.state.local_alarm) {
    RingSpeaker(m, 230);
  } else {
    SendCommand(m, run.modem, "ATE1Q0S8=2D" + Letter(run) + day.number + run.state.wake_up_dial_tail);
    m.clock.Sleep(15.0 + Pulse(run, 8.0));
    SendCommand(m, run.modem, "ATE0Q1");
    m.clock.Sleep(DelayAdjust(run) + 1.0 + Pulse(run, 4.0));
  }
  Line(run, Panel::kWakeUp, 4, "    O N    ");
  if (day.on == day.off) {
    s.wake_up_armed = false;
    Line(run, Panel::kWakeUp, 4, "   O F F   ");
  }
}

// -------------------------------------------------------------------- aborts

void RingSwitch(Run& run, const CallMeasurement& call) {
  for (const RingSwitchEntry& entry : run.state.ring_switch_entries) {
    if (BurstsOfRings(entry.rings, entry.pattern) == call.ring_count &&
        entry.pattern == call.pattern) {
      EndWithCode(run, entry.from_s_switch ? 10 + entry.rings : 10 * entry.pattern + entry.rings);
    }
  }
}

void ConfigurationAbort(Run& run) {
  if (run.config.abort == 0) return;
  if (!AbortTimeReached(run.config.abort_schedule, Weekday(run), run.s.now)) return;
  SwitchForwarding(run, Panel::kConfigurationAbort, false);
  EndWithCode(run, 255);
}

// ----------------------------------------------------------------- the loop

void ReloadEnabledFlags(Run& run) {
  MonitorState& s = run.s;
  s.forwarding_enabled = run.config.forwarding != 0;
  s.notify_enabled = run.config.notify != 0;
  s.answer_beep_hangup_enabled = run.config.answer_beep_hangup != 0;
  s.private_enabled = PrivateForwardingConfigured(run);
  s.three_way_enabled = run.state.three_way_mode;
}

long DayOf(double continuing_seconds) {
  return static_cast<long>(std::floor(continuing_seconds / kDaySeconds));
}

void Midnight(Run& run) {
  MonitorState& s = run.s;
  ReloadEnabledFlags(run);
  run.state.weekday = run.m.clock.Today().weekday;
  if (!WakeUpDay(run).number.empty()) {
    s.wake_up_armed = run.config.wake_up != 0;
    if (s.wake_up_armed) Line(run, Panel::kWakeUp, 4, "    O N    ");
  } else if (s.wake_up_armed) {
    // Yesterday's calls may have left it armed: a day without a number has
    // none, or the tones would be dialled on their own.
    s.wake_up_armed = false;
    Line(run, Panel::kWakeUp, 4, "   O F F   ");
  }
  // The panel names today's abort time, which is a new one now.
  Line(run, Panel::kConfigurationAbort, 4,
       TimeOfDayText(TodayAbortTime(run.config.abort_schedule, Weekday(run))));
}

void SchedulerPass(Run& run) {
  MonitorState& s = run.s;
  Machine& m = run.m;
  if (run.state.mouse_present) {
    m.mouse.Hide();
    s.cursor_shown = false;
  }
  ReadClock(run);
  // The first pass of a new day does the midnight reload. (Looking for the
  // minute 00:00 alone would miss the day when a long pass or call spans
  // that minute, and would reload twice when two passes fall in it.)
  const long day = DayOf(Now(run));
  run.panels.ShowClock(ClockBoxText(m.clock));
  WakeUpCall(run);
  PrivateEndRules(run);
  NotifyPass(run);
  AnswerBeepHangupArming(run);
  ScheduledForwarding(run);
  PrivateWindow(run);
  ConfigurationAbort(run);
  if (day != s.pass_day) {
    s.pass_day = day;
    Midnight(run);
  }
  m.clock.Sleep(0.2);
  SetMonitorMode(m, run.modem);
  s.next_pass = Now(run) + kPassInterval;
}

void EndOfCall(Run& run, const CallMeasurement& call, bool answer_beep_hangup_call) {
  if (call.ring_count < 1) return;
  RingSwitch(run, call);
  PrivateTrigger(run, call);
  // kNone (nothing written) unless a log is kept.
  const CallLogKind kind = CallLogKindOf(run.log, answer_beep_hangup_call, call.ring_count);
  LogCall(run.m, run.log, run.panels, kind, call.pattern, call.ring_count);
  NotifyTrigger(run, call);
}

void Ringing(Run& run) {
  MeasureSetup setup;
  setup.table = run.table;
  setup.fallback = run.config.fallback;
  setup.window = run.window;
  setup.reclassify = !run.state.ring_switch_entries.empty();
  setup.last_result = &run.state.last_ring_pattern;
  const bool answer_beep_hangup_call = run.s.answer_beep_hangup_active;
  setup.after_first_burst = [&](CallMeasurement& call) {
    if (run.s.answer_beep_hangup_active) AnswerBeepHangup(run, call, setup);
    return true;
  };
  setup.after_second_burst = [&](CallMeasurement& call) {
    if (ThreeWayTrigger(run, call)) return false;
    if (run.state.auto_abort.ForPattern(call.pattern)) EndWithCode(run, 250 + call.pattern);
    return true;
  };
  const CallMeasurement call = MeasureCall(run.m, run.modem, setup);
  if (!call.taken) EndOfCall(run, call, answer_beep_hangup_call);
}

void HandleCode(Run& run, int code) {
  MonitorState& s = run.s;
  const double now = Now(run);
  switch (code) {
    case kCodeAltA:
      if (Shown(run, Panel::kAbort)) run.panels.PressAndRelease(Panel::kAbort);
      run.state.ring_switch_entries.clear();
      Line(run, Panel::kAbort, 4, "Ring - OFF");
      break;
    case kCodeAltH:
      PressDown(run, Panel::kAnswerBeepHangup);
      s.answer_beep_hangup_enabled = false;
      s.answer_beep_hangup_active = false;
      Line(run, Panel::kAnswerBeepHangup, 4, "O F F");
      break;
    case kCodeAltF:
      PressDown(run, Panel::kForwarding);
      s.forwarding_enabled = false;
      s.next_pass = now - 1.0;
      break;
    case kCodeAltW:
      s.wake_up_armed = false;
      PressDown(run, Panel::kWakeUp);
      Line(run, Panel::kWakeUp, 4, "   O F F   ");
      break;
    case kCodeAltN:
      PressDown(run, Panel::kNotify);
      s.notify_enabled = false;
      s.next_pass = now - 1.0;
      break;
    case kCodeAltP:
      PressDown(run, Panel::kPrivate);
      s.next_pass = now - 1.0;
      s.private_enabled = false;
      s.three_way_enabled = false;
      if (s.three_way_state != 0) {
        s.three_way_state = 0;
        SendCommand(run.m, run.modem, "ATH;");
        run.m.clock.Sleep(4.0);
      }
      break;
    case kCodeAltQ:
    case kCodeAltM:
      s.private_deadline = now;
      s.quit_requested = true;
      s.forwarding_enabled = false;
      s.forwarding_on = true;  // so that the forced pass sends the cancel
      s.next_pass = now - 1.0;
      break;
    default:
      break;
  }
}

void Input(Run& run, bool key_waiting) {
  MonitorState& s = run.s;
  Machine& m = run.m;
  s.last_input = Now(run);
  if (s.blanked) {
    run.panels.RestoreScreen();
    s.blanked = false;
  }
  int code = 0;
  if (key_waiting) {
    code = m.keyboard.ReadKey();
  } else {
    const MouseState pointer = m.mouse.State();
    code = run.panels.CodeAtCell(pointer.y / 8 + 1, pointer.x / 8 + 1);
  }
  HandleCode(run, code);
}

void WaitForSomething(Run& run) {
  MonitorState& s = run.s;
  double due = s.next_pass;
  if (!s.blanked) due = std::min(due, s.last_input + kBlankAfter + kJustAfter);
  if (s.three_way_state != 0) due = std::min(due, ThreeWayDue(run));
  if (due <= Now(run)) return;
  run.m.events.WaitInput(due, run.modem.port);
}

void LoopTurn(Run& run) {
  MonitorState& s = run.s;
  Machine& m = run.m;
  if (m.events.StopRequested()) throw LeaveMonitoring{true};
  if (RingLineActive(m, run.modem)) Ringing(run);
  // Motion and the other buttons are taken every turn, so that they do not
  // keep waking the wait below.
  const bool moved = m.mouse.TakeMotion();
  if (run.state.mouse_present && moved && !s.cursor_shown) {
    m.mouse.Show();
    s.cursor_shown = true;
  }
  const bool key_waiting = m.keyboard.KeyWaiting();
  const bool clicked = m.mouse.TakePressCount(0) > 0 && run.state.mouse_present;
  m.mouse.TakePressCount(1);
  m.mouse.TakePressCount(2);
  if (key_waiting || clicked) Input(run, key_waiting);
  ThreeWayTimers(run);
  if (Now(run) >= s.next_pass) SchedulerPass(run);
  if (run.state.mouse_present && !s.cursor_shown) {
    m.mouse.Show();
    s.cursor_shown = true;
  }
  if (!s.blanked && Now(run) - s.last_input > kBlankAfter) {
    run.panels.BlankScreen();
    s.blanked = true;
  }
  if (!s.quit_requested) WaitForSomething(run);
}

void CreateStatusPanels(Run& run) {
  const Configuration& c = run.config;
  MonitorState& s = run.s;
  if (c.wake_up != 0) Add(run, Panel::kWakeUp);
  WakeUpArmingAtStart(run);
  if (c.notify != 0) Add(run, Panel::kNotify);
  s.notify_armed = c.notify != 0;
  s.notify_pending = false;
  if (c.answer_beep_hangup != 0) {
    Add(run, Panel::kAnswerBeepHangup);
    Line(run, Panel::kAnswerBeepHangup, 4, AnswerBeepHangupWindow(run) ? "O N" : "O F F");
  }
  s.answer_beep_hangup_active = false;
  if (c.abort != 0) {
    Add(run, Panel::kConfigurationAbort);
    Line(run, Panel::kConfigurationAbort, 4,
         TimeOfDayText(TodayAbortTime(c.abort_schedule, Weekday(run))));
  }
  const AutoAbortFlags& aa = run.state.auto_abort;
  if (aa.any || !run.state.ring_switch_entries.empty()) {
    Add(run, Panel::kAbort);
    if (aa.any) {
      std::string text = "Auto -";
      if (aa.ll) text += " LL";
      if (aa.ss) text += " SS";
      if (aa.sl) text += " SL";
      Line(run, Panel::kAbort, 3, text);
    } else {
      Line(run, Panel::kAbort, 3, std::string(13, ' '));
      Line(run, Panel::kAbort, 3, "Auto - OFF");
    }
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

// Monitoring asked to end by a signal: undo what TELVIG switched at the
// exchange, as Alt-Q would, then leave.
void StopInOrder(Run& run) {
  MonitorState& s = run.s;
  if (s.three_way_state != 0) {
    s.three_way_state = 0;
    SendCommand(run.m, run.modem, "ATH;");
  }
  if (s.forwarding_on && run.config.forwarding != 0) {
    SwitchForwarding(run, Panel::kForwarding, false);
    s.forwarding_on = false;
  }
  if (s.private_state != 0) {
    SwitchForwarding(run, Panel::kPrivate, false);
    s.private_state = 0;
  }
}

struct PortCloser {
  Run& run;
  ~PortCloser() {
    CloseModemPort(run.m, run.modem);
    if (run.state.mouse_present && run.s.cursor_shown) {
      run.m.mouse.Hide();
      run.s.cursor_shown = false;
    }
  }
};

}  // namespace

MonitorResult RunMonitor(Machine& m, TelvigState& state, StatusPanels& panels) {
  Run run{m, state, state.config, panels, Modem{}, MonitorState{}, {}, 0, CallLogSettings{}};
  Configuration& c = state.config;
  MonitorState& s = run.s;

  panels.ClearPanels();
  if (state.three_way_mode) {
    c.forwarding = 0;
    c.private_forwarding = 0;
  }
  ReadClock(run);
  // The weekday was read when the program started; the menu may have been
  // left open past midnight since. The day of this reading is the day the
  // first pass compares with, so a start just before midnight whose first
  // pass falls after it still reloads.
  state.weekday = m.clock.Today().weekday;
  s.pass_day = DayOf(Now(run));

  run.modem.port = c.comport;
  run.modem.type_of_dial = c.type_of_dial == 2 ? 2 : 1;
  run.modem.port_lost = [&run](bool lost) { ShowPortLost(run.m, run.panels, run.modem.port, lost); };
  try {
    OpenModemPort(m, run.modem);
  } catch (const DosError& e) {
    if (e.number() != kDeviceUnavailable) throw;
    ShowPortNotFound(m, c.comport, c.background_color);
    return {};
  } catch (const LeaveMonitoring& leave) {
    if (!leave.stop_requested) return {};
    state.exit_code = kStopRequestExitCode;
    return {true, kStopRequestExitCode};
  }
  PortCloser closer{run};
  try {
    ResetModem(m, run.modem, c.modem_init_string);
    SetMonitorMode(m, run.modem);
    for (int p = 0; p < 3; ++p) {
      for (int k = 0; k < 4; ++k) run.table[p][k] = c.ring_timing_table[p][k];
    }
    run.window = EndOfCallWindow(run.table, c.ring_cadence, c.delay_adjust);

    run.log.log_all_calls = c.log_all_calls != 0;
    run.log.log_answering_machine_calls = c.log_answering_machine_calls != 0;
    run.log.answering_machine_rings = c.answering_machine_answers_on_ring_count;
    run.log.reset_log_file = c.reset_log_file;
    run.log.file_name = c.log_file_name;
    run.log.configuration_file_name = state.configuration_file_name;
    if (LogsCalls(run.log)) PrepareCallLog(m, run.log);

    DiscardModemInput(m, run.modem);
    s.quit_requested = false;
    ReloadEnabledFlags(run);
    CreateStatusPanels(run);
    s.next_pass = Now(run);
    if (state.mouse_present) {
      m.mouse.Show();
      s.cursor_shown = true;
    }
    s.last_input = Now(run);

    while (!s.quit_requested) LoopTurn(run);
    return {};
  } catch (const EndProgram& end) {
    return {true, end.code};
  } catch (const LeaveMonitoring& leave) {
    if (!leave.stop_requested) return {};
    try {
      StopInOrder(run);
    } catch (const LeaveMonitoring&) {
      // The port is gone for good: nothing more to undo.
    }
    state.exit_code = kStopRequestExitCode;
    return {true, kStopRequestExitCode};
  }
}

PastAbort CheckPastAbortTime(Machine& m, TelvigState& state) {
  const int minutes = MinutesNow(m.clock);
  // Today's abort time, also when the menu was left open past midnight.
  state.weekday = m.clock.Today().weekday;
  const Configuration& c = state.config;
  if (c.abort == 0 || !AbortTimeReached(c.abort_schedule, state.weekday, minutes)) {
    state.monitoring_start_up_request = false;
    return PastAbort::kNotPassed;
  }
  const std::string text = "              Past Abort Time [KEY] (  )              ";
  const int attr = ui::ColorAttr(c.foreground_color, c.background_color);
  constexpr int kRow = 22;
  ui::PrintCentred(m.screen, kRow, 1, Screen::kColumns, text, attr);
  const double start = m.clock.Now();
  bool key = false;
  for (int remaining = 3; remaining > 0 && !key; --remaining) {
    char field[8];
    std::snprintf(field, sizeof field, "%2d", remaining);
    ui::PrintAt(m.screen, kRow, 50, field, attr);
    const double until = start + (4 - remaining);
    while (m.clock.Now() < until) {
      if (m.keyboard.KeyWaiting()) {
        m.keyboard.ReadKey();
        key = true;
        break;
      }
      if (m.events.StopRequested()) break;
      m.events.WaitInput(until, 0);
      m.mouse.TakeMotion();
      ui::TakeAllPresses(m);
    }
  }
  if (state.monitoring_start_up_request) {
    state.exit_code = 255;
    return PastAbort::kEndProgram;
  }
  return PastAbort::kBackToMenu;
}

}  // namespace tv::monitor
