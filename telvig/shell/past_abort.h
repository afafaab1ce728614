#pragma once
// The main menu's check before monitoring: when today's abort time has
// passed, "Past Abort Time [KEY]" on row 22 with a 3 s countdown (a key
// ends it early) over the menu screen, in the menu's colours.

#include "platform/machine.h"
#include "telvig/telvig_state.h"

namespace tv::shell {

enum class PastAbort {
  kNotPassed,   // start monitoring; the "/G:M" request is used up
  kBackToMenu,  // the message was shown; no monitoring
  kEndProgram,  // with "/G:M": end with 255 (state.exit_code is set)
};

PastAbort CheckPastAbortTime(Machine& m, TelvigState& state);

}  // namespace tv::shell
