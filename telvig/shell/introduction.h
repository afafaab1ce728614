#pragma once
// The greeting shown on the first run of a freshly installed copy and with
// "/INTRO": framed panels appearing in the four quarters of the screen, two
// rings of the speaker, a closing note and a key wait. Start-up decides
// when it runs.

#include "platform/machine.h"

namespace tv {

struct TelvigState;

// Returns after the key and with the screen cleared in the configured
// colours.
void ShowIntroduction(Machine& machine, TelvigState& state);

}  // namespace tv
