// MeasureCall on the simulated line: burst and gap times, the end-of-call
// window, callbacks, and calls over midnight.

#include "tests/telvig/monitor/engine_harness.h"
#include "line/measure.h"
#include "line/modem.h"

namespace tv::monitor::testing {
namespace {

// Each test scripts a phone line, lets MeasureCall time the first call on it, and checks the
// bursts, gaps and pattern against the scripted cadence. The fixture brings the line to the first
// ring and reads the clock on both sides of the measurement, so tests can also check when it
// ended. The times are simulated, which is why most tolerances are as tight as 1e-9.
const RingTimingRows kTable{{{2, 4, 2, 4}, {0.8, 0.4, 0.8, 4}, {0.4, 0.2, 0.8, 0.2}}};

class MeasureTest : public EngineTest {
 protected:
  // Waits for the first ring of the scenario and measures that call.
  CallMeasurement Measure(const std::string& scenario, MeasureSetup setup) {
    // A test may call this in a loop, so each call starts with a new machine and a cleared modem.
    // The machine stays in the fixture, where a test can still look at its keyboard afterwards.
    sim_ = std::make_unique<sim::SimMachine>(scenario);
    Machine& m = sim_->machine();
    modem_ = Modem{};
    OpenModemPort(m, modem_);
    WaitRingLine(m, modem_, true, 1e9);
    started_ = m.clock.Now();
    setup.last_result = &last_;
    CallMeasurement call = MeasureCall(m, modem_, setup);
    ended_ = m.clock.Now();
    return call;
  }
  static MeasureSetup Setup(double delay_adjust = 0) {
    MeasureSetup setup;
    setup.table = kTable;
    // The window comes from the same table that classifies the call. With no adjustment it is 4.5
    // s, just over the 4 s pause of LL, so a normal gap doesn't end the call.
    setup.window = EndOfCallWindow(kTable, 1, delay_adjust);
    return setup;
  }
  Modem modem_;
  int last_ = 0;
  double started_ = 0, ended_ = 0;
};

TEST_F(MeasureTest, CallsOfEachCadence) {
  struct Case {
    const char* ring;
    int bursts, pattern;
    double ring1, pause1, ring2;
  };
  // ring_count counts bursts, not rings: SS 2 gives 2 x 2 = 4 and SL 3 gives 3 x 3 = 9.
  const Case cases[] = {
      {"LL 4", 4, 1, 2.0, 4.0, 2.0},
      {"SS 2", 4, 2, 0.8, 0.4, 0.8},
      {"SL 1", 3, 3, 0.4, 0.2, 0.8},
      {"SL 3", 9, 3, 0.4, 0.2, 0.8},
  };
  for (const Case& c : cases) {
    const CallMeasurement call =
        Measure(std::string("start 1996-07-04 14:00:00\nat 14:00:10 ring ") + c.ring + "\n", Setup());
    EXPECT_EQ(call.ring_count, c.bursts) << c.ring;
    EXPECT_EQ(call.pattern, c.pattern) << c.ring;
    EXPECT_NEAR(call.ring1, c.ring1, 1e-9) << c.ring;
    EXPECT_NEAR(call.pause1, c.pause1, 1e-9) << c.ring;
    EXPECT_NEAR(call.ring2, c.ring2, 1e-9) << c.ring;
    EXPECT_FALSE(call.taken) << c.ring;
  }
}

TEST_F(MeasureTest, SingleBurstEndsAfterTheWindowAndIsStillClassified) {
  const CallMeasurement call =
      Measure("start 1996-07-04 14:00:00\ncadence XX 0.5 30\nat 14:00:10 ring XX 1\n", Setup());
  EXPECT_EQ(call.ring_count, 1);
  EXPECT_NEAR(call.ring1, 0.5, 1e-9);
  EXPECT_NEAR(call.pause1, 4.5 + 0.1, 1e-9);  // the window, counted 0.1 s after the burst
  EXPECT_EQ(call.pattern, 1);
  EXPECT_NEAR(ended_ - started_, 0.5 + 0.1 + 4.5, 1e-9);
}

TEST_F(MeasureTest, DelayAdjustJoinsLongerGaps) {
  struct Case {
    double delay_adjust;
    int bursts;
  };
  // The scripted gap is 5.5 s: the 4.5 s window closes inside it, leaving one burst, while an
  // adjustment of 1.5 stretches the window past it and all three are joined.
  for (const Case& c : {Case{0, 1}, Case{1.5, 3}}) {
    const CallMeasurement call = Measure(
        "start 1996-07-04 14:00:00\ncadence LL 2.0 5.5\nat 14:00:10 ring LL 3\n", Setup(c.delay_adjust));
    EXPECT_EQ(call.ring_count, c.bursts) << c.delay_adjust;
  }
}

TEST_F(MeasureTest, ACallOverMidnightMeasuresRight) {
  const CallMeasurement call = Measure("start 1996-07-04 23:59:50\nat 23:59:59 ring LL 3\n", Setup());
  EXPECT_EQ(call.ring_count, 3);
  EXPECT_NEAR(call.ring1, 2.0, 1e-9);
  EXPECT_NEAR(call.pause1, 4.0, 1e-9);
  EXPECT_NEAR(call.ring2, 2.0, 1e-9);
  // The first burst runs from 23:59:59 to two seconds later, so the clock must count on past
  // midnight for the differences to stay positive.
  EXPECT_GT(ended_, kDaySeconds);
}

TEST_F(MeasureTest, CallbacksAndTheirPlaces) {
  MeasureSetup setup = Setup();
  std::vector<std::string> seen;
  setup.after_first_burst = [&](CallMeasurement& call) {
    seen.push_back("1:" + std::to_string(call.ring_count));
    return true;
  };
  setup.after_second_burst = [&](CallMeasurement& call) {
    seen.push_back("2:" + std::to_string(call.ring_count) + PatternName(call.pattern));
    return false;  // taken: the measurement ends here
  };
  const CallMeasurement call = Measure("start 1996-07-04 14:00:00\nat 14:00:10 ring SS 3\n", setup);
  EXPECT_EQ(seen, (std::vector<std::string>{"1:1", "2:2SS"}));
  EXPECT_TRUE(call.taken);
  EXPECT_EQ(call.ring_count, 2);
  // 0.8 + 0.4 + 0.8 = 2.0 s, with no end-of-call window added.
  EXPECT_NEAR(ended_ - started_, 2.0, 1e-9);  // right after the second burst
}

TEST_F(MeasureTest, UntrainedHomePatternALongGapEndsOnAKey) {
  // Times this long give a window that can't close before the key at 14:05:00, so only the key can
  // end the call.
  const RingTimingRows untrained{{{86399, 86399, 86399, 86399},
                                  {86399, 86399, 86399, 86399},
                                  {86399, 86399, 86399, 86399}}};
  MeasureSetup setup;
  setup.table = untrained;
  setup.window = EndOfCallWindow(untrained, 1, 0);
  const CallMeasurement call =
      Measure("start 1996-07-04 14:00:00\nat 14:00:10 ring LL 2\nat 14:05:00 key ALT-Q\n", setup);
  EXPECT_EQ(call.ring_count, 2);
  EXPECT_NEAR(ended_, 14 * 3600 + 300, 1.0);
  EXPECT_TRUE(sim_->machine().keyboard.KeyWaiting());  // left for the loop
}

}  // namespace
}  // namespace tv::monitor::testing
