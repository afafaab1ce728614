// The bundled demo: its configuration is a valid file in the exact file
// format whose trained patterns tell the demo line's three cadences apart,
// and its line rings with all three for over an hour without calls running
// into each other.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/sim/scenario.h"
#include "line/config.h"
#include "line/measure.h"

namespace tv {
namespace {

std::string ReadExample(const std::string& name) {
  std::ifstream in(std::string(TELVIGIL_EXAMPLES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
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

TEST(DemoLine, RingsWithAllThreeCadencesForOverAnHourAndTheConfigurationTellsThemApart) {
  sim::ParseOptions options;
  options.line_only = true;
  options.start_date = Date{1996, 7, 4, 5};
  options.start_time = 14 * 3600.0;
  const sim::Scenario line = sim::ParseScenario(ReadExample("demo-line.scn"), "demo-line.scn", options);

  Configuration config;
  SetConfigurationDefaults(config);
  ParseConfiguration(ReadExample("demo.cfg"), config);
  line::RingTimingRows table{};
  for (int p = 0; p < 3; ++p)
    for (int k = 0; k < 4; ++k) table[p][k] = config.ring_timing_table[p][k];
  const double window = line::EndOfCallWindow(table, config.ring_cadence, config.delay_adjust);

  std::map<std::string, int> calls;
  double first = -1, last = 0, previous_end = 0;
  for (const sim::ScenarioEvent& event : line.events) {
    if (event.kind != sim::EventKind::kRing) continue;
    ++calls[event.text];
    if (first < 0) first = event.time;
    EXPECT_GE(event.time, previous_end) << "line " << event.line << " rings into the call before";
    double cycle = 0;
    for (double part : event.pattern) cycle += part;
    previous_end = event.time + cycle * event.count + window;
    last = event.time;

    const std::vector<double>& p = event.pattern;
    ASSERT_GE(p.size(), 2u);
    const double ring2 = p.size() >= 3 ? p[2] : p[0];
    int memory = 0;
    const int expected = event.text == "LL" ? 1 : event.text == "SS" ? 2 : 3;
    EXPECT_EQ(line::ClassifyRing(&memory, table, config.fallback, p[0], p[1], ring2), expected)
        << event.text;
  }
  EXPECT_GT(calls["LL"], 0);
  EXPECT_GT(calls["SS"], 0);
  EXPECT_GT(calls["SL"], 0);
  EXPECT_GE(last - first, 3600.0);
  const int total = calls["LL"] + calls["SS"] + calls["SL"];
  EXPECT_LE((last - first) / (total - 1), 45.0) << "about one call every half minute";
  EXPECT_LE(first - 14 * 3600.0, 30.0) << "the first call comes soon after the start";
}

}  // namespace
}  // namespace tv
