// The one way out of TELVIG with an exit code.

#include "telvig/config/telvig_state.h"

namespace tv {

void EndWithCode(Machine& machine, TelvigState& state, int code) {
  state.exit_code = code;
  for (int port = 1; port <= 4; ++port) {
    if (machine.ports.IsOpen(port)) machine.ports.Close(port);
  }
  machine.screen.RestoreDosScreen();
  throw TelvigExit{code};
}

}  // namespace tv
