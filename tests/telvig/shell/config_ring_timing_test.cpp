/*
 * Runs the ring timing screen and the modem search on a simulated machine and checks the screen
 * rows, the configuration and the transcript of port traffic they leave behind. A test hands
 * scenario text to Time, Search or Menu, which put a fixed start time in front so that absolute
 * times in the transcript can be compared. These helpers return true only when the screen function
 * came back; false means the scenario ran out while it still waited. The configuration lives in
 * the fixture's state and outlasts a run, so a test that runs a second time resets it first.
 */
#include "telvig/shell/config_ring_timing.h"

#include <gtest/gtest.h>

#include "telvig/shell/config_menu.h"
#include "tests/telvig/shell/config_test_util.h"

namespace tv::testing {
namespace {

const char* kStart = "start 1996-07-04 09:05:00\n";
// A PC tick is 1/18.2 s, about 0.055 s, so this tolerance in seconds accepts a value one tick off
// but not two (0.11).
constexpr double kClockStep = 0.06;  // about one PC clock tick

class RingTimingTest : public ConfigScreenTest {
 protected:
  bool Time(int pattern, const std::string& events) {
    return Run(std::string(kStart) + events,
               [pattern](Machine& m, TelvigState& s) { TimeRingPattern(m, s, pattern); });
  }
  bool Search(const std::string& events) {
    return Run(std::string(kStart) + events, [this](Machine& m, TelvigState& s) {
      // The marker shows whether row 24 is put back after a message. If the scenario ends inside
      // FindModem, the exception skips the last assignment and took_ stays 0.
      ui::PrintAt(m.screen, 24, 1, "bottom row of the menu", 0x71);
      started_ = m.clock.Now();
      FindModem(m, s);
      took_ = m.clock.Now() - started_;
    });
  }
  // The menu goes on waiting for keys, so its tests expect false: the scenario ends with the menu
  // still up, and its rows can then be read.
  bool Menu(const std::string& events) {
    return Run(std::string(kStart) + events,
               [](Machine& m, TelvigState& s) { ShowConfigurationMenu(m, s); });
  }
  bool Has(const std::string& text) const { return Transcript().find(text) != std::string::npos; }
  // Three patterns of four values, none trained. Comparing the whole table with this proves that
  // no row was touched.
  const RingTimingTable untrained_ = RingTimingTable{{{kUntrainedTiming, kUntrainedTiming,
                                                        kUntrainedTiming, kUntrainedTiming},
                                                       {kUntrainedTiming, kUntrainedTiming,
                                                        kUntrainedTiming, kUntrainedTiming},
                                                       {kUntrainedTiming, kUntrainedTiming,
                                                        kUntrainedTiming, kUntrainedTiming}}};
  double started_ = 0;
  double took_ = 0;
};

TEST_F(RingTimingTest, Screen) {
  EXPECT_FALSE(Time(2, ""));  // waits for the test call
  EXPECT_EQ(Row(1), kTL + Repeat(kH, 78) + kTR);
  // The corner at column 10 and 58 dashes in 11 to 68 put the right corner at 69, in line with the
  // sides below. The inner box ends at 15 + 48 + 1 = 64 in the same way.
  EXPECT_EQ(Row(2), FramedRow({{10, kTL + Repeat(kH, 58) + kTR}}));
  EXPECT_EQ(Row(3), FramedRow({{10, kV}, {28, kRight + " SS Ring Configuration " + kLeft}, {69, kV}}));
  EXPECT_EQ(Row(4), FramedRow({{10, kBL + Repeat(kH, 58) + kBR}}));
  EXPECT_EQ(Row(5), FramedRow({{15, kTL + Repeat(kH, 48) + kTR}}));
  EXPECT_EQ(Row(6), FramedRow({{15, kV}, {33, "Ring Modem Line"}, {64, kV}}));
  EXPECT_EQ(Row(7), FramedRow({{15, kV}, {22, "Telvigil will hang up when finished."}, {64, kV}}));
  EXPECT_EQ(Row(8), FramedRow({{15, kV}, {36, "(3 rings)"}, {64, kV}}));
  EXPECT_EQ(Row(9), FramedRow({{15, kBL + Repeat(kH, 48) + kBR}}));
}

struct TrainCase {
  const char* name;
  int pattern;
  const char* call;  // scenario lines of the test call
  // Seconds of first burst, gap, second burst, and gap up to the third burst. For SS the third
  // burst opens the second ring, so the last value is the long 4.0 pause; for SL it still belongs
  // to the first ring, so the last value is only 0.2.
  std::array<float, 4> trained;
};

const TrainCase kTrainCases[] = {
    {"NormalCadence", 1, "at 09:05:20 ring LL 3\n", {2.0f, 4.0f, 2.0f, 4.0f}},
    {"ShortShort", 2, "at 09:05:20 ring SS 2\n", {0.8f, 0.4f, 0.8f, 4.0f}},
    {"ShortLongShort", 3, "at 09:05:20 ring SL 2\n", {0.4f, 0.2f, 0.8f, 0.2f}},
    {"OwnCadence", 1, "cadence LL 1.5 3.0\nat 09:05:20 ring LL 3\n", {1.5f, 3.0f, 1.5f, 3.0f}},
    // A ring already in progress when the timing starts is let pass.
    {"RingInProgressLetPass", 1, "at 09:05:05 ring LL 1\nat 09:05:30 ring LL 3\n",
     {2.0f, 4.0f, 2.0f, 4.0f}},
};

// GoogleTest finds this through the namespace of TrainCase and prints the case name on a failure
// instead of the raw bytes.
void PrintTo(const TrainCase& c, std::ostream* os) { *os << c.name; }

class RingTraining : public RingTimingTest, public ::testing::WithParamInterface<TrainCase> {};

TEST_P(RingTraining, TrainsTheRowFromTheTestCall) {
  const TrainCase& c = GetParam();
  ASSERT_TRUE(Time(c.pattern, c.call));
  // Patterns count from 1 and table rows from 0, so pattern 2 trains row 1.
  const auto& row = state.config.ring_timing_table[static_cast<std::size_t>(c.pattern - 1)];
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(row[static_cast<std::size_t>(i)], c.trained[static_cast<std::size_t>(i)], kClockStep)
        << "value " << i;
  }
  // The other rows stay untrained.
  for (int p = 1; p <= 3; ++p) {
    if (p == c.pattern) continue;
    EXPECT_EQ(state.config.ring_timing_table[static_cast<std::size_t>(p - 1)],
              untrained_[static_cast<std::size_t>(p - 1)]);
  }
  // Reset, quiet mode, then off-hook at the third burst and hang up.
  const std::string& t = Transcript();
  const std::size_t atz = t.find("COM1 > ATZ");
  const std::size_t quiet = t.find("COM1 > ATE0Q1");
  const std::size_t offhook = t.find("COM1 > ATH1");
  // Besides hanging up (H0), this command takes back the earlier E0Q1, turning echo and result
  // codes on again.
  const std::size_t hangup = t.find("COM1 > ATE1Q0H0");
  // These must come before the order checks: npos is the largest value, so a missing hang-up would
  // otherwise pass as coming last.
  ASSERT_NE(atz, std::string::npos) << t;
  ASSERT_NE(quiet, std::string::npos) << t;
  ASSERT_NE(offhook, std::string::npos) << t;
  ASSERT_NE(hangup, std::string::npos) << t;
  EXPECT_LT(atz, quiet);
  EXPECT_LT(quiet, offhook);
  EXPECT_LT(offhook, hangup);
  EXPECT_TRUE(Has("COM1 CLOSE")) << t;
}

// Applies to every TEST_P of RingTraining, including the one that follows. GoogleTest wants the
// generated names unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Patterns, RingTraining, ::testing::ValuesIn(kTrainCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(RingTraining, TrainsTheSameRowFromTheModemsReports) {
  const TrainCase& c = GetParam();
  const std::size_t row = static_cast<std::size_t>(c.pattern - 1);
  ASSERT_TRUE(Time(c.pattern, c.call));
  // A copy, since the reset in the next line would change a reference along with the table.
  const auto from_line = state.config.ring_timing_table[row];
  // Without this the row trained by the first run would still be there, and the second run could
  // pass without storing anything.
  state = TelvigState{};
  ASSERT_TRUE(Time(c.pattern, std::string("statuslines no\n") + c.call));
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(state.config.ring_timing_table[row][i], from_line[i], 1e-5) << "value " << i;
  }
  // The reports are asked for, and result codes stay on for them.
  EXPECT_TRUE(Has("COM1 > AT+VDR=1,0\n")) << Transcript();
  EXPECT_TRUE(Has("COM1 > ATE0Q0\n")) << Transcript();
  EXPECT_TRUE(Has("COM1 > ATH1\n")) << Transcript();
}

