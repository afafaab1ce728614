// Scheduled, private and three-way forwarding on the simulated exchange.

#include "tests/telvig/monitor/engine_harness.h"

namespace tv::monitor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kThursday = 4;  // index of weekday 5 (1996-07-04)

class ForwardingTest : public EngineTest {
 protected:
  static TelvigState Forwarding(int on, int off, const std::string& number) {
    TelvigState state = TrainedState();
    state.config.forwarding = -1;
    state.config.forward_schedule[kThursday] = {on, off, number};
    return state;
  }
  static std::vector<std::string> CommandsStartingWith(const std::string& transcript,
                                                       const std::string& prefix) {
    return StampedStartingWith(Commands(transcript), prefix);
  }
};

TEST_F(ForwardingTest, SwitchOnSequenceToneAndPulse) {
  struct Case {
    int type_of_dial;
    std::vector<std::string> commands;
  };
  // The first pass starts at 12:00:04 (after the reset).
  const Case cases[] = {
      {1,
       {"12:00:02.000 ATZ", "12:00:04.000 AT", "12:00:04.000 ATX4S0=0E0Q1",
        "12:00:04.500 ATDT73#", "12:00:09.500 ", "12:00:09.750 ATDT72#5551212",
        "12:00:19.750 ", "12:00:23.750 ATDT72#5551212", "12:00:33.750 ",
        "12:00:33.950 ATX4S0=0E0Q1",
        // The run ends at its limit; monitoring leaves with result codes on.
        "12:01:30.000 ", "12:01:30.000 ATE1Q0"}},
      // Pulse: 2 s more before the cancel is abandoned, 1.95 s a digit more
      // for each step (7 digits: 13.65 s).
      {2,
       {"12:00:02.000 ATZ", "12:00:04.000 AT", "12:00:04.000 ATX4S0=0E0Q1",
        "12:00:04.500 ATDP1173", "12:00:11.500 ", "12:00:11.750 ATDP72,,5551212",
        "12:00:35.400 ", "12:00:39.400 ATDP72,,5551212", "12:01:03.050 ",
        "12:01:03.250 ATX4S0=0E0Q1", "12:01:30.000 ", "12:01:30.000 ATE1Q0"}},
      // Only a hand-edited file holds other values: the pulse codes, with
      // twice the pulse allowance for 3 (the run ends in the second step) ...
      {3,
       {"12:00:02.000 ATZ", "12:00:04.000 AT", "12:00:04.000 ATX4S0=0E0Q1",
        "12:00:04.500 ATDP1173", "12:00:13.500 ", "12:00:13.750 ATDP72,,5551212",
        "12:00:51.050 ", "12:00:55.050 ATDP72,,5551212", "12:01:30.000 ", "12:01:30.000 ATE1Q0"}},
      // ... and the pulse allowance for 0, whose own would cut a pulse dial short.
      {0,
       {"12:00:02.000 ATZ", "12:00:04.000 AT", "12:00:04.000 ATX4S0=0E0Q1",
        "12:00:04.500 ATDP1173", "12:00:11.500 ", "12:00:11.750 ATDP72,,5551212",
        "12:00:35.400 ", "12:00:39.400 ATDP72,,5551212", "12:01:03.050 ",
        "12:01:03.250 ATX4S0=0E0Q1", "12:01:30.000 ", "12:01:30.000 ATE1Q0"}},
  };
  for (const Case& c : cases) {
    TelvigState state = Forwarding(480, 1020, "5551212");
    state.config.type_of_dial = c.type_of_dial;
    const Outcome out = Run("start 1996-07-04 12:00:00\nlimit 1996-07-04 12:01:30\n", state);
    EXPECT_TRUE(out.sim_ended);
    EXPECT_EQ(Commands(out.transcript), c.commands) << "TYPE OF DIAL " << c.type_of_dial;
    EXPECT_EQ(LinesContaining(out.transcript, "LINE FORWARD ON 5551212").size(), 2u);
  }
}

TEST_F(ForwardingTest, PanelShowsProgress) {
  TelvigState state = Forwarding(480, 1020, "5551212");
  Run("start 1996-07-04 12:00:00\nlimit 1996-07-04 12:01:00\n", state);
  EXPECT_THAT(panels_.With("LINE 6"),
              ElementsAre("12:00:04.000 LINE 6 4 |O N|",
                          "12:00:05.000 LINE 6 3 |Cancelling any|",
                          "12:00:05.000 LINE 6 4 |existing...|",
                          "12:00:09.750 LINE 6 3 |              |",
                          "12:00:09.750 LINE 6 4 |   O F F   |",
                          "12:00:09.750 LINE 6 3 |Step 1 Setting to|",
                          "12:00:09.750 LINE 6 4 |  5551212  |",
                          "12:00:23.750 LINE 6 3 |Step 2 Setting to|",
                          "12:00:23.750 LINE 6 4 |  5551212  |",
                          "12:00:33.750 LINE 6 3 |                 |",
                          "12:00:33.750 LINE 6 4 |     O N      |"));
}

