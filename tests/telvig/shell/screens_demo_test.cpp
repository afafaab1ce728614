// The bundled demo: its configuration is a valid file in the exact file
// format, and monitoring its line with it logs every call with the cadence
// and bursts the line rang, for over an hour.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/sim/scenario.h"
#include "line/config.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/transcript.h"
#include "tests/telvig/shell/screens_menu_run.h"

namespace tv {
namespace {

std::string ReadExample(const std::string& name) {
  return test::FileBytes(std::string(TELVIGIL_EXAMPLES_DIR) + "/" + name);
}

TEST(DemoConfiguration, ReadsAndWritesBackByteForByte) {
  const std::string bytes = ReadExample("demo.cfg");
  ASSERT_FALSE(bytes.empty());
  Configuration config;
  SetConfigurationDefaults(config);
  ParseConfiguration(bytes, config);
  EXPECT_EQ(FormatConfiguration(config), bytes);
  EXPECT_EQ(config.comport, 1);
  EXPECT_NE(config.log_all_calls, 0);
  EXPECT_EQ(config.log_file_name, "DEMO.LOG");
  EXPECT_NE(config.notify, 0);
  for (int day = 1; day <= 7; ++day) {
    EXPECT_TRUE(TodayWindow(config.notify_schedule, day, 0)) << day;
    EXPECT_TRUE(TodayWindow(config.notify_schedule, day, 1439)) << day;
    EXPECT_FALSE(TodayNumber(config.notify_schedule, day).empty()) << day;
  }
  EXPECT_EQ(config.forwarding, 0) << "forwarding would turn the demo's rings into reminder bursts";
  EXPECT_EQ(config.answer_beep_hangup, 0) << "it would cut every call after one ring";
  EXPECT_EQ(config.abort, 0);
}

// The demo line monitored with the demo configuration, as the demo runs it:
// every call the line rings is logged once, with its own cadence and its
// bursts, so the trained patterns tell the three apart and no call runs into
// the next.
TEST(DemoLine, RingsWithAllThreeCadencesForOverAnHourAndEveryCallIsLoggedWithItsCadence) {
  const std::string line_text = ReadExample("demo-line.scn");
  sim::ParseOptions options;
  options.line_only = true;
  options.start_date = Date{1996, 7, 4, 5};
  options.start_time = 14 * 3600.0;
  const sim::Scenario line = sim::ParseScenario(line_text, "demo-line.scn", options);

  std::vector<std::string> expected;  // "LL 8": cadence and bursts, in ring order
  std::map<std::string, int> calls;
  double first = -1, last = 0;
  for (const sim::ScenarioEvent& event : line.events) {
    if (event.kind != sim::EventKind::kRing) continue;
    ++calls[event.text];
    if (first < 0) first = event.time;
    last = event.time;
    const int bursts_per_ring = static_cast<int>(event.pattern.size() / 2);
    expected.push_back(event.text + " " + std::to_string(event.count * bursts_per_ring));
  }
  EXPECT_GT(calls["LL"], 0);
  EXPECT_GT(calls["SS"], 0);
  EXPECT_GT(calls["SL"], 0);
  EXPECT_GE(last - first, 3600.0);
  const int total = calls["LL"] + calls["SS"] + calls["SL"];
  EXPECT_LE((last - first) / (total - 1), 45.0) << "about one call every half minute";
  EXPECT_LE(first - 14 * 3600.0, 30.0) << "the first call comes soon after the start";

  // The simulated machine works on real files in the current folder.
  test::ScratchDirectory folder("telvig_demo");
  const std::string configuration = ReadExample("demo.cfg");
  screens_testing::RunMenu("limit 1996-07-04 16:00:00\n" + line_text, [&](TelvigState& state) {
    ParseConfiguration(configuration, state.config);
    state.monitoring_start_up_request = true;
  });
  std::vector<std::string> logged;
  for (const std::string& text : test::TextLines(test::FileBytes("DEMO.LOG"))) {
    // "Incoming Call SS 3 rings on 07-04-1996 at 14:05" (or "Answering Machine Call ...").
    const std::size_t call = text.find("Call ");
    const std::size_t rings = text.find(" rings");
    if (call == std::string::npos || rings == std::string::npos) continue;
    logged.push_back(text.substr(call + 5, rings - call - 5));
  }
  EXPECT_EQ(logged, expected);
}

}  // namespace
}  // namespace tv