TEST_F(RingTimingTest, ModemInitStringGoesWithTheReset) {
  // Stored without the AT prefix, which is added on sending: the port sees ATS7=45.
  state.config.modem_init_string = "S7=45";
  ASSERT_TRUE(Time(1, "at 09:05:20 ring LL 3\n"));
  // Reset: 2 s, ATZ, 2 s, the init string; 2 s more, quiet mode. The third
  // burst starts at 09:05:32: off-hook then, hang up 2 s later.
  EXPECT_TRUE(Has("09:05:00.000 COM1 OPEN\n09:05:02.000 COM1 > ATZ\n")) << Transcript();
  EXPECT_TRUE(Has("09:05:04.000 COM1 > ATS7=45\n")) << Transcript();
  EXPECT_TRUE(Has("09:05:06.000 COM1 > ATE0Q1\n")) << Transcript();
  // The call starts at 09:05:20 and one LL ring takes 2 + 4 s, so the third burst begins at 20 + 2
  // * 6 = 32.
  EXPECT_TRUE(Has("09:05:32.000 COM1 > ATH1\n")) << Transcript();
  EXPECT_TRUE(Has("09:05:34.000 COM1 > ATE1Q0H0\n")) << Transcript();
  EXPECT_TRUE(Has("09:05:34.000 COM1 CLOSE\n")) << Transcript();
}

