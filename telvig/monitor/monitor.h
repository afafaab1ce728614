#pragma once
// TELVIG's working mode: watch the line, measure and act on each call, and
// once a minute switch the scheduled features. The engine owns the modem
// port and the call log while it runs and reports every panel text to a
// StatusPanels sink; it never draws: what it cannot do (a missing port)
// it returns for the shell to show.

#include <string>

#include "platform/machine.h"
#include "telvig/telvig_state.h"
#include "telvig/monitor/status_panels.h"

namespace tv::monitor {

// How monitoring ended.
struct MonitorResult {
  // false: back to the main menu (Alt-Q, Alt-M, a missing port).
  // true: end the program with exit_code (an abort rule, or a stop request
  // from outside); state.exit_code already holds it and the port is
  // closed. The caller restores the DOS screen (EndWithCode).
  bool end_program = false;
  int exit_code = 0;
  // The configured COM port is not there: nothing was sent, and the
  // caller tells the user.
  bool port_missing = false;
};

// Exit code when the program is asked to stop from outside (SIGTERM,
// SIGHUP, SIGINT) while monitoring.
inline constexpr int kStopRequestExitCode = 0;
// An unattended start (no one to answer the menu) whose modem port is
// missing: a failure a script or service can tell apart from a fatal one
// (1), below every code a batch file branches on.
inline constexpr int kExitUnattendedPortMissing = 3;

// Runs until the user leaves or an abort rule ends the program. Called with
// the monitoring screen frame drawn and the abort time not yet passed
// (AbortTimePassed). Other failures (a log that cannot be written ...)
// propagate as DosError, with the port closed.
MonitorResult RunMonitor(Machine& m, TelvigState& state, StatusPanels& panels);

// The main menu's check before monitoring: true when today's abort time
// has passed (the weekday is read again first, as the menu may have been
// left open past midnight).
bool AbortTimePassed(Machine& m, TelvigState& state);

}  // namespace tv::monitor