TEST_F(ForwardingTest, OnAtTheWindowCancelledAt1701AndOnceMoreByAltQ) {
  TelvigState state = Forwarding(480, 1020, "5551212");
  const Outcome out = Run("start 1996-07-04 12:00:00\nat 17:05:00 key ALT-Q\n", state);
  const auto cancels = CommandsStartingWith(out.transcript, "ATDT73#");
  ASSERT_EQ(cancels.size(), 3u);
  EXPECT_EQ(cancels[0].substr(0, 8), "12:00:04");
  EXPECT_EQ(cancels[1].substr(0, 5), "17:01");  // the first pass after 17:00
  EXPECT_EQ(cancels[2], "17:05:00.500 ATDT73#");  // Alt-Q always cancels
  EXPECT_EQ(CommandsStartingWith(out.transcript, "ATDT72#").size(), 2u);
  EXPECT_FALSE(out.result.end_program);
}

TEST_F(ForwardingTest, AltFCancelsAtOnceAndASecondAltFChangesNothing) {
  TelvigState state = Forwarding(480, 1020, "5551212");
  const Outcome out = Run(
      "start 1996-07-04 12:00:00\n"
      "at 12:30:00 key ALT-F\n"
      "at 12:40:00 key ALT-F\n"
      "at 13:00:00 key ALT-Q\n",
      state);
  const auto cancels = CommandsStartingWith(out.transcript, "ATDT73#");
  ASSERT_EQ(cancels.size(), 3u);
  EXPECT_EQ(cancels[1], "12:30:00.500 ATDT73#");
  EXPECT_EQ(cancels[2], "13:00:00.500 ATDT73#");
  // Switched on once only, at the start.
  EXPECT_EQ(CommandsStartingWith(out.transcript, "ATDT72#").size(), 2u);
  EXPECT_THAT(panels_.With("PRESS"), ElementsAre("12:30:00.000 PRESS 6", "12:40:00.000 PRESS 6"));
}

TEST_F(ForwardingTest, AltQCancelsEvenWhenForwardingWasNeverSwitchedOn) {
  // The window has not opened yet; Alt-Q still sends the cancel sequence.
  TelvigState state = Forwarding(900, 1020, "5551212");
  const Outcome out = Run("start 1996-07-04 12:00:00\nat 12:10:00 key ALT-Q\n", state);
  EXPECT_THAT(CommandsStartingWith(out.transcript, "ATDT7"), ElementsAre("12:10:00.500 ATDT73#"));
}

class PrivateTest : public ForwardingTest {
 protected:
  static TelvigState Private() {
    TelvigState state = TrainedState();
    state.config.private_forwarding = -1;
    state.config.forward_schedule[kThursday] = {480, 1020, "5551212"};
    return state;
  }
};

TEST_F(PrivateTest, OneRingCallerSwitchesOnAndTheReminderRingLeadsToTheCancel) {
  TelvigState state = Private();
  const Outcome out = Run(
      "start 1996-07-04 12:00:00\n"
      "at 12:10:00 ring LL 1\n"
      "at 12:12:00 ring LL 3\n"   // forwarded: only a reminder burst here
      "at 12:20:00 key ALT-Q\n",
      state);
  EXPECT_EQ(LinesContaining(out.transcript, "LINE FORWARD ON 5551212").size(), 2u);
  // The call ends 4.6 s after its burst (12:10:06.6); the switch follows.
  const auto on = CommandsStartingWith(out.transcript, "ATDT72#5551212");
  ASSERT_EQ(on.size(), 2u);
  EXPECT_EQ(on[0], "12:10:12.350 ATDT72#5551212");
  // The pass after the reminder ring finds a dial tone and cancels.
  const auto checks = CommandsStartingWith(out.transcript, "ATE1Q0DT;");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_GT(checks[0], "12:12:05");
  const auto cancels = CommandsStartingWith(out.transcript, "ATDT73#");
  ASSERT_EQ(cancels.size(), 2u);  // with the switch-on, after the dial tone; none at Alt-Q
  EXPECT_GT(cancels[1], checks[0]);
  const auto line4 = panels_.With("LINE 7 4");
  ASSERT_EQ(line4.size(), 11u);
  EXPECT_THAT(std::vector<std::string>(line4.begin(), line4.begin() + 8),
              ElementsAre("12:00:04.000 LINE 7 4 |O N|",    // created
                          "12:00:04.000 LINE 7 4 | O N |",  // the window opens
                          "12:10:07.600 LINE 7 4 |existing...|",
                          "12:10:12.350 LINE 7 4 |   O F F   |",
                          "12:10:12.350 LINE 7 4 |  5551212  |",
                          "12:10:26.350 LINE 7 4 |  5551212  |",
                          "12:10:36.350 LINE 7 4 |     O N      |",
                          "12:10:36.350 LINE 7 4 |A C T I V E|"));
  EXPECT_EQ(line4[8].substr(13), "LINE 7 4 |existing...|");
  EXPECT_EQ(line4[9].substr(13), "LINE 7 4 |   O F F   |");
  EXPECT_EQ(line4[10].substr(13), "LINE 7 4 | O N |");
}

