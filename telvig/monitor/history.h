#pragma once
// The history store (TELVIGIL_HISTORY) beside the call log: one more
// listener of the events ReportEvent hands out, and the ringing row while
// a call rings. A store that cannot be written never stops monitoring:
// the notice line and the journal say so once, and every later write
// tries again.

#include <memory>
#include <string>

#include "line/measure.h"
#include "telvig/store/history_store.h"

namespace tv::monitor::engine {

struct Run;

struct HistoryLink {
  std::unique_ptr<store::HistoryStore> store;  // null without TELVIGIL_HISTORY
  std::string failure;                        // the last write's failure; "" when it went in
  bool ringing = false;                       // a ringing row is set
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

// The notice the store's state asks for: kHistoryFailedNotice or "".
std::string HistoryNotice(const Run& run);

}  // namespace tv::monitor::engine
