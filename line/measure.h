#pragma once
// Ring cadence classification: a ringing call is cut into bursts of the
// ring indicator, its first two bursts are matched against the trained
// patterns "LL", "SS" and "SL", and the call ends when no burst starts
// within the end-of-call window.

#include <array>
#include <functional>
#include <string>

#include "line/modem.h"

namespace tv::line {

// "LL", "SS", "SL" for 1-3 ("  " for anything else).
std::string PatternName(int pattern);

// Nearest trained pattern; ties go to the fallback (FALLBACK 2 = "SS",
// anything else "LL"). A tie of the two other patterns below the fallback
// returns *last_result again, or the fallback before any call was
// classified. Stores the result in *last_result.
int ClassifyRing(int* last_result, const RingTimingRows& table, int fallback, double ring1,
                 double pause1, double ring2);

// The rows with each untrained one (pause 2 at 86399) replaced by the
// standard ring: a source that cannot time a test call (RING results)
// still needs a shape for each ring and an end-of-call window.
RingTimingRows TrainedOrStandard(const RingTimingRows& rows);

// The larger pause of the home pattern + 0.5 s + DELAY ADJUST.
double EndOfCallWindow(const RingTimingRows& table, int home_pattern, double delay_adjust);

struct CallMeasurement {
  int ring_count = 0;  // bursts
  double ring1 = 0, pause1 = 0, ring2 = 0;
  int pattern = 0;     // 0 until classified
  bool taken = false;  // a callback ended the measurement (three-way)
  CallerId caller;     // what the modem reported before or after the first ring
};

struct MeasureSetup {
  RingTimingRows table{};
  int fallback = 1;
  double window = 0;          // EndOfCallWindow
  bool reclassify = false;    // ring-switch entries exist
  int* last_result = nullptr;  // the classifier's memory for the program run
  // After burst 1 ended / after burst 2 was classified. Returning false
  // ends the measurement (the call is taken).
  std::function<bool(CallMeasurement&)> after_first_burst;
  std::function<bool(CallMeasurement&)> after_second_burst;
  // Once a call, as soon as its caller ID has come (by the end of burst 1,
  // in the gap after it, or by the end of burst 2), else at the end of
  // burst 2; a call of one burst gets it at its end only with a caller ID.
  // It may change call.caller (a name given to the number).
  std::function<void(CallMeasurement&)> at_caller_id;
  // A caller ID that comes only after at_caller_id went without one (an SS
  // or SL ring's packet follows its second burst): once, as soon as it is
  // in, while the call still rings.
  std::function<void(CallMeasurement&)> late_caller_id;
  // The gaps are watched for the packet, so that these come while it
  // still rings.
  bool watch_caller_id = false;
};

// Run when the ring indicator was seen active; holds control for the whole
// call. Readings are on the continuing clock, so a call over midnight
// measures right.
CallMeasurement MeasureCall(Machine& m, Modem& modem, const MeasureSetup& setup);

// Bursts of a call of n rings of the pattern (1, 2 or 3 bursts a ring).
inline int BurstsOfRings(int rings, int pattern) { return rings * pattern; }

// Training a pattern from a test call. Once the call rings, each further
// ring-indicator edge may take this long; a call that stops before its
// third burst gives up after it.
inline constexpr double kTimingEdgeTimeout = 15.0;

enum class TestCallResult {
  kTimed,         // ring 1, pause 1, ring 2, pause 2 are in the times
  kKeyPressed,    // a key came before the call (it was read)
  kStoppedEarly,  // the call stopped before its third burst
};

// Waits on the open modem port for a test call, letting a ring already in
// progress pass, and times its first two bursts up to the start of the
// third, each edge after the same settle wait the live measurement uses.
// At the third burst the modem goes off-hook (ending the ringing) and 2 s
// later on-hook again with echo and result codes on. A stop request ends
// the wait with LeaveMonitoring. The port stays open.
TestCallResult TimeTestCall(Machine& m, Modem& modem, std::array<double, 4>& times);

}  // namespace tv::line
