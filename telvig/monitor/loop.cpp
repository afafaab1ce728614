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

#include <algorithm>
#include <cmath>

#include "line/schedules.h"
#include "telvig/monitor/abort_rules.h"
#include "telvig/monitor/answer_beep_hangup.h"
#include "telvig/monitor/forwarding.h"
#include "telvig/monitor/history.h"
#include "telvig/monitor/journal_lines.h"
#include "telvig/monitor/monitor.h"
#include "telvig/monitor/notify.h"
#include "telvig/monitor/panels.h"
#include "telvig/monitor/run.h"
#include "telvig/monitor/three_way.h"

namespace tv::monitor {
namespace engine {
namespace {

constexpr double kBlankAfter = 180.0;
constexpr double kPassInterval = 59.0;

void ReadClock(Run& run) {
  int hour = -99, minute = 0;  // -99: from the clock
  SplitTimeOfDay(run.machine.clock, run.live.minute_of_day, hour, minute, run.live.hour_label);
}

// The clock box with the time read now, e.g. "p 2:05".
void ShowClockBox(Run& run) {
  ReadClock(run);
  const std::string clock_text = TimeText(run.machine.clock.TimeOfDay());
  run.panels.ShowClock(run.live.hour_label + clock_text.substr(2, 3));
}

// While the modem layer reopens a lost port: the clock goes on and the
// notice says what is happening; it goes when the port is back, unless the
// log still finds no room, which it then says again. A quit already asked
// for (the pass that Alt-Q forces found the port gone) is the give-up the
// wait asks for: monitoring ends now.
void ShowPortLost(Run& run, bool lost) {
  if (lost && run.live.quit_requested) throw LeaveMonitoring{false};
  ShowClockBox(run);
  const std::string back = run.call_log.disk_full ? kLogDiskFullNotice : HistoryNotice(run);
  run.panels.ShowNotice(lost ? PortLostNotice(run.modem.port) : back);
  run.machine.screen.Present();
}

void ReloadEnabledFlags(Run& run) {
  LiveState& live = run.live;
  live.forwarding_enabled = run.config.forwarding != 0;
  live.notify_enabled = run.config.notify != 0;
  live.answer_beep_hangup_enabled = run.config.answer_beep_hangup != 0;
  live.private_enabled = PrivateForwardingConfigured(run);
  live.three_way_enabled = run.state.three_way_mode;
}

long DayOf(double continuing_seconds) {
  return static_cast<long>(std::floor(continuing_seconds / kDaySeconds));
}

void Midnight(Run& run) {
  ReloadEnabledFlags(run);
  run.state.weekday = run.machine.clock.Today().weekday;
  WakeUpArmingAtMidnight(run);
  // The panel names today's abort time, which is a new one now.
  Line(run, Panel::kConfigurationAbort, 4,
       TimeOfDayText(TodayAbortTime(run.config.abort_schedule, Weekday(run))));
}

void SchedulerPass(Run& run) {
  LiveState& live = run.live;
  Machine& m = run.machine;
  if (run.state.mouse_present) {
    m.mouse.Hide();
    live.cursor_shown = false;
  }
  ShowClockBox(run);
  // The first pass of a new day does the midnight reload. (Looking for the
  // minute 00:00 alone would miss the day when a long pass or call spans
  // that minute, and would reload twice when two passes fall in it.)
  const long day = DayOf(Now(run));
  WakeUpCall(run);
  PrivateEndRules(run);
  NotifyPass(run);
  AnswerBeepHangupArming(run);
  ScheduledForwarding(run);
  PrivateWindow(run);
  ConfigurationAbort(run);
  if (day != live.pass_day) {
    live.pass_day = day;
    Midnight(run);
  }
  m.clock.Sleep(0.2);
  SetMonitorMode(m, run.modem);
  live.next_pass = Now(run) + kPassInterval;
}

void EndOfCall(Run& run, const CallMeasurement& call, bool answer_beep_hangup_call, int answer_beep_hangup_rings) {
  if (call.ring_count < 1) return;
  ReportEvent(run.machine, run.events, "call",
              CallFacts(call, AnsweringMachineCall(run, call.ring_count),
                        answer_beep_hangup_call ? "answer-beep-hangup" : ""));
  RingSwitch(run, call);
  PrivateTrigger(run, call);
  // kNone (nothing written) unless a log is kept.
  const CallLogKind kind =
      CallLogKindOf(run.call_log, answer_beep_hangup_call, call.ring_count, answer_beep_hangup_rings);
  const bool log_was_full = run.call_log.disk_full;
  LogCall(run.machine, run.call_log, run.panels, kind, call.pattern, call.ring_count, call.caller);
  // The log's notice gone, the history's shows again if it still fails.
  if (log_was_full && !run.call_log.disk_full && !HistoryNotice(run).empty()) run.panels.ShowNotice(HistoryNotice(run));
  NotifyTrigger(run, call);
}

// A blocked call is no call for the features: its event and its line only.
void BlockedCall(Run& run, const CallMeasurement& call) {
  ReportEvent(run.machine, run.events, "call", CallFacts(call, false, "blocked"));
  if (LogsCalls(run.call_log)) {
    LogCall(run.machine, run.call_log, run.panels, CallLogKind::kBlocked, call.pattern, call.ring_count, call.caller);
  }
}

// The blocked caller is answered and dropped the way the modem's family
// does it soonest. In quiet hours the caller gets answer-beep-hangup's
// tone instead.
void CutOff(Run& run) {
  if (run.live.answer_beep_hangup_active) {
    AnswerToneHangUp(run);
    return;
  }
  CutOffCall(run.machine, run.modem, CutOffWayFor(run.modem.family));
}

// The caller's rule, the file read again when it changed. A name of the
// rule becomes the caller's name.
ScreenAction Screen(Run& run, CallMeasurement& call) {
  if (run.screening.file_name.empty()) return ScreenAction::kNone;
  std::vector<std::string> told;
  RefreshScreening(run.machine.files, run.screening, told);
  for (const std::string& text : told) run.machine.journal.Report(text);
  const ScreenRule* rule = MatchCaller(run.screening.rules, call.caller);
  if (rule == nullptr) return ScreenAction::kNone;
  if (!rule->name.empty() && call.caller.known()) call.caller.name = rule->name;
  return rule->action;
}

void Ringing(Run& run) {
  MeasureSetup setup;
  setup.table = run.ring_timing;
  setup.fallback = run.config.fallback;
  setup.window = run.end_of_call_window;
  setup.reclassify = !run.state.ring_switch_entries.empty();
  setup.last_result = &run.state.last_ring_pattern;
  // With caller ID answer-beep-hangup waits for the packet: it answers
  // after the second burst instead of the first.
  const bool caller_id = run.state.line_settings.caller_id;
  bool answer_beep_hangup_call = false;
  bool blocked = false;
  bool allowed = false;
  bool screened = false;  // with a caller ID
  const auto screen = [&](CallMeasurement& call) {
    if (!caller_id) return ScreenAction::kNone;
    screened = call.caller.known();
    return Screen(run, call);
  };
  setup.after_first_burst = [&](CallMeasurement& call) {
    if (run.live.answer_beep_hangup_active && !caller_id) {
      AnswerBeepHangup(run, call, setup);
      answer_beep_hangup_call = true;
    }
    return true;
  };
  setup.at_caller_id = [&](CallMeasurement& call) {
    const ScreenAction action = screen(call);
    if (action == ScreenAction::kBlock) {
      blocked = true;
      CutOff(run);
      return;
    }
    allowed = action == ScreenAction::kAllow;
    ReportEvent(run.machine, run.events, "ring", RingFacts(call));
  };
  // Too late for the ring event, still in time to cut the caller off.
  setup.late_caller_id = [&](CallMeasurement& call) {
    if (blocked || answer_beep_hangup_call) return;
    if (screen(call) == ScreenAction::kBlock) {
      blocked = true;
      CutOff(run);
    }
  };
  setup.watch_caller_id = caller_id;
  setup.after_second_burst = [&](CallMeasurement& call) {
    if (blocked) return true;
    if (run.live.answer_beep_hangup_active && caller_id && !allowed) {
      AnswerToneHangUp(run);
      answer_beep_hangup_call = true;
      return true;
    }
    if (ThreeWayTrigger(run, call)) return false;
    AutoAbort(run, call);
    return true;
  };
  WatchRinging(run, setup);
  const RingingGuard ringing{run};
  CallMeasurement call = MeasureCall(run.machine, run.modem, setup);
  // A packet read only as the call ended still gets its name.
  if (!screened && call.caller.known()) screen(call);
  if (call.taken) {
    ReportEvent(run.machine, run.events, "call", CallFacts(call, false, "three-way"));
  } else if (blocked) {
    BlockedCall(run, call);
  } else {
    EndOfCall(run, call, answer_beep_hangup_call, caller_id ? 2 : 1);
  }
}

// A packet before the first ring (the UK, the DTMF countries) of a caller
// to block: the call is cut off before the telephone rings at all. It has
// rung no burst to tell its pattern by: the line names the fallback's. A
// call that rings after all is measured and screened as any other.
void ScreenBeforeRing(Run& run) {
  if (run.screening.file_name.empty()) return;
  const line::ModemReports& reports = run.modem.reports;
  if (!reports.caller.known() || reports.caller.time <= run.live.screened_packet) return;
  // The rest of the packet (a name after the number) comes with it.
  ReadUntilQuiet(run.machine, run.modem, 0.15, 1.0);
  if (!reports.caller.known()) return;  // spoilt by what followed
  run.live.screened_packet = reports.caller.time;
  CallMeasurement call;
  call.caller = reports.caller;
  call.pattern = run.config.fallback == 2 ? 2 : 1;
  if (Screen(run, call) != ScreenAction::kBlock) return;
  CutOff(run);
  BlockedCall(run, call);
}

void Input(Run& run, bool key_waiting) {
  LiveState& live = run.live;
  Machine& m = run.machine;
  live.last_input = Now(run);
  if (live.blanked) {
    run.panels.RestoreScreen();
    live.blanked = false;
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
  LiveState& live = run.live;
  double due = live.next_pass;
  if (!live.blanked) due = std::min(due, live.last_input + kBlankAfter + kJustAfter);
  due = std::min(due, ThreeWayDue(run));
  // The machine's wait tends the event commands itself.
  if (due <= Now(run)) return;
  WaitInputOrRing(run.machine, run.modem, due);
}

void ShowPointer(Run& run) {
  if (run.state.mouse_present && !run.live.cursor_shown) {
    run.machine.mouse.Show();
    run.live.cursor_shown = true;
  }
}

void LoopTurn(Run& run) {
  LiveState& live = run.live;
  Machine& m = run.machine;
  if (m.events.StopRequested()) throw LeaveMonitoring{true};
  if (RingLineActive(m, run.modem)) {
    Ringing(run);
  } else {
    ScreenBeforeRing(run);
  }
  // Motion and the other buttons are taken every turn, so that they do not
  // keep waking the wait below.
  if (m.mouse.TakeMotion()) ShowPointer(run);
  const bool key_waiting = m.keyboard.KeyWaiting();
  const bool clicked = m.mouse.TakePressCount(0) > 0 && run.state.mouse_present;
  m.mouse.TakePressCount(1);
  m.mouse.TakePressCount(2);
  if (key_waiting || clicked) Input(run, key_waiting);
  ThreeWayTimers(run);
  // The history's heartbeat rides on the pass's own wake-up.
  const bool pass_due = Now(run) >= live.next_pass;
  KeepLine(run, pass_due);
  if (pass_due) {
    SchedulerPass(run);
    KeepLine(run, true);
  }
  ShowPointer(run);
  if (!live.blanked && Now(run) - live.last_input > kBlankAfter) {
    run.panels.BlankScreen();
    live.blanked = true;
  }
  if (!live.quit_requested) WaitForSomething(run);
}

// Monitoring asked to end by a signal: undo what TELVIG switched at the
// exchange, as Alt-Q would, then leave.
void StopInOrder(Run& run) {
  LiveState& live = run.live;
  if (live.three_way_state != ThreeWayState::kIdle) HangUpThreeWay(run);
  if (live.forwarding_on && run.config.forwarding != 0) {
    SwitchForwarding(run, Panel::kForwarding, false);
    live.forwarding_on = false;
  }
  if (live.private_state != PrivateState::kWaiting) {
    SwitchForwarding(run, Panel::kPrivate, false);
    live.private_state = PrivateState::kWaiting;
  }
}

struct PortCloser {
  Run& run;
  ~PortCloser() {
    RestoreResultCodes(run.machine, run.modem);
    CloseModemPort(run.machine, run.modem);
    if (run.state.mouse_present && run.live.cursor_shown) {
      run.machine.mouse.Hide();
      run.live.cursor_shown = false;
    }
  }
};

void PrepareRun(Run& run) {
  const Configuration& c = run.config;
  for (int p = 0; p < 3; ++p) {
    for (int k = 0; k < 4; ++k) run.ring_timing[p][k] = c.ring_timing_table[p][k];
  }
  run.end_of_call_window = EndOfCallWindow(run.ring_timing, c.ring_cadence, c.delay_adjust);
  // What a RING result stands for, should the modem's results be the source.
  run.modem.distinctive = run.state.line_settings.distinctive;
  run.modem.rings = TrainedOrStandard(run.ring_timing);
  run.call_log.log_all_calls = c.log_all_calls != 0;
  run.call_log.log_answering_machine_calls = c.log_answering_machine_calls != 0;
  run.call_log.answering_machine_rings = c.answering_machine_answers_on_ring_count;
  run.call_log.reset_log_file = c.reset_log_file;
  run.call_log.file_name = c.log_file_name;
  run.call_log.configuration_file_name = run.state.configuration_file_name;
  run.call_log.caller_id = run.state.line_settings.caller_id_in_log;
}

// The source said at the end of the run, in the journal now and in every
// event. RING results cannot be timed: an untrained pattern takes the
// standard ring, for the shape of its bursts and for the end of a call.
void UseRingSource(Run& run, const std::string& told) {
  Machine& m = run.machine;
  if (m.background != nullptr) m.background->Notice(told);
  m.journal.Report(told);
  if (run.modem.no_modem) {
    const std::string text = NoModemText(m, run.modem);
    if (m.background != nullptr) m.background->Notice(text);
    m.journal.Report(text);
  }
  run.events = {run.state.line_settings.on_event, run.modem.ring_source, run.modem.ring_source_reason, {}};
  AttachHistory(run);
  if (run.modem.ring_source == RingSource::kDistinctive || run.modem.ring_source == RingSource::kRings) {
    run.ring_timing = TrainedOrStandard(run.ring_timing);
    run.end_of_call_window = EndOfCallWindow(run.ring_timing, run.config.ring_cadence, run.config.delay_adjust);
  }
}

// The screening file at the start: its bad lines are said at the end of
// the run and in the journal now.
void StartScreening(Run& run) {
  const std::string& file = run.state.line_settings.callers;
  if (file.empty()) return;
  std::vector<std::string> told;
  if (!run.state.line_settings.caller_id) {
    told.push_back("TELVIGIL_CALLERS=" + file + ": caller ID is off (TELVIGIL_CALLER_ID=on or log), so no call is screened");
  } else {
    run.screening.file_name = file;
    RefreshScreening(run.machine.files, run.screening, told);
    told.push_back(CutOffText(run.machine, run.modem));
  }
  for (const std::string& text : told) {
    if (run.machine.background != nullptr) run.machine.background->Notice(text);
    run.machine.journal.Report(text);
  }
}

MonitorResult StopRequested(TelvigState& state) {
  state.exit_code = kStopRequestExitCode;
  MonitorResult result;
  result.end_program = true;
  result.exit_code = kStopRequestExitCode;
  return result;
}

}  // namespace
}  // namespace engine

MonitorResult RunMonitor(Machine& m, TelvigState& state, StatusPanels& panels) {
  using namespace engine;
  Run run{m, state, state.config, panels, Modem{}, LiveState{}, {}, 0, CallLogSettings{}, EventContext{}, Screening{}, HistoryLink{}};
  Configuration& c = state.config;
  LiveState& live = run.live;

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
  live.pass_day = DayOf(Now(run));

  run.modem.port = c.comport;
  run.modem.type_of_dial = c.type_of_dial;
  run.modem.port_lost = [&run](bool lost) { ShowPortLost(run, lost); };
  try {
    OpenModemPort(m, run.modem);
  } catch (const DosError& e) {
    if (e.number() != kDeviceUnavailable) throw;
    MonitorResult result;
    result.port_missing = true;
    return result;
  } catch (const LeaveMonitoring& leave) {
    if (!leave.stop_requested) return {};
    return StopRequested(state);
  }
  PortCloser closer{run};
  const LineGuard line_guard{run};
  JournalStart(m, c.comport, state.configuration_file_name);
  try {
    ResetModem(m, run.modem, c.modem_init_string);
    run.modem.keep_results = state.line_settings.caller_id;
    run.modem.read_caller_id = state.line_settings.caller_id;
    PrepareRun(run);
    UseRingSource(run, ChooseRingSource(m, run.modem, state.line_settings.ring_source));
    if (state.line_settings.caller_id) {
      // Whether the modem took the caller-ID command: at the end of the run and now.
      if (const std::string told = SwitchCallerIdOn(m, run.modem, c.modem_init_string); !told.empty()) {
        if (m.background != nullptr) m.background->Notice(told);
        m.journal.Report(told);
      }
    }
    StartScreening(run);
    SetMonitorMode(m, run.modem);
    if (LogsCalls(run.call_log)) PrepareCallLog(m, run.call_log);

    DiscardModemInput(m, run.modem);
    live.quit_requested = false;
    ReloadEnabledFlags(run);
    CreateStatusPanels(run);
    LineMonitoring(run);
    live.next_pass = Now(run);
    ShowPointer(run);
    live.last_input = Now(run);

    while (!live.quit_requested) LoopTurn(run);
    JournalEnd(m, false);
    LineStopped(run, std::nullopt);
    return {};
  } catch (const EndProgram& end) {
    LineStopped(run, end.code);
    MonitorResult result;
    result.end_program = true;
    result.exit_code = end.code;
    return result;
  } catch (const LeaveMonitoring& leave) {
    JournalEnd(m, leave.stop_requested);
    if (!leave.stop_requested) {
      LineStopped(run, std::nullopt);
      return {};
    }
    try {
      StopInOrder(run);
    } catch (const LeaveMonitoring&) {
      // The port is gone for good: nothing more to undo.
    }
    LineStopped(run, kStopRequestExitCode);
    return StopRequested(state);
  }
}

}  // namespace tv::monitor
