#pragma once
// The history store (TELVIGIL_HISTORY) beside the call log: one more
// listener of the events ReportEvent hands out, the ringing row while
// a call rings, and the line's row: monitoring since when, forwarding,
// today's answer-beep-hangup hours, and a heartbeat at every scheduler
// pass (59 s apart), so that a reader tells a monitor that died from one
// that runs. While a call rings, or a lost port is opened again, the
// heartbeat waits (a long call leaves a gap above a minute); the ringing
// row, or the journal, says why. A store that cannot be written never
// stops monitoring: the notice line and the journal say so once, and
// every later write tries again.

#include <memory>
#include <optional>
#include <string>

#include "line/measure.h"
#include "telvig/store/history_store.h"

namespace tv::monitor::engine {

struct Run;

struct HistoryLink {
  std::unique_ptr<store::HistoryStore> store;  // null without TELVIGIL_HISTORY
  std::string failure;                        // the last write's failure; "" when it went in
  bool ringing = false;                       // a ringing row is set
  bool forwarded = false;                     // the exchange forwards the line (the last switch)
  store::LineRow line;                        // as last written; state "" before monitoring began
  double line_written_at = 0;                 // when, on the continuing clock
};

// Opens the store the settings name and makes it a listener of run.events
// (called once run.events is set).
void AttachHistory(Run& run);

// The ringing row: set with the caller ID known after the first and the
// second burst of the measurement; the call's row clears it, and so does
// EndRinging when the measurement ended without one.
void WatchRinging(Run& run, line::MeasureSetup& setup);
void EndRinging(Run& run);
struct RingingGuard {
  Run& run;
  ~RingingGuard() { EndRinging(run); }
};

// The line's row: monitoring begins (after the enabled flags are read).
void LineMonitoring(Run& run);
// Each loop turn: the row again when what it says has changed (Alt-H, a
// new day's hours); else, when `heartbeat`, only its time, unless it was
// written in the last second. The loop beats before and after each pass,
// so that a pass that dials stretches no gap beyond the 59 s between two.
void KeepLine(Run& run, bool heartbeat);
// Monitoring has ended; with the exit code when the program ends with it.
void LineStopped(Run& run, std::optional<int> exit_code);
// Writes the stopped row when monitoring leaves by an exception (a fatal
// failure) before LineStopped was called.
struct LineGuard {
  Run& run;
  ~LineGuard();
};

// The notice the store's state asks for: kHistoryFailedNotice or "".
std::string HistoryNotice(const Run& run);

}  // namespace tv::monitor::engine
