// A simulated day of 1,000 incoming calls, watched the way the monitoring
// loop watches the line: waits for input or a ring, then the ring indicator
// followed burst by burst until the call is over.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/sim/sim.h"

namespace tv::sim {
namespace {

std::string DayOfCalls(int calls) {
  std::string text = "start 1996-07-04 00:00:00\nlimit 1996-07-05 00:00:00\n";
  static const char* const kPatterns[] = {"LL 4", "SS 2", "SL 1"};
  for (int i = 0; i < calls; ++i) text += "at +86 ring " + std::string(kPatterns[i % 3]) + "\n";
  return text;
}

void SimulatedDayOfCalls(benchmark::State& state) {
  const std::string scenario = DayOfCalls(1000);
  long calls = 0;
  long bursts = 0;
  for (auto _ : state) {
    SimMachine sim(scenario);
    Machine& m = sim.machine();
    try {
      while (true) {
        // The idle loop: one scheduler pass a minute unless the line rings.
        m.events.WaitInput(m.clock.Now() + 59, 1);
        if (!m.ports.Status(1).ring) continue;
        ++calls;
        // Each burst until no burst starts within 8 s.
        while (true) {
          m.ports.WaitRing(1, false, m.clock.Now() + 10);
          ++bursts;
          const double deadline = m.clock.Now() + 8;
          if (m.ports.WaitRing(1, true, deadline) >= deadline) break;
        }
      }
    } catch (const SimulationEnd&) {
    }
  }
  state.counters["calls_per_day"] = benchmark::Counter(static_cast<double>(calls) / state.iterations());
  state.counters["bursts_per_day"] = benchmark::Counter(static_cast<double>(bursts) / state.iterations());
}
BENCHMARK(SimulatedDayOfCalls)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tv::sim

BENCHMARK_MAIN();
