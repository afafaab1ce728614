// The joined call counts down on the continuing clock: each state waits for
// the remaining time to drop below its step's threshold, sends the step's
// tone (or the hang-up) and moves on. The loop wakes for the next step
// through ThreeWayDue, so the countdown needs no polling.

#include "telvig/monitor/three_way.h"

#include "line/schedules.h"

namespace tv::monitor::engine {
namespace {

struct ThreeWayStep {
  ThreeWayState from;
  double threshold;  // remaining seconds below which the step is taken
  const char* command;
  const char* text;
  ThreeWayState to;
};

constexpr ThreeWayStep kThreeWaySteps[] = {
    {ThreeWayState::kJoined, 61.0, "ATX3DT9;", "ACTIVE (60)", ThreeWayState::kWarned60},
    {ThreeWayState::kWarned60, 31.0, "ATX3DT95;", "ACTIVE (30)", ThreeWayState::kWarned30},
    {ThreeWayState::kWarned30, 16.0, "ATX3DT951;", "ACTIVE (15)", ThreeWayState::kWarned15},
    {ThreeWayState::kWarned15, 0.0, "ATH;", "    O N    ", ThreeWayState::kIdle},
};

const ThreeWayStep* StepFrom(ThreeWayState state) {
  for (const ThreeWayStep& step : kThreeWaySteps) {
    if (step.from == state) return &step;
  }
  return nullptr;
}

}  // namespace

bool ThreeWayTrigger(Run& run, const CallMeasurement& call) {
  LiveState& live = run.live;
  if (call.pattern != run.config.ring_cadence || !live.three_way_enabled) return false;
  live.three_way_state = ThreeWayState::kJoined;
  Line(run, Panel::kPrivate, 4, "A C T I V E");
  const std::string dial = "ATX3D" + Letter(run) + "@!," +
                           TodayNumber(run.config.forward_schedule, Weekday(run)) + ",!;";
  SendCommand(run.machine, run.modem, dial);
  const double length = static_cast<double>(dial.size());
  run.machine.clock.Sleep(1.5 * length + length * Pulse(run, 1.0));
  live.three_way_deadline = Now(run) + 60.0 * run.state.three_way_minute_limit;
  // A one-minute limit starts inside the last minute.
  if (run.state.three_way_minute_limit == 1) live.three_way_state = ThreeWayState::kWarned60;
  return true;
}

double ThreeWayDue(const Run& run) {
  const ThreeWayStep* step = StepFrom(run.live.three_way_state);
  if (step == nullptr) return 1e18;
  return run.live.three_way_deadline - step->threshold + kJustAfter;
}

void ThreeWayTimers(Run& run) {
  LiveState& live = run.live;
  const ThreeWayStep* step = StepFrom(live.three_way_state);
  if (step == nullptr) return;
  if (live.three_way_deadline - Now(run) >= step->threshold) return;
  SendCommand(run.machine, run.modem, step->command);
  Line(run, Panel::kPrivate, 4, step->text);
  live.three_way_state = step->to;
  run.machine.clock.Sleep(4.0);
}

void HangUpThreeWay(Run& run) {
  run.live.three_way_state = ThreeWayState::kIdle;
  SendCommand(run.machine, run.modem, "ATH;");
}

}  // namespace tv::monitor::engine
