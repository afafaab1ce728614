// The ports closed, and the one way out of TELVIG with an exit code.

#include "telvig/telvig_state.h"

namespace tv {

void CloseAllFiles(Machine& machine) {
  for (int port = 1; port <= 4; ++port) {
    if (machine.ports.IsOpen(port)) machine.ports.Close(port);
  }
}

void EndWithCode(Machine& machine, TelvigState& state, int code) {
  state.exit_code = code;
  CloseAllFiles(machine);
  machine.screen.RestoreDosScreen();
  throw TelvigExit{code};
}

}  // namespace tv
