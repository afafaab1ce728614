#include "telvig/monitor/history.h"

#include <cstdlib>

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

void Record(Run& run, const std::string& event, const EventFacts& facts, const std::string& time) {
  store::HistoryStore& store = *run.history.store;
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

std::string HistoryNotice(const Run& run) { return run.history.failure.empty() ? "" : kHistoryFailedNotice; }

}  // namespace tv::monitor::engine
