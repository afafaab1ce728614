#pragma once
// The user's command for each event (TELVIGIL_ON_EVENT): a call while it
// rings and when it has ended, a forwarding switch, a notification result,
// a wake-up call, an abort. The
// facts go into its environment; the machine's background runner starts it,
// so monitoring never waits for it.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "line/measure.h"
#include "platform/machine.h"

namespace tv::monitor {

using EventFacts = std::vector<std::pair<std::string, std::string>>;

// What every event says besides its own facts.
struct EventContext {
  std::vector<std::string> command;  // TELVIGIL_ON_EVENT; empty: no events
  line::RingSource ring_source = line::RingSource::kLine;
  std::string ring_source_reason;  // why that source was chosen
  // One more listener (the history store): the event, its facts, the time.
  std::function<void(const std::string&, const EventFacts&, const std::string&)> listener;
};

// "1996-07-04 14:05:10" of the clock; 'T' between them for ISO 8601.
std::string NowText(Machine& m, char between = ' ');

// Reports the event to the journal, then hands it to the background
// runner: TELVIGIL_EVENT = event, the facts, TELVIGIL_TIME ("1996-07-04
// 14:05:10"), TELVIGIL_RING_SOURCE ("line", "report", "distinctive" or
// "ring") and TELVIGIL_RING_SOURCE_REASON (why that one; both left out
// before a source was chosen). An abort starts ahead of every waiting
// run. Without a command or a runner only the journal hears of it (of a
// ring not even that: the call's line follows). The listener, when set,
// hears of every event but a ring after the journal.
void ReportEvent(Machine& m, const EventContext& context, const std::string& event, EventFacts facts);

// The facts of an abort: TELVIGIL_EXIT_CODE and TELVIGIL_REASON
// ("configuration abort", "automatic abort", "ring switch").
EventFacts AbortFacts(int code);

// The facts of a call: TELVIGIL_PATTERN, TELVIGIL_BURSTS, TELVIGIL_RINGS
// (bursts per ring of the pattern counted as one), TELVIGIL_ANSWERING_MACHINE
// (yes / no), TELVIGIL_TAKEN (three-way, answer-beep-hangup or blocked,
// when it was),
// TELVIGIL_NUMBER and TELVIGIL_NAME when the caller ID is known ("private"
// and "out of area" for P and O).
EventFacts CallFacts(const line::CallMeasurement& call, bool answering_machine, const std::string& taken);

// The facts of a call while it rings: TELVIGIL_PATTERN (once classified),
// TELVIGIL_BURSTS so far, TELVIGIL_NUMBER and TELVIGIL_NAME as for a call.
EventFacts RingFacts(const line::CallMeasurement& call);

}  // namespace tv::monitor
