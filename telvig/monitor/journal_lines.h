#pragma once
// What monitoring tells the system log: one line for each event a user
// looking back at an unattended run wants to find. The engine makes one
// call per event; the texts are made here.

#include <string>

#include "platform/machine.h"
#include "telvig/monitor/call_log.h"
#include "telvig/monitor/status_panels.h"

namespace tv::monitor {

// "monitoring COM1, configuration LINEX.CFG"
void JournalStart(Machine& m, int port, const std::string& configuration_file);
// "call LL 4 rings, logged as an answering-machine call"
void JournalCall(Machine& m, int pattern, int ring_count, CallLogKind kind);
// "forwarding on to 5551212 (private forwarding)", "forwarding off (schedule)"
void JournalForwarding(Machine& m, Panel panel, bool on, const std::string& number);
// "notify 5550100 attempt 2: BUSY, again at the next pass": the modem's
// reply, and whether the notification is still pending after the attempt
// (or was the last one allowed).
void JournalNotify(Machine& m, const std::string& number, int attempt, const std::string& reply,
                   bool still_pending, bool last_attempt);
// "exit code 252: automatic abort on a call of pattern SS"
void JournalExit(Machine& m, int code);
// "monitoring ended: back to the main menu" / "... asked to stop (exit code 0)"
void JournalEnd(Machine& m, bool stop_requested);

// "COM1 not found: unattended monitoring cannot start"
void JournalPortMissing(Machine& m, int port);

// Why TELVIG ends with the code, as the exit-code table says.
std::string ExitCodeReason(int code);

}  // namespace tv::monitor