TEST_F(RingTimingTest, KeyBeforeTheCallStoresNothing) {
  ASSERT_TRUE(Time(1, "at 09:05:10 key SPACE\nat 09:05:20 ring LL 3\n"));
  EXPECT_EQ(state.config.ring_timing_table, untrained_);
  // A key left in the buffer would go to whatever screen reads the keyboard next.
  EXPECT_FALSE(m().keyboard.KeyWaiting());  // the key was consumed
  EXPECT_FALSE(Has("ATH1"));
  EXPECT_TRUE(Has("COM1 CLOSE"));
}

TEST_F(RingTimingTest, CallStoppingBeforeTheThirdBurstGivesUp) {
  // Two bursts only, at 09:05:20 to 22 and 09:05:26 to 28. The key is there to dismiss the closing
  // message, long after the wait for a third burst has run out.
  ASSERT_TRUE(Time(1, "at 09:05:20 ring LL 2\nat 09:06:30 key ENTER\n"));
  EXPECT_EQ(state.config.ring_timing_table, untrained_);
  EXPECT_EQ(Row(6), FramedRow({{15, kV}, {21, "Ringing stopped before the third ring."}, {64, kV}}));
  EXPECT_EQ(Row(7), FramedRow({{15, kV}, {33, "Nothing stored."}, {64, kV}}));
  EXPECT_EQ(Row(8), FramedRow({{15, kV}, {35, "Press a key"}, {64, kV}}));
  // The second burst ended at 09:05:28; the third had 15 s to start.
  EXPECT_TRUE(Has("09:05:43.100 COM1 > ATE1Q0H0")) << Transcript();
  EXPECT_FALSE(Has("ATH1"));
  EXPECT_TRUE(Has("COM1 CLOSE"));
}

