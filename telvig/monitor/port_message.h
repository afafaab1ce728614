#pragma once
// The one-line report of a COM port that is not there, on row 24:
//   "***... COM 3 not found - [KEY] (Hint:Run Configuration #1) ...***"
// first blinking, steady after 1.5 s, then the key that dismisses it.

#include <string>

#include "platform/machine.h"
#include "telvig/monitor/status_panels.h"

namespace tv::monitor {

// The 80-character line for the port.
std::string PortNotFoundLine(int port);

// Draws the line in bright white on the background colour, waits for a key
// (consumed) and puts the cursor back. A stop request ends the key wait.
void ShowPortNotFound(Machine& m, int port, int background_color);

// The clock box text of the time now: hour label and minutes, "p 2:05".
std::string ClockBoxText(Clock& clock);

// While a port that failed mid-run is being reopened: the clock goes on and
// a notice says so; `lost` false takes the notice away.
std::string PortLostNotice(int port);
void ShowPortLost(Machine& m, StatusPanels& panels, int port, bool lost);

}  // namespace tv::monitor
