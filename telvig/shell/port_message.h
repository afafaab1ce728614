#pragma once
// The one-line report of a COM port that is not there, on row 24:
//   "***... COM 3 not found - [KEY] (Hint:Run Configuration #1) ...***"
// first blinking, steady after 1.5 s, then the key that dismisses it.

#include <string>

#include "platform/machine.h"

namespace tv::shell {

// The 80-character line for the port.
std::string PortNotFoundLine(int port);

// Draws the line in bright white on the background colour, waits for a key
// (consumed) and puts the cursor back. A stop request ends the key wait.
void ShowPortNotFound(Machine& m, int port, int background_color);

}  // namespace tv::shell