// Only the ring line and the cadence reports time bursts: with RING results
// the timing says so, waits for a key and does nothing else.
TEST_F(RingTimingTest, SourcesThatDoNotTimeBurstsAreRefused) {
  struct Case {
    const char* name;
    const char* port;
    line::RingSourceSetting setting;
    // With a fixed setting the refusal comes before the port is touched; with auto the port is
    // opened first and closed again.
    bool opened;
  };
  const Case cases[] = {
      {"distinctive asked for", "", line::RingSourceSetting::kDistinctive, false},
      {"plain RING asked for", "", line::RingSourceSetting::kRings, false},
      {"auto finds only distinctive rings", "chipset conexant usb\n", line::RingSourceSetting::kAuto, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state = TelvigState{};
    state.line_settings.ring_source = c.setting;
    ASSERT_TRUE(Time(1, std::string(c.port) + "at 09:05:20 ring LL 3\nat 09:05:50 key ENTER\n"));
    EXPECT_EQ(state.config.ring_timing_table, untrained_);
    EXPECT_EQ(Row(6), FramedRow({{15, kV}, {18, "Timing needs the ring source line or report:"}, {64, kV}}));
    EXPECT_EQ(Row(7), FramedRow({{15, kV}, {18, "RING results have no length. Nothing stored."}, {64, kV}}));
    EXPECT_EQ(Row(8), FramedRow({{15, kV}, {35, "Press a key"}, {64, kV}}));
    EXPECT_FALSE(m().keyboard.KeyWaiting());
    EXPECT_FALSE(Has("ATH1"));
    // The shortened text matches both ATE0Q1 and ATE0Q0, so neither way of timing was begun.
    EXPECT_FALSE(Has("ATE0Q"));
    EXPECT_EQ(Has("COM1 OPEN"), c.opened);
    EXPECT_EQ(Has("COM1 CLOSE"), c.opened);
  }
}

TEST_F(RingTimingTest, MissingPortReturnsWithTheTableUnchanged) {
  state.config.comport = 3;
  ASSERT_TRUE(Time(1, "at 09:05:05 key ENTER\n"));
  EXPECT_EQ(state.config.ring_timing_table, untrained_);
  // 13 stars, 53 characters of message and 14 stars fill the 80 columns. Called directly, the
  // function leaves the message standing on return.
  EXPECT_EQ(Row(24), std::string(13, '*') + " COM 3 not found - [KEY] (Hint:Run Configuration #1) " +
                         std::string(14, '*'));
}

TEST_F(RingTimingTest, MissingPortFromTheMenuComesBackToTheMenu) {
  state.config.comport = 3;
  state.config.ring_timing_table[1] = {0.8f, 0.4f, 0.8f, 4.0f};
  const RingTimingTable before = state.config.ring_timing_table;
  EXPECT_FALSE(Menu("at +1 key G\nat +5 key ENTER\n"));
  EXPECT_EQ(state.config.ring_timing_table, before);
  // Row 0 of the table is still untrained and gives N; row 1 was filled above and gives Y.
  EXPECT_EQ(Row(20), FramedRow({{2, "(G) LL Ring Config : N"}}));
  EXPECT_EQ(Row(21), FramedRow({{2, "(H) SS Ring Config : Y"}}));
  EXPECT_EQ(Row(24), kBL + Repeat(kH, 78) + kBR);
  EXPECT_EQ(Row(3).find("Ring Configuration"), std::string::npos);
}

TEST_F(RingTimingTest, TrainedFromTheMenuShowsY) {
  EXPECT_FALSE(Menu("at +1 key H\nat 09:05:30 ring SS 2\n"));
  EXPECT_NEAR(state.config.ring_timing_table[1][0], 0.8f, kClockStep);
  EXPECT_EQ(Row(21), FramedRow({{2, "(H) SS Ring Config : Y"}}));
  EXPECT_EQ(Row(20), FramedRow({{2, "(G) LL Ring Config : N"}}));
}

TEST_F(RingTimingTest, SearchFindsTheModemOnCom2AfterCom1) {
  state.config.comport = 1;
  ASSERT_TRUE(Search("ports 1 2\nmodem 2\n"));
  EXPECT_EQ(state.config.comport, 2);
  EXPECT_TRUE(Has("COM1 > AT\n") || Has("COM1 > AT\r")) << Transcript();
  EXPECT_TRUE(Has("COM2 > AT")) << Transcript();
  // COM1 had its full 5 s; COM2's answer ends the search at once.
  EXPECT_GE(took_, 5.0);
  EXPECT_LT(took_, 6.0);
  EXPECT_TRUE(Has("COM2 CLOSE"));
  EXPECT_FALSE(Has("telvig --ports")) << Transcript();
}

TEST_F(RingTimingTest, SearchSkipsAMissingPortAfterItsMessage) {
  // COM1 and COM2 use up about 10.4 s, then the message for the missing COM3 waits for the key at
  // 09:05:20 before COM4 is tried.
  ASSERT_TRUE(Search("ports 1 2 4\nmodem 4\nat 09:05:20 key ENTER\n"));
  EXPECT_EQ(state.config.comport, 4);
  EXPECT_TRUE(Has("COM4 > AT")) << Transcript();
  // The message was shown and the row under it is back.
  EXPECT_TRUE(Has("KEY ENTER"));
  EXPECT_EQ(Row(24).substr(0, 22), "bottom row of the menu");
}

TEST_F(RingTimingTest, SearchWithoutAModemGivesFive) {
  // One key for each missing port, COM3 and COM4; with a single key the search would never return.
  ASSERT_TRUE(Search("ports 1 2\nmodem none\nat 09:05:15 key ENTER\nat 09:05:25 key ENTER\n"));
  // One past COM4, the last port tried, so 5 stands for no modem found.
  EXPECT_EQ(state.config.comport, 5);
  EXPECT_GE(took_, 10.0);
  // Per port: 0.2 s after the open one "AT", then 5 s for the answer.
  EXPECT_TRUE(Has("09:05:00.000 COM1 OPEN\n09:05:00.200 COM1 > AT\n")) << Transcript();
  EXPECT_TRUE(Has("09:05:05.201 COM1 CLOSE\n09:05:05.201 COM2 OPEN\n09:05:05.401 COM2 > AT\n"))
      << Transcript();
  EXPECT_FALSE(Has("TONE")) << Transcript();
  // The closing lines name the way to the machine's other devices.
  EXPECT_TRUE(Has("NOTICE Find Modem: no modem answered on COM1-COM4; telvig --ports lists the machine's "
                  "serial devices"))
      << Transcript();
}

TEST_F(RingTimingTest, SearchFromTheMenuRedrawsThePort) {
  EXPECT_FALSE(Menu("ports 1 2\nmodem 2\nat +1 key J\n"));
  EXPECT_EQ(state.config.comport, 2);
  EXPECT_EQ(Row(5), FramedRow({{2, "(1) Com Port : 2"}, {40, "(J) Find Modem"}}));
}

}  // namespace
}  // namespace tv::testing
