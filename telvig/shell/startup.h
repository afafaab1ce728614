#pragma once
// TELVIG from the moment it is started until the main menu, and the one
// place every way out of the program passes through.

#include <functional>
#include <string>

#include "platform/machine.h"
#include "telvig/telvig_state.h"

namespace tv {

// The screens start-up hands over to; main.cpp fills them in. An empty hook
// is skipped (an empty main menu ends the program at once with code 0).
struct TelvigScreens {
  // ShowIntroduction: on the first run and with "/INTRO".
  std::function<void(Machine&, TelvigState&)> introduction;
  // The main menu. It ends the program through EndWithCode, or by returning
  // (the DOS screen is then restored and state.exit_code is the exit code).
  std::function<void(Machine&, TelvigState&)> main_menu;
  // The port-not-found line and its key wait, for a missing COM port that
  // no screen's resume point caught.
  std::function<void(Machine&, TelvigState&, int port)> port_not_found;
};

enum class StartUpResult { kHelpShown, kReady };

// Start-up, in order, on the state: screen, defaults, command line, help
// screen, switches, weekday, configuration file, colours, first-run test and
// introduction, mouse. Failures propagate (RunTelvig handles them).
StartUpResult StartTelvig(Machine& m, const std::string& command_tail, TelvigState& state,
                          const TelvigScreens& screens);

// The whole program: start-up, the main menu, and the failure handler around
// both. Returns the exit code.
int RunTelvig(Machine& m, const std::string& command_tail, const TelvigScreens& screens);

}  // namespace tv
