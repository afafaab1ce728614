#pragma once
// What the monitoring engine's feature files share: one run of monitoring
// (the machine, the program state, the open modem and what changes while
// it runs) and the small helpers every feature uses to report to the
// status panels. Only the engine's own files include this.

#include <string>

#include "platform/machine.h"
#include "telvig/telvig_state.h"
#include "telvig/monitor/call_log.h"
#include "telvig/monitor/event_command.h"
#include "telvig/monitor/screening.h"
#include "telvig/monitor/history.h"
#include "line/measure.h"
#include "line/modem.h"
#include "telvig/monitor/status_panels.h"

namespace tv::monitor::engine {

// The engine speaks the line library's words (Modem, MeasureCall ...) unprefixed.
using namespace line;

// Wake a little after a threshold so that "more than" holds on waking.
inline constexpr double kJustAfter = 0.01;

// An abort rule ends the program with the code.
struct EndProgram {
  int code = 0;
};

// Private forwarding of one call from a private caller.
enum class PrivateState {
  kWaiting,       // no call forwarded
  kForwarding,    // forwarding switched on for a private caller, waiting
                  // for the forwarded call (300 s at most)
  kReminderSeen,  // the forwarded call's reminder ring was seen; forwarding
                  // ends once the line has a dial tone again
};

// A three-way call to the forward number and its time limit. The warning
// tones count down the last minute.
enum class ThreeWayState {
  kIdle,      // no call
  kJoined,    // the call is joined; more than 60 s left
  kWarned60,  // the 60 s warning given
  kWarned30,  // the 30 s warning given
  kWarned15,  // the 15 s warning given; at the limit the call is cut
};

// What changes while monitoring runs.
struct LiveState {
  int minute_of_day = 0;  // at the last clock reading
  std::string hour_label;

  bool forwarding_enabled = false;
  bool notify_enabled = false;
  bool answer_beep_hangup_enabled = false;
  bool private_enabled = false;
  bool three_way_enabled = false;

  bool forwarding_on = false;
  bool private_window_open = false;
  PrivateState private_state = PrivateState::kWaiting;
  double private_deadline = 0;
  ThreeWayState three_way_state = ThreeWayState::kIdle;
  double three_way_deadline = 0;

  bool notify_armed = false;
  bool notify_pending = false;
  int notify_attempts = 0;
  bool answer_beep_hangup_active = false;
  bool wake_up_armed = false;

  bool quit_requested = false;
  double next_pass = 0;
  double last_input = 0;
  long pass_day = 0;  // day of the continuing clock at the last pass
  bool cursor_shown = false;
  bool blanked = false;

  bool panel_shown[8] = {};  // by Panel number
  // When the caller-ID packet screened last before a ring came.
  double screened_packet = -1;
};

struct Run {
  Machine& machine;
  TelvigState& state;
  Configuration& config;
  StatusPanels& panels;
  Modem modem;
  LiveState live;
  RingTimingRows ring_timing{};    // the configuration's, in seconds
  double end_of_call_window = 0;   // EndOfCallWindow
  CallLogSettings call_log;
  EventContext events;             // TELVIGIL_ON_EVENT
  Screening screening;             // TELVIGIL_CALLERS
  HistoryLink history;             // TELVIGIL_HISTORY
};

inline bool Shown(const Run& run, Panel panel) {
  return run.live.panel_shown[static_cast<int>(panel)];
}

// A panel line, when the panel is on the screen.
inline void Line(Run& run, Panel panel, int line, const std::string& text) {
  if (Shown(run, panel)) run.panels.SetPanelLine(panel, line, text);
}

// The hotkey's panel goes down when it is on the screen.
inline void PressDown(Run& run, Panel panel) {
  if (Shown(run, panel)) run.panels.PressDown(panel);
}

inline void Add(Run& run, Panel panel) {
  run.panels.AddPanel(panel);
  run.live.panel_shown[static_cast<int>(panel)] = true;
}

inline double Now(Run& run) { return run.machine.clock.Now(); }

inline int Weekday(const Run& run) { return run.state.weekday; }

inline double DelayAdjust(const Run& run) { return run.config.delay_adjust; }

inline double Pulse(const Run& run, double k) { return PulseAllowance(run.modem.type_of_dial, k); }

inline std::string Letter(const Run& run) {
  return std::string(1, DialLetter(run.modem.type_of_dial));
}

[[noreturn]] inline void EndWithCode(Run& run, int code) {
  // Chosen before the port and the log close, so that a failure on the way
  // out still ends with it.
  run.state.exit_code = code;
  ReportEvent(run.machine, run.events, "abort", AbortFacts(code));
  throw EndProgram{code};
}

}  // namespace tv::monitor::engine
