#pragma once
// Answer-beep-hangup (quiet hours: answer, let the caller hear the tone,
// hang up) and wake-up calls.

#include "telvig/monitor/run.h"

namespace tv::monitor::engine {

// True while today's answer-beep-hangup window holds.
bool AnswerBeepHangupWindow(const Run& run);
// Scheduler pass: active with the window.
void AnswerBeepHangupArming(Run& run);
// MeasureCall's first callback point: answer right after the first burst,
// let the caller hear the answer tone for 4 s, hang up, and classify from
// that burst alone.
void AnswerBeepHangup(Run& run, CallMeasurement& call, const MeasureSetup& setup);
// The answer, the tone and the hang-up alone: 1 s after the burst that just
// ended. With caller ID it comes after the second burst (the packet is in
// by then), and for a call that screening blocks in quiet hours.
void AnswerToneHangUp(Run& run);

// Today's wake-up schedule entry.
const ScheduleDay& WakeUpDay(const Run& run);
// Monitoring starts: armed unless today's call time has passed.
void WakeUpArmingAtStart(Run& run);
// Midnight: armed again on a day with a number.
void WakeUpArmingAtMidnight(Run& run);
// Scheduler pass: a call from the day's on time until its off time.
void WakeUpCall(Run& run);
// Alt-W: no more calls today.
void WakeUpOff(Run& run);

}  // namespace tv::monitor::engine
