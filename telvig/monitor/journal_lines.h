#pragma once
// What monitoring tells the system log: one line for each event a user
// looking back at an unattended run wants to find. The events that also go
// to the event command are journaled by ReportEvent; the rest (start, end,
// a missing port) have a call of their own here.

#include <string>

#include "platform/machine.h"
#include "telvig/monitor/event_command.h"

namespace tv::monitor {

// "pattern" for TELVIGIL_PATTERN: the name without TELVIGIL_, in lower case.
std::string FactKey(const std::string& name);

// "call pattern=LL bursts=4 rings=4 answering_machine=yes": the event and
// its facts, the names without TELVIGIL_ and in lower case, a value with
// blanks, quotes, backslashes or "=" in quotes (QuotedValue: " and \ escaped).
std::string JournalEventText(const std::string& event, const EventFacts& facts);
void JournalEvent(Machine& m, const std::string& event, const EventFacts& facts);

// "monitoring COM1, configuration LINEX.CFG"
void JournalStart(Machine& m, int port, const std::string& configuration_file);
// "monitoring ended: back to the main menu" / "... asked to stop (exit code 0)"
void JournalEnd(Machine& m, bool stop_requested);
// "COM1 not found: unattended monitoring cannot start (exit code 3)"
void JournalPortMissing(Machine& m, int port);

}  // namespace tv::monitor
