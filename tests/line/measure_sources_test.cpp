// The same calls measured from the ring-indicator line and from the
// modem's cadence reports (a port without status lines) on the simulated
// machine: every measured value, the pattern and the caller ID agree, and a
// damaged caller-ID packet changes nothing but the caller ID.

#include <gtest/gtest.h>

#include <string>

#include "line/measure.h"
#include "line/modem.h"
#include "platform/sim/sim.h"

namespace tv::line {
namespace {

struct Measured {
  CallMeasurement call;
  RingSource source = RingSource::kLine;
  std::string told;  // what ChooseRingSource said
};

Measured MeasureOne(const std::string& ring, bool status_lines) {
  sim::SimMachine sim(std::string("start 1996-07-04 14:00:00\nlimit 1996-07-04 15:00:00\n") +
                          (status_lines ? "" : "statuslines no\n") + "at 14:00:10 ring " + ring + "\n",
                      "measure.scn");
  Machine& m = sim.machine();
  Modem modem;
  OpenModemPort(m, modem);
  ResetModem(m, modem, "+VCID=1");
  Measured out;
  out.told = ChooseRingSource(m, modem, RingSourceSetting::kAuto);
  modem.keep_results = true;  // caller ID wanted
  SetMonitorMode(m, modem);
  while (!RingLineActive(m, modem)) WaitInputOrRing(m, modem, m.clock.Now() + 60.0);
  MeasureSetup setup;
  setup.table = {{{2, 4, 2, 4}, {0.8, 0.4, 0.8, 4}, {0.4, 0.2, 0.8, 0.2}}};
  setup.window = EndOfCallWindow(setup.table, 1, 0);
  int last = 0;
  setup.last_result = &last;
  out.call = MeasureCall(m, modem, setup);
  out.source = modem.ring_source;
  return out;
}

struct CallCase {
  const char* name;
  std::string ring;
  int pattern;
  int bursts;
  std::string number;  // expected caller ID
};

class BothSources : public ::testing::TestWithParam<CallCase> {};

TEST_P(BothSources, MeasureTheSameCall) {
  const CallCase& c = GetParam();
  const Measured line = MeasureOne(c.ring, true);
  const Measured reports = MeasureOne(c.ring, false);
  ASSERT_EQ(line.source, RingSource::kLine);
  ASSERT_EQ(reports.source, RingSource::kReports);
  EXPECT_EQ(line.told, "");
  EXPECT_EQ(reports.told, "COM1: ring cadence from the modem's reports (AT+VDR=1,0)");
  for (const Measured* m : {&line, &reports}) {
    SCOPED_TRACE(m == &line ? "ring line" : "reports");
    EXPECT_EQ(m->call.pattern, c.pattern);
    EXPECT_EQ(m->call.ring_count, c.bursts);
    EXPECT_EQ(m->call.caller.number, c.number);
  }
  EXPECT_NEAR(reports.call.ring1, line.call.ring1, 1e-6);
  EXPECT_NEAR(reports.call.pause1, line.call.pause1, 1e-6);
  EXPECT_NEAR(reports.call.ring2, line.call.ring2, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BothSources,
    ::testing::Values(CallCase{"LL", "LL 4 from 5551212 \"SMITH JOHN\"", 1, 4, "5551212"},
                      CallCase{"SS", "SS 2 from P", 2, 4, "P"},
                      CallCase{"SL", "SL 2 from O", 3, 6, "O"},
                      CallCase{"OneBurst", "LL 1 from 5550100", 1, 1, "5550100"},
                      CallCase{"NoCallerId", "SS 3", 2, 6, ""}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

TEST(BothSources, ABrokenPacketGivesNoCallerIdAndTheSameTiming) {
  for (const bool status_lines : {true, false}) {
    SCOPED_TRACE(status_lines ? "ring line" : "reports");
    const Measured good = MeasureOne("LL 3 from 5551212 \"SMITH JOHN\"", status_lines);
    const Measured broken = MeasureOne("LL 3 from 5551212 \"SMITH JOHN\" broken", status_lines);
    EXPECT_EQ(good.call.caller.name, "SMITH JOHN");
    EXPECT_FALSE(broken.call.caller.known());
    EXPECT_EQ(broken.call.ring_count, 3);
    EXPECT_EQ(broken.call.pattern, good.call.pattern);
    EXPECT_DOUBLE_EQ(broken.call.ring1, good.call.ring1);
    EXPECT_DOUBLE_EQ(broken.call.pause1, good.call.pause1);
    EXPECT_DOUBLE_EQ(broken.call.ring2, good.call.ring2);
  }
}

}  // namespace
}  // namespace tv::line
