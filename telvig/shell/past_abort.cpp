/*
 * Asks whether the abort time has passed and, if so, shows a countdown before telling the menu
 * what to do. The start-up request in the state decides between ending the program and going back.
 */
#include "telvig/shell/past_abort.h"

#include <cstdio>
#include <string>

#include "telvig/monitor/monitor.h"
#include "ui/input.h"
#include "ui/video.h"

namespace tv::shell {

PastAbort CheckPastAbortTime(Machine& m, TelvigState& state) {
  if (!monitor::AbortTimePassed(m, state)) {
    state.monitoring_start_up_request = false;
    return PastAbort::kNotPassed;
  }
  const Configuration& c = state.config;
  const std::string text = "              Past Abort Time [KEY] (  )              ";
  const int attr = ui::ColorAttr(c.foreground_color, c.background_color);
  constexpr int kRow = 22;
  ui::PrintCentred(m.screen, kRow, 1, Screen::kColumns, text, attr);
  const double start = m.clock.Now();
  bool key = false;
  for (int remaining = 3; remaining > 0 && !key; --remaining) {
    char field[8];
    std::snprintf(field, sizeof field, "%2d", remaining);
    ui::PrintAt(m.screen, kRow, 50, field, attr);
    // Each deadline counts from the common start, so delays do not add up: 3 remaining ends at
    // start + 1, 1 remaining at start + 3.
    const double until = start + (4 - remaining);
    while (m.clock.Now() < until) {
      key = TakeKey(m.keyboard);
      if (key) break;
      if (m.events.StopRequested()) break;
      m.events.WaitInput(until, 0);
      // Mouse input is taken and dropped; only a key shortens the wait.
      m.mouse.TakeMotion();
      ui::TakeAllPresses(m);
    }
  }
  if (state.monitoring_start_up_request) {
    state.exit_code = 255;
    return PastAbort::kEndProgram;
  }
  return PastAbort::kBackToMenu;
}

}  // namespace tv::shell
