// Any bytes as a scenario file: the reader either reports the line it
// could not read or gives events in time order from the start on, each
// ring with its cadence; the same bytes as a simulated line on a real
// clock read the same way.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/sim/scenario.h"
#include "platform/sim/sim.h"

namespace {

void Check(const tv::sim::Scenario& scenario) {
  double previous = scenario.start_time;
  for (const tv::sim::ScenarioEvent& event : scenario.events) {
    if (event.time < previous) std::abort();
    previous = event.time;
    if (event.kind == tv::sim::EventKind::kRing && (event.pattern.empty() || event.count < 1)) {
      std::abort();
    }
  }
  if (scenario.has_limit && scenario.limit <= scenario.start_time) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    Check(tv::sim::ParseScenario(text, "fuzz.scn"));
  } catch (const tv::sim::ScenarioError&) {
  }
  tv::sim::ParseOptions line_only;
  line_only.line_only = true;
  line_only.start_date = {1996, 7, 4, 5};
  line_only.start_time = 14 * 3600.0;
  try {
    Check(tv::sim::ParseScenario(text, "fuzz.line", line_only));
  } catch (const tv::sim::ScenarioError&) {
  }
  return 0;
}
