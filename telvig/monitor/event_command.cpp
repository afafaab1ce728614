/*
 * Turns what happened on the line into name/value facts and hands them on in a fixed order:
 * journal, then listener, then the environment of the user's command. The fact builders only
 * assemble lists from their arguments; ReportEvent does all the delivery. The history listener
 * looks facts up by these exact names, so a name changed here reads as empty there.
 */
#include "telvig/monitor/event_command.h"

#include "telvig/monitor/journal_lines.h"

#include <cmath>
#include <cstdio>

namespace tv::monitor {

std::string NowText(Machine& m, char between) {
  const Date date = m.clock.Today();
  // The date, the separator and the terminator take 12 of the 16 bytes for a four-digit year.
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d%c", date.year, date.month, date.day, between);
  return text + TimeText(m.clock.TimeOfDay());
}

void ReportEvent(Machine& m, const EventContext& context, const std::string& event, EventFacts facts) {
  // The call's own line follows a ring with every fact it had, and the
  // history keeps the ringing call in a row of its own.
  if (event != "ring") {
    JournalEvent(m, event, facts);
    if (context.listener) context.listener(event, facts, NowText(m));
  }
  if (context.command.empty() || m.background == nullptr) return;
  BackgroundRun run;
  run.argv = context.command;
  run.environment.emplace_back("TELVIGIL_EVENT", event);
  // Moving empties the strings in facts, so this must come after the journal and the listener,
  // which read the same list.
  for (auto& fact : facts) run.environment.push_back(std::move(fact));
  run.environment.emplace_back("TELVIGIL_TIME", NowText(m));
  if (!context.ring_source_reason.empty()) {
    run.environment.emplace_back("TELVIGIL_RING_SOURCE", line::RingSourceName(context.ring_source));
    run.environment.emplace_back("TELVIGIL_RING_SOURCE_REASON", context.ring_source_reason);
  }
  // The program ends after it: it must not wait behind other runs.
  run.first = event == "abort";
  m.background->Start(run);
}

EventFacts AbortFacts(int code) {
  // 255 is tested first because it also exceeds 250; 251 to 254 are automatic aborts, and 250 or
  // less is a ring switch.
  const char* reason = code == 255 ? "configuration abort" : code > 250 ? "automatic abort" : "ring switch";
  return {{"TELVIGIL_EXIT_CODE", std::to_string(code)}, {"TELVIGIL_REASON", reason}};
}

namespace {

void CallerFacts(const line::CallerId& caller, EventFacts& facts) {
  if (!caller.known()) return;
  facts.emplace_back("TELVIGIL_NUMBER", line::CallerIdText(caller.number));
  if (!caller.name.empty()) facts.emplace_back("TELVIGIL_NAME", line::CallerIdText(caller.name));
}

}  // namespace

EventFacts CallFacts(const line::CallMeasurement& call, bool answering_machine, const std::string& taken) {
  EventFacts facts;
  facts.emplace_back("TELVIGIL_PATTERN", line::PatternName(call.pattern));
  facts.emplace_back("TELVIGIL_BURSTS", std::to_string(call.ring_count));
  // Rounds up, so a ring cut short still counts: pattern 2 with 5 bursts gives (5 + 1) / 2 = 3
  // rings. A pattern outside 1 to 3 counts each burst as a ring.
  const int per_ring = call.pattern >= 1 && call.pattern <= 3 ? call.pattern : 1;
  facts.emplace_back("TELVIGIL_RINGS", std::to_string((call.ring_count + per_ring - 1) / per_ring));
  facts.emplace_back("TELVIGIL_ANSWERING_MACHINE", answering_machine ? "yes" : "no");
  if (!taken.empty()) facts.emplace_back("TELVIGIL_TAKEN", taken);
  CallerFacts(call.caller, facts);
  return facts;
}

EventFacts RingFacts(const line::CallMeasurement& call) {
  EventFacts facts;
  if (call.pattern != 0) facts.emplace_back("TELVIGIL_PATTERN", line::PatternName(call.pattern));
  facts.emplace_back("TELVIGIL_BURSTS", std::to_string(call.ring_count));
  CallerFacts(call.caller, facts);
  return facts;
}

}  // namespace tv::monitor
