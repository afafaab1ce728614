#include "telvig/monitor/history.h"

#include <cstdio>
#include <cstdlib>

#include "line/schedules.h"
#include "telvig/monitor/forwarding.h"
#include "telvig/monitor/journal_lines.h"
#include "telvig/monitor/run.h"

namespace tv::monitor::engine {
namespace {

// "1996-07-04 14:05:10" -> "1996-07-04T14:05:10"
std::string IsoTime(std::string time) {
  if (time.size() > 10 && time[10] == ' ') time[10] = 'T';
  return time;
}

std::string Fact(const EventFacts& facts, const char* name) {
  for (const auto& [key, value] : facts) {
    if (key == name) return value;
  }
  return "";
}

std::string RingSource(const Run& run) { return line::RingSourceName(run.events.ring_source); }

// Shows and journals a change between written and not written.
void Outcome(Run& run, const std::string& failure) {
  HistoryLink& link = run.history;
  if (failure == link.failure) return;
  const bool was_failing = !link.failure.empty();
  link.failure = failure;
  if (!failure.empty()) {
    run.machine.journal.Report("call history not written: " + failure);
  } else {
    run.machine.journal.Report("call history written again: " + link.store->file());
  }
  // The log's disk-full notice, when it shows, stays: it says more.
  if (was_failing != !failure.empty() && !run.call_log.disk_full) run.panels.ShowNotice(HistoryNotice(run));
}

// Today's answer-beep-hangup hours as the schedule editor has them, in
// 24-hour time; "" when it is off today (a day whose off time is the
// reset time 0, or whose on time lies after its off time, never holds).
std::string AnswerBeepHangupHours(const Run& run) {
  if (!run.live.answer_beep_hangup_enabled) return "";
  const ScheduleDay& day = DayEntry(run.config.answer_beep_hangup_schedule, Weekday(run));
  if (day.off == 0 || day.on > day.off) return "";
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d-%02d:%02d", day.on / 60, day.on % 60, day.off / 60, day.off % 60);
  return text;
}

// "" when no forwarding is configured: three-way mode uses the forward
// number but never forwards the line.
std::string ForwardingText(const Run& run) {
  if (run.config.forwarding == 0 && !PrivateForwardingConfigured(run)) return "";
  return run.history.forwarded ? "on" : "off";
}

void WriteLine(Run& run, store::LineRow row) {
  row.updated = NowText(run.machine, 'T');
  run.history.line = row;
  run.history.line_written_at = Now(run);
  Outcome(run, run.history.store->SetLine(row));
}

void Record(Run& run, const std::string& event, const EventFacts& facts, const std::string& time) {
  store::HistoryStore& store = *run.history.store;
  if (event == "forwarding") run.history.forwarded = Fact(facts, "TELVIGIL_FORWARDING") == "on";
  if (event == "call") {
    store::CallRow call;
    call.time = IsoTime(time);
    call.pattern = Fact(facts, "TELVIGIL_PATTERN");
    call.bursts = std::atoi(Fact(facts, "TELVIGIL_BURSTS").c_str());
    call.rings = std::atoi(Fact(facts, "TELVIGIL_RINGS").c_str());
    call.answering_machine = Fact(facts, "TELVIGIL_ANSWERING_MACHINE") == "yes";
    call.taken = Fact(facts, "TELVIGIL_TAKEN");
    call.number = Fact(facts, "TELVIGIL_NUMBER");
    call.name = Fact(facts, "TELVIGIL_NAME");
    call.source = RingSource(run);
    run.history.ringing = false;
    Outcome(run, store.AddCall(call));
    return;
  }
  store::EventRow row;
  row.time = IsoTime(time);
  row.event = event;
  for (const auto& [name, value] : facts) row.facts.emplace_back(FactKey(name), value);
  Outcome(run, store.AddEvent(row));
  // The page shows the switch at once, not at the next pass.
  if (event == "forwarding") KeepLine(run, false);
}

}  // namespace

void AttachHistory(Run& run) {
  const LineSettings& settings = run.state.line_settings;
  if (settings.history_file.empty()) return;
  run.history.store = std::make_unique<store::HistoryStore>(settings.history_file, store::LineName(settings.line_name));
  // A row left by a run that ended while a call rang.
  Outcome(run, run.history.store->ClearRinging());
  run.events.listener = [&run](const std::string& event, const EventFacts& facts, const std::string& time) {
    Record(run, event, facts, time);
  };
}

void WatchRinging(Run& run, line::MeasureSetup& setup) {
  if (!run.history.store) return;
  std::string since = NowText(run.machine, 'T');
  auto mark = [&run, since](const line::CallMeasurement& call) {
    store::Ringing ringing;
    ringing.since = since;
    if (call.caller.known()) {
      ringing.number = line::CallerIdText(call.caller.number);
      ringing.name = line::CallerIdText(call.caller.name);
    }
    ringing.source = RingSource(run);
    run.history.ringing = true;
    Outcome(run, run.history.store->SetRinging(ringing));
  };
  auto first = setup.after_first_burst;
  setup.after_first_burst = [mark, first](line::CallMeasurement& call) {
    mark(call);
    return first ? first(call) : true;
  };
  auto second = setup.after_second_burst;
  setup.after_second_burst = [mark, second](line::CallMeasurement& call) {
    mark(call);
    return second ? second(call) : true;
  };
}

void EndRinging(Run& run) {
  if (!run.history.store || !run.history.ringing) return;
  run.history.ringing = false;
  Outcome(run, run.history.store->ClearRinging());
}

void LineMonitoring(Run& run) {
  if (!run.history.store) return;
  store::LineRow row;
  row.state = "monitoring";
  row.since = NowText(run.machine, 'T');
  row.forwarding = ForwardingText(run);
  row.answer_beep_hangup = AnswerBeepHangupHours(run);
  WriteLine(run, row);
}

void KeepLine(Run& run, bool heartbeat) {
  HistoryLink& link = run.history;
  if (!link.store || link.line.state != "monitoring") return;
  store::LineRow row = link.line;
  row.forwarding = ForwardingText(run);
  row.answer_beep_hangup = AnswerBeepHangupHours(run);
  // After a failed write the file may be a new one, without the row.
  if (row.forwarding != link.line.forwarding || row.answer_beep_hangup != link.line.answer_beep_hangup ||
      (heartbeat && !link.failure.empty())) {
    WriteLine(run, row);
    return;
  }
  if (!heartbeat || Now(run) - link.line_written_at < 1.0) return;
  link.line.updated = NowText(run.machine, 'T');
  link.line_written_at = Now(run);
  Outcome(run, link.store->TouchLine(link.line.updated));
}

void LineStopped(Run& run, std::optional<int> exit_code) {
  if (!run.history.store || run.history.line.state != "monitoring") return;
  store::LineRow row = run.history.line;
  row.state = "stopped";
  row.exit_code = exit_code;
  WriteLine(run, row);
}

LineGuard::~LineGuard() {
  try {
    LineStopped(run, std::nullopt);
  } catch (...) {
    // On the way out of a failure: the row stays as it was, and its
    // heartbeat stops.
  }
}

std::string HistoryNotice(const Run& run) { return run.history.failure.empty() ? "" : kHistoryFailedNotice; }

}  // namespace tv::monitor::engine
