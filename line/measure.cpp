// Call measurement. Every edge is taken from the continuing clock at the
// moment the ring indicator changes (Ports::WaitRing blocks for it), after
// the 0.1 s settling wait that follows each edge. A gap ends the call when
// no burst starts within the end-of-call window counted from 0.1 s after
// the end of the last burst.
//
// With an untrained home pattern the window is about a day; then a key
// typed during the gap ends the call, so Alt-Q is not stuck behind it.
//
// The edges come from the modem's ring source: the ring-indicator line, the
// modem's cadence reports, whose edges carry their own times (a burst start
// reported only with its end lies that burst's length back), or its RING
// results, each a ring of bursts ahead of the clock. What follows the edges
// is the same for all. Caller-ID text is read at the end of a burst and,
// when asked, in the gap after the first in short slices of the wait; an
// edge takes its time from the wait that saw it, so reading never shifts
// one. A packet that came before the first ring (read while idle) is the
// call's when it is at most 10 s older.

#include "line/measure.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tv::line {
namespace {

// Windows longer than this are an untrained home pattern.
constexpr double kLongWindow = 30.0;

int FallbackPattern(int fallback) { return fallback == 2 ? 2 : 1; }

// A distinctive RING result comes once the modem has heard the whole ring:
// the ring began that long before it.
double RingHeardLate(const Modem& modem, int pattern) {
  return modem.ring_source == RingSource::kDistinctive ? RingLength(modem.reports.rings, pattern) : 0.0;
}

struct Gap {
  bool burst = false;  // a new burst started
  double end = 0;      // when the wait ended
};

// `late`: how long after the end of the last burst it was seen (a reported
// edge can be seen after the settle wait that the ring line has before it);
// the window counts from the edge all the same.
// `between`, when given, is called every kWatchSlice while no burst came
// (it reads the modem's text); it returns false once it need not be.
constexpr double kWatchSlice = 0.25;

Gap WaitForBurst(Machine& m, Modem& modem, double window, double late,
                 const std::function<bool()>& between = {}) {
  m.clock.Sleep(0.1);
  const double deadline = m.clock.Now() - late + window;
  const bool keys_end_it = window > kLongWindow;
  bool watching = static_cast<bool>(between);
  for (;;) {
    double slice_end = keys_end_it ? std::min(deadline, m.clock.Now() + 1.0) : deadline;
    if (watching) slice_end = std::min(slice_end, m.clock.Now() + kWatchSlice);
    if (const std::optional<double> at = NextRingEdge(m, modem, true, slice_end)) return {true, *at};
    const double at = m.clock.Now();
    if (at >= deadline) return {false, at};
    if (keys_end_it && m.keyboard.KeyWaiting()) return {false, at};
    if (watching) watching = between();
  }
}

struct BurstEnd {
  double time = 0;
  double late = 0;  // seen this long after it (0 for the ring line)
};

BurstEnd WaitBurstEnd(Machine& m, Modem& modem) {
  m.clock.Sleep(0.1);
  const double end = *NextRingEdge(m, modem, false, 1e18);
  const double late = modem.ring_source != RingSource::kLine ? std::max(0.0, m.clock.Now() - end) : 0.0;
  return {end, late};
}

// After the settle wait, the next edge to `active`; false when the call
// stopped and no edge came in time. t is the clock at the edge.
bool NextTestCallEdge(Machine& m, Modem& modem, bool active, double& t) {
  m.clock.Sleep(0.1);
  const std::optional<double> edge = NextRingEdge(m, modem, active, m.clock.Now() + kTimingEdgeTimeout);
  if (edge) t = *edge;
  return edge.has_value();
}

}  // namespace

std::string PatternName(int pattern) {
  static const std::string kNames = " LLSSSL";
  if (pattern < 1 || pattern > 3) return "  ";
  return kNames.substr(2 * pattern - 1, 2);
}

