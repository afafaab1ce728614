#pragma once
// The configuration menu: one screen on which every setting of the
// configuration record is an item with a one-character key. Keys and clicks
// cycle or toggle values in place, open small edit fields, or open the
// schedule editor, the ring pattern timing and the modem search. "0" writes
// the configuration file and leaves; "Z" (or a click on the title rows)
// leaves without writing. Changes live in memory at once either way.

#include <string>

#include "platform/machine.h"

namespace tv {

struct TelvigState;

// Draws the menu, runs its input cycles and returns when the user leaves.
// A write failure of the configuration file throws DosError to the fatal
// handler.
void ShowConfigurationMenu(Machine& machine, TelvigState& state);

}  // namespace tv