TEST_F(PrivateTest, GivesUpAfter300Seconds) {
  TelvigState state = Private();
  const Outcome out = Run(
      "start 1996-07-04 12:00:00\n"
      "at 12:10:00 ring LL 1\n"
      "at 12:30:00 key ALT-Q\n",
      state);
  const auto cancels = CommandsStartingWith(out.transcript, "ATDT73#");
  ASSERT_EQ(cancels.size(), 2u);
  // Set when the switch is done (12:10:36.35), + 300 s: the first pass after.
  EXPECT_GT(cancels[1].substr(0, 12), "12:15:36.350");
  EXPECT_LT(cancels[1].substr(0, 12), "12:16:36.350");
  EXPECT_THAT(CommandsStartingWith(out.transcript, "ATE1Q0D"), IsEmpty());
}

TEST_F(PrivateTest, WindowClosingAfterTheReminderRingStillCancels) {
  // The reminder ring was seen but no dial tone came before the window
  // closed at 12:15: the exchange is told to stop forwarding all the same.
  TelvigState state = Private();
  state.config.forward_schedule[kThursday] = {480, 735, "5551212"};
  const Outcome out = Run(
      "start 1996-07-04 12:00:00\n"
      "at 12:10:00 ring LL 1\n"
      "at 12:12:00 ring LL 3\n"
      "at 12:12:10 dialtone off\n"
      "at 12:20:00 key ALT-Q\n",
      state);
  const auto cancels = CommandsStartingWith(out.transcript, "ATDT73#");
  ASSERT_EQ(cancels.size(), 2u);
  EXPECT_EQ(cancels[1].substr(0, 5), "12:16");
  EXPECT_EQ(panels_.With("LINE 7 4").back().substr(13), "LINE 7 4 |O F F|");
}

TEST_F(PrivateTest, NoTriggerWhenThePatternDiffersFromTheRingCount) {
  // An "SS" caller ringing twice: 4 bursts, pattern 2.
  TelvigState state = Private();
  const Outcome out = Run(
      "start 1996-07-04 12:00:00\n"
      "at 12:10:00 ring SS 2\n"
      "at 12:11:00 ring SL 1\n"  // one SL ring: 3 bursts, pattern 3: triggers
      "at 12:14:00 key ALT-Q\n",
      state);
  const auto on = CommandsStartingWith(out.transcript, "ATDT72#");
  ASSERT_EQ(on.size(), 2u);
  EXPECT_EQ(on[0].substr(0, 5), "12:11");
}

TEST_F(PrivateTest, WithScheduledForwardingAlsoOnOnlyTheScheduleActs) {
  // A one-ring caller in the window: the line is forwarded already, and
  // giving up after 300 s must not cancel the scheduled forwarding.
  TelvigState state = Private();
  state.config.forwarding = -1;
  const Outcome out = Run(
      "start 1996-07-04 12:00:00\n"
      "at 12:10:00 ring LL 1\n"
      "at 12:20:00 key ALT-Q\n",
      state);
  const auto on = CommandsStartingWith(out.transcript, "ATDT72#");
  ASSERT_EQ(on.size(), 2u);
  EXPECT_EQ(on[0].substr(0, 5), "12:00");
  EXPECT_THAT(CommandsStartingWith(out.transcript, "ATDT73#"),
              ElementsAre("12:00:04.500 ATDT73#", "12:20:00.500 ATDT73#"));
  EXPECT_THAT(panels_.With("ADD"), ElementsAre("12:00:04.000 ADD 6"));
}

TEST_F(PrivateTest, OutsideTheWindowNothingHappens) {
  TelvigState state = Private();
  state.config.forward_schedule[kThursday] = {780, 1020, "5551212"};  // from 13:00
  const Outcome out = Run(
      "start 1996-07-04 12:00:00\n"
      "at 12:10:00 ring LL 1\n"
      "at 12:14:00 key ALT-Q\n",
      state);
  EXPECT_THAT(CommandsStartingWith(out.transcript, "ATDT7"), IsEmpty());
}