int ClassifyRing(int* last_result, const RingTimingRows& table, int fallback, double ring1,
                 double pause1, double ring2) {
  if (ring2 < 0) ring2 = 0;
  double d[4] = {0, 0, 0, 0};
  for (int p = 1; p <= 3; ++p) {
    const auto& row = table[p - 1];
    d[p] = std::fabs(pause1 - row[1]) + std::fabs(ring1 - row[0]) + std::fabs(ring2 - row[2]);
  }
  int result = 0;
  const int first = FallbackPattern(fallback);
  const int a = first == 1 ? 2 : 1;  // the two others
  const int b = 3;
  if (d[first] <= d[a] && d[first] <= d[b]) {
    result = first;
  } else if (d[a] < d[first] && d[a] < d[b]) {
    result = a;
  } else if (d[b] < d[first] && d[b] < d[a]) {
    result = b;
  } else {
    // The two others tie below the fallback.
    result = (last_result != nullptr && *last_result != 0) ? *last_result : first;
  }
  if (last_result != nullptr) *last_result = result;
  return result;
}

RingTimingRows TrainedOrStandard(const RingTimingRows& rows) {
  constexpr double kUntrained = 86399.0;
  RingTimingRows result = rows;
  for (std::size_t p = 0; p < result.size(); ++p) {
    if (result[p][3] >= kUntrained - 0.5) result[p] = kStandardRings[p];
  }
  return result;
}

double EndOfCallWindow(const RingTimingRows& table, int home_pattern, double delay_adjust) {
  const int p = (home_pattern >= 1 && home_pattern <= 3) ? home_pattern : 1;
  return std::max(table[p - 1][1], table[p - 1][3]) + 0.5 + delay_adjust;
}

CallMeasurement MeasureCall(Machine& m, Modem& modem, const MeasureSetup& setup) {
  CallMeasurement call;
  // A RING result says its pattern itself; the bursts it stands for are
  // shaped after that pattern, so the classifier would only say it again
  // (or, from an untrained table, say something else).
  const bool told = modem.ring_source == RingSource::kDistinctive || modem.ring_source == RingSource::kRings;
  const int told_pattern = modem.reports.pattern >= 1 && modem.reports.pattern <= 3 ? modem.reports.pattern : 1;
  const auto classify = [&](double r1, double p1, double r2) {
    if (told) {
      call.pattern = told_pattern;
      if (setup.last_result != nullptr) *setup.last_result = told_pattern;
      return;
    }
    call.pattern = ClassifyRing(setup.last_result, setup.table, setup.fallback, r1, p1, r2);
  };

  const double start1 = RingStartTime(m, modem);
  // A packet sent before the first ring (the UK, DTMF countries) is this
  // call's; an older one belongs to no call.
  ReadModemReports(m, modem);
  call.caller = TakeCallerId(modem.reports, start1 - RingHeardLate(modem, told_pattern) - kCallerIdBeforeRing);
  // The first packet of the call stands.
  const auto caller_id = [&] {
    if (call.caller.known()) return;
    ReadModemReports(m, modem);
    const CallerId later = TakeCallerId(modem.reports, start1);
    if (!call.caller.known()) call.caller = later;
  };
  bool noticed = false;
  const auto notice = [&] {
    if (noticed || !setup.at_caller_id) return;
    noticed = true;
    setup.at_caller_id(call);
  };
  const auto notice_when_known = [&] {
    caller_id();
    if (call.caller.known()) notice();
    return !noticed;
  };
  call.ring_count = 1;
  const BurstEnd burst1 = WaitBurstEnd(m, modem);
  const double end1 = burst1.time;
  call.ring1 = end1 - start1;
  if (setup.at_caller_id) notice_when_known();
  if (setup.after_first_burst && !setup.after_first_burst(call)) {
    call.taken = true;
    caller_id();
    return call;
  }

  const bool watch = setup.watch_caller_id && setup.at_caller_id && !noticed;
  Gap gap = WaitForBurst(m, modem, setup.window, burst1.late,
                         watch ? std::function<bool()>(notice_when_known) : std::function<bool()>());
  const double start2 = gap.end;
  if (!gap.burst) {
    if (setup.reclassify || call.pattern == 0) classify(call.ring1, start2 - end1, 0);
    call.pause1 = start2 - end1;
    if (setup.at_caller_id) {
      notice_when_known();
    } else {
      caller_id();
    }
    return call;
  }
  call.ring_count = 2;
  BurstEnd last = WaitBurstEnd(m, modem);
  call.pause1 = start2 - end1;
  call.ring2 = last.time - start2;
  classify(call.ring1, call.pause1, call.ring2);
  caller_id();  // it came between the first two rings
  notice();
  if (setup.after_second_burst && !setup.after_second_burst(call)) {
    call.taken = true;
    return call;
  }
  bool late = setup.late_caller_id && !call.caller.known();
  const auto late_when_known = [&] {
    caller_id();
    if (!call.caller.known()) return true;
    late = false;
    setup.late_caller_id(call);
    return false;
  };
  for (;;) {
    const bool watch_late = setup.watch_caller_id && late;
    gap = WaitForBurst(m, modem, setup.window, last.late,
                       watch_late ? std::function<bool()>(late_when_known) : std::function<bool()>());
    if (!gap.burst) break;
    ++call.ring_count;
    last = WaitBurstEnd(m, modem);
    if (late) late_when_known();
  }
  // Classified again from the same values when ring-switch entries exist:
  // the result cannot change, but the last result is refreshed.
  if (setup.reclassify) classify(call.ring1, call.pause1, call.ring2);
  // A packet late for burst 2 (an SS or SL ring's second burst comes
  // before the silence that carries it) is still this call's.
  if (!call.caller.known()) caller_id();
  return call;
}

