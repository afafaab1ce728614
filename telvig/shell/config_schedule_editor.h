#pragma once
// The schedule editor: one screen for the five day schedules. It edits a
// working copy of the chosen schedule with single keys and mouse clicks and
// writes all seven days back when the user leaves with "0".

#include "platform/machine.h"
#include "line/config.h"  // ScheduleKind

namespace tv {

struct TelvigState;

// Commands of the editor, from a key: -7 ... -1 select Saturday ... Sunday,
// 0 exit, 1-3 on-time hour / tens / units, 4-6 the same for the off time,
// 7 telephone number, 8 reset the day's times, 9 copy the day above,
// 10 notify message.
inline constexpr int kNoScheduleCommand = -100;

// The command of a key code (already upper-cased) for a kind, or
// kNoScheduleCommand: kind 3 has no "7", kind 5 neither "1"-"3" nor "7".
int ScheduleCommand(int kind, int key);

// Opens the editor for kind 1-5 (other kinds return at once). The screen
// and the text cursor are as before when it returns, the cursor hidden.
void EditSchedule(Machine& machine, TelvigState& state, int kind);

}  // namespace tv
