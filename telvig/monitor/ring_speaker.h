#pragma once
// A telephone ring on the PC speaker: 12 repetitions of an 800-Hz and a
// 200-Hz tone of 0.75 clock tick each, about a second in all.

#include "platform/machine.h"

namespace tv::monitor {

// mode 0: ring and 4.06 s pause until a key; 101-199: mode - 100 rings,
// each with its pause, a key ends it after a pause; 201-299: a ring and four
// pauses of 1.015 s, repeated until mode - 200 seconds have passed (looked
// at after every tone and pause) or a key (after the fourth pause); any
// other mode: one ring. A key that ends it is consumed.
void RingSpeaker(Machine& m, int mode);

}  // namespace tv::monitor