TestCallResult TimeTestCall(Machine& m, Modem& modem, std::array<double, 4>& times) {
  // A ring already in progress is let pass; then wait for the test call.
  // A key leaves without changing anything.
  const double listening = m.clock.Now();
  while (RingLineActive(m, modem)) {
    if (TakeKey(m.keyboard)) return TestCallResult::kKeyPressed;
    WaitRingLine(m, modem, false, m.clock.Now() + 1.0);
  }
  for (;;) {
    if (TakeKey(m.keyboard)) return TestCallResult::kKeyPressed;
    if (RingLineActive(m, modem)) {
      if (RingStartTime(m, modem) >= listening) break;
      // A burst the modem reported only as it ended began before: let it pass too.
      WaitRingLine(m, modem, false, m.clock.Now() + 1.0);
      continue;
    }
    if (m.events.StopRequested()) throw LeaveMonitoring{true};
    WaitInputOrRing(m, modem, m.clock.Now() + 60.0);
    // Clicks are not a way out here; drop them so that none acts on the
    // screen afterwards.
    m.mouse.TakeMotion();
    for (int button = 0; button < 3; ++button) m.mouse.TakePressCount(button);
  }

  // Once the call rings only a call that stops early ends the wait for an
  // edge; the keyboard is not read.
  double t[5] = {RingStartTime(m, modem), 0, 0, 0, 0};
  for (int edge = 1; edge <= 4; ++edge) {
    if (!NextTestCallEdge(m, modem, edge % 2 == 0, t[edge])) {
      SendCommand(m, modem, "ATE1Q0H0");
      return TestCallResult::kStoppedEarly;
    }
  }
  // Off-hook ends the ringing of the test call; then hang up again.
  SendCommand(m, modem, "ATH1");
  m.clock.Sleep(2.0);
  SendCommand(m, modem, "ATE1Q0H0");
  for (std::size_t i = 0; i < 4; ++i) times[i] = t[i + 1] - t[i];
  return TestCallResult::kTimed;
}

}  // namespace tv::line