class ThreeWayTest : public ForwardingTest {
 protected:
  static TelvigState ThreeWay(int minutes) {
    TelvigState state = TrainedState();
    state.three_way_mode = true;
    state.three_way_minute_limit = minutes;
    state.config.forwarding = -1;  // forced off in three-way mode
    state.config.log_all_calls = -1;
    state.config.forward_schedule[kThursday] = {0, 0, "5559999"};
    return state;
  }
};

TEST_F(ThreeWayTest, MinuteLimitOneStartsAtTheThirtySecondWarning) {
  TelvigState state = ThreeWay(1);
  const Outcome out = Run(
      "start 1996-07-04 12:00:00\n"
      "at 12:10:00 ring LL 3\n"
      "at 12:15:00 key ALT-Q\n",
      state);
  // Second burst ends at 12:10:08; the dial text has 19 characters: 28.5 s;
  // the call is cut 60 s later, at 12:11:36.5.
  EXPECT_THAT(CommandsStartingWith(out.transcript, "ATX3D"),
              ElementsAre("12:10:08.000 ATX3DT@!,5559999,!;", "12:11:05.510 ATX3DT95;",
                          "12:11:20.510 ATX3DT951;"));
  EXPECT_THAT(CommandsStartingWith(out.transcript, "ATH;"), ElementsAre("12:11:36.510 ATH;"));
  EXPECT_THAT(CommandsStartingWith(out.transcript, "ATDT7"), IsEmpty());  // no F panel, no cancel
  EXPECT_EQ(ReadFile("LINEX.LOG"), "");  // a joined call is not logged
  EXPECT_THAT(panels_.With("ADD"), ElementsAre("12:00:04.000 ADD 7"));
  const auto texts = panels_.With("LINE 7");
  EXPECT_EQ(texts[0], "12:00:04.000 LINE 7 1 |3-W Forwarding|");
}

TEST_F(ThreeWayTest, TwoMinutesGiveAllThreeWarnings) {
  TelvigState state = ThreeWay(2);
  const Outcome out = Run(
      "start 1996-07-04 12:00:00\n"
      "at 12:10:00 ring LL 3\n"
      "at 12:15:00 key ALT-Q\n",
      state);
  std::vector<std::string> texts;
  for (const std::string& c : Commands(out.transcript)) {
    if (c.find("ATX3D") != std::string::npos || c.find("ATH;") != std::string::npos) {
      texts.push_back(c.substr(13));
    }
  }
  EXPECT_THAT(texts, ElementsAre("ATX3DT@!,5559999,!;", "ATX3DT9;", "ATX3DT95;", "ATX3DT951;",
                                 "ATH;"));
  std::vector<std::string> line4;
  for (const std::string& c : panels_.With("LINE 7 4")) line4.push_back(c.substr(13));
  EXPECT_NE(std::find(line4.begin(), line4.end(), "LINE 7 4 |ACTIVE (60)|"), line4.end());
  EXPECT_NE(std::find(line4.begin(), line4.end(), "LINE 7 4 |ACTIVE (15)|"), line4.end());
  EXPECT_NE(std::find(line4.begin(), line4.end(), "LINE 7 4 |    O N    |"), line4.end());
}

TEST_F(ThreeWayTest, OtherPatternsAreNotJoinedAndAltPEndsACall) {
  TelvigState state = ThreeWay(5);
  const Outcome out = Run(
      "start 1996-07-04 12:00:00\n"
      "at 12:10:00 ring SS 2\n"
      "at 12:11:00 ring LL 2\n"
      "at 12:12:30 key ALT-P\n"
      "at 12:14:00 ring LL 2\n"  // three-way is off now
      "at 12:16:00 key ALT-Q\n",
      state);
  EXPECT_THAT(CommandsStartingWith(out.transcript, "ATX3D"),
              ElementsAre("12:11:08.000 ATX3DT@!,5559999,!;"));
  EXPECT_THAT(CommandsStartingWith(out.transcript, "ATH;"), ElementsAre("12:12:30.000 ATH;"));
  // The SS call and the last LL call are logged; the joined one is not.
  const std::string log = ReadFile("LINEX.LOG");
  EXPECT_EQ(log,
            "Incoming Call SS 4 rings on 07-04-1996 at 12:10\r\n"
            "Incoming Call LL 2 rings on 07-04-1996 at 12:14\r\n");
}

}  // namespace
}  // namespace tv::monitor::testing
