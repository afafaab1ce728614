// Any bytes a program may send the simulated modem, with the clock moving
// between them, on a line that rings, loses its dial tone and is busy: the
// command parser takes every line, the modem never reports a change in the
// past, and once the line events are over it settles.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/sim/modem.h"
#include "platform/sim/scenario.h"

namespace {

class HandClock : public tv::Clock {
 public:
  double Now() override { return now_; }
  tv::Date Today() override { return {1996, 7, 4, 5}; }
  void Sleep(double seconds) override { now_ += seconds > 0 ? seconds : 0; }

 private:
  double now_ = 14 * 3600.0;
};

std::vector<tv::sim::ScenarioEvent> LineEvents() {
  const tv::sim::Scenario scenario = tv::sim::ParseScenario(
      "start 1996-07-04 14:00:00\n"
      "at 14:00:05 ring LL 2\n"
      "at 14:00:30 dialtone off\n"
      "at 14:00:40 dialtone on\n"
      "at 14:00:45 busy 2\n"
      "at 14:01:00 carrier on\n"
      "at 14:01:20 carrier off\n"
      "at 14:01:30 ring SL 1\n",
      "fuzz.scn");
  std::vector<tv::sim::ScenarioEvent> events;
  for (const tv::sim::ScenarioEvent& event : scenario.events) {
    if (scenario.IsLineEvent(event)) events.push_back(event);
  }
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<tv::sim::ScenarioEvent> events = LineEvents();
  HandClock clock;
  tv::sim::ModemLine modem(clock, 1, events, [](double, const std::string&) {});
  // 0xFF n: the clock moves on n / 8 seconds; any other byte is sent.
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 1 < size) {
      clock.Sleep(data[++i] / 8.0);
      (void)modem.ReadWaiting();
      (void)modem.Status();
    } else {
      modem.Write(std::string(1, static_cast<char>(data[i])));
    }
    if (modem.NextChange() < clock.Now()) std::abort();
  }
  // An hour after the last line event, and once the modem has answered what
  // it was sent last, nothing is left to happen by itself. The answer may
  // still be due when the input left the clock past that hour, so settle
  // from change to change; a day of virtual time is far more than any
  // dial or answer takes.
  clock.Sleep(events.back().time + 3600.0 - clock.Now());
  const double settled_by = clock.Now() + 86400.0;
  (void)modem.ReadWaiting();
  while (!modem.Idle() && clock.Now() < settled_by) {
    const double next = modem.NextChange();
    clock.Sleep((next > clock.Now() ? std::min(next, settled_by) : clock.Now() + 1.0) - clock.Now());
    (void)modem.ReadWaiting();
    (void)modem.Status();
  }
  if (!modem.Idle()) std::abort();
  return 0;
}
