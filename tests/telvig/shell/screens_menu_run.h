#pragma once
// Runs the main menu on a simulated machine with a state set up the way
// start-up leaves it, until the program ends or the scenario runs out.

#include <functional>
#include <memory>
#include <string>

#include "platform/sim/sim.h"
#include "telvig/telvig_state.h"
#include "telvig/shell/main_menu.h"
#include "ui/input.h"
#include "ui/video.h"

namespace tv::screens_testing {

struct MenuRun {
  std::unique_ptr<sim::SimMachine> sim;
  TelvigState state;
  bool exited = false;  // through EndWithCode
  int exit_code = -1;
  Screen& screen() { return sim->machine().screen; }
};

// Thursday 4 July 1996, 14:00.
inline constexpr const char* kStartLine = "start 1996-07-04 14:00:00\n";

// `prepare` may change the machine first (another background runner).
inline MenuRun RunMenu(const std::string& scenario_body,
                       const std::function<void(TelvigState&)>& setup = {},
                       const std::function<void(Machine&)>& prepare = {}) {
  MenuRun run;
  run.sim = std::make_unique<sim::SimMachine>(std::string(kStartLine) + scenario_body);
  Machine& m = run.sim->machine();
  if (prepare) prepare(m);
  SetConfigurationDefaults(run.state.config);
  run.state.weekday = m.clock.Today().weekday;
  if (setup) setup(run.state);
  const int normal = ui::ColorAttr(run.state.config.foreground_color, run.state.config.background_color);
  ui::FillBox(m.screen, 1, 1, Screen::kRows, Screen::kColumns, ' ', normal);
  run.state.mouse_present = ui::MouseStart(m, 3, 2, 21, 68);
  try {
    ShowMainMenu(m, run.state);
  } catch (const TelvigExit& e) {
    run.exited = true;
    run.exit_code = e.exit_code;
  } catch (const sim::SimulationEnd&) {
  }
  return run;
}

}  // namespace tv::screens_testing
