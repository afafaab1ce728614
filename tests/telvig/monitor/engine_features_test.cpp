// Notify, answer-beep-hangup and wake-up calls on the simulated line.

#include "tests/telvig/monitor/engine_harness.h"
#include "telvig/monitor/ring_speaker.h"

namespace tv::monitor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kThursday = 4;  // index of weekday 5 (1996-07-04)


class NotifyTest : public EngineTest {
 protected:
  static TelvigState Notify(int minimum, int maximum) {
    TelvigState state = TrainedState();
    state.config.notify = -1;
    state.config.notify_schedule[kThursday] = {540, 1020, "5557777"};
    state.config.notify_message = "#123";
    state.config.minimum_notify_attempts = minimum;
    state.config.maximum_notify_attempts = maximum;
    return state;
  }
};

TEST_F(NotifyTest, AttemptsByMinimumMaximumAndBusy) {
  struct Case {
    const char* name;
    int minimum, maximum;
    std::string line;  // extra scenario lines
    std::size_t dials;
    std::string later = "";  // lines after the first call
  };
  const Case cases[] = {
      {"defaults 3/3, line free: three calls", 3, 3, "", 3},
      {"3/3, always busy: still three", 3, 3, "at 14:00:00 busy 9\n", 3},
      {"1/5, busy twice then free: three calls", 1, 5, "at 14:00:00 busy 2\n", 3},
      {"1/2, always busy: two calls, then delivered", 1, 2, "at 14:00:00 busy 9\n", 2},
      {"1/5, line free: one call", 1, 5, "", 1},
      // The first attempt is over by 14:10:40; the second call starts the
      // count again, so three more calls follow.
      {"3/3, a second answering-machine call while pending", 3, 3, "", 4,
       "at 14:10:50 ring LL 4\n"},
  };
  for (const Case& c : cases) {
    TelvigState state = Notify(c.minimum, c.maximum);
    const Outcome out = Run("start 1996-07-04 14:00:00\n" + c.line +
                                "at 14:10:00 ring LL 4\n" + c.later +
                                "at 14:25:00 key ALT-Q\n",
                            state);
    const auto dials = StampedStartingWith(Commands(out.transcript), "ATQDT5557777#123");
    EXPECT_EQ(dials.size(), c.dials) << c.name;
    // Each attempt follows a dial-tone check; the first right after the call
    // (it ends at 14:10:24.6).
    const auto checks = StampedStartingWith(Commands(out.transcript), "ATE1Q0DT;");
    EXPECT_EQ(checks.size(), c.dials) << c.name;
    ASSERT_FALSE(checks.empty()) << c.name;
    EXPECT_EQ(checks[0], "14:10:25.700 ATE1Q0DT;") << c.name;
    const auto line4 = WithoutStamps(panels_.With("LINE 2 4"));
    const auto pending = std::find(line4.begin(), line4.end(), "LINE 2 4 |PENDING|");
    ASSERT_NE(pending, line4.end()) << c.name;
    // Delivery covers all of "PENDING" (a shorter text would leave "PEO NNG").
    EXPECT_NE(std::find(pending, line4.end(), "LINE 2 4 |  O N  |"), line4.end()) << c.name;
    EXPECT_EQ(line4.back(), "LINE 2 4 |  O N  |") << c.name;
    EXPECT_EQ(std::find(line4.begin(), line4.end(), "LINE 2 4 |O N|"), line4.end()) << c.name;
  }
}

TEST_F(NotifyTest, AttemptsAreOnePassApart) {
  TelvigState state = Notify(3, 3);
  const Outcome out = Run("start 1996-07-04 14:00:00\nat 14:10:00 ring LL 4\nat 14:25:00 key ALT-Q\n",
                          state);
  const auto dials = StampedStartingWith(Commands(out.transcript), "ATQDT5557777#123");
  ASSERT_EQ(dials.size(), 3u);
  // Dial 0.1 s + the 0.5 s wait after the dial-tone answer; the pass ends
  // 0.2 s after the collection window of 3 + 0.6 x 16 s.
  EXPECT_EQ(dials[0].substr(0, 8), "14:10:26");
  EXPECT_EQ(dials[1].substr(0, 5), "14:11");
  EXPECT_EQ(dials[2].substr(0, 5), "14:12");
}

TEST_F(NotifyTest, NoDialToneMeansTheAttemptWaits) {
  TelvigState state = Notify(1, 1);
  const Outcome out = Run(
      "start 1996-07-04 14:00:00\n"
      "at 14:05:00 dialtone off\n"
      "at 14:10:00 ring LL 4\n"
      "at 14:14:00 dialtone on\n"
      "at 14:25:00 key ALT-Q\n",
      state);
  const auto dials = StampedStartingWith(Commands(out.transcript), "ATQDT5557777#123");
  ASSERT_EQ(dials.size(), 1u);
  EXPECT_GT(dials[0], "14:14:00");
  // One dial-tone check a pass until the line is back: four in vain.
  EXPECT_EQ(StampedStartingWith(Commands(out.transcript), "ATE1Q0DT;").size(), 5u);
  // Each check ends by hanging up.
  EXPECT_EQ(StampedStartingWith(Commands(out.transcript), "ATE0Q1H").size(), 5u);
}

TEST_F(NotifyTest, NotArmedOutsideTheWindowOrAfterAltN) {
  struct Case {
    const char* name;
    int on, off;
    std::string keys;
  };
  const Case cases[] = {
      {"window later today", 900, 1020, ""},
      {"on time after off time", 1020, 540, ""},
      {"Alt-N", 540, 1020, "at 14:05:00 key ALT-N\n"},
  };
  for (const Case& c : cases) {
    TelvigState state = Notify(3, 3);
    state.config.notify_schedule[kThursday].on = c.on;
    state.config.notify_schedule[kThursday].off = c.off;
    const Outcome out = Run("start 1996-07-04 14:00:00\n" + c.keys +
                                "at 14:10:00 ring LL 4\nat 14:20:00 key ALT-Q\n",
                            state);
    EXPECT_THAT(StampedStartingWith(Commands(out.transcript), "ATQD"), IsEmpty()) << c.name;
    EXPECT_EQ(WithoutStamps(panels_.With("LINE 2 4")).back(), "LINE 2 4 | O F F |") << c.name;
  }
}

TEST_F(NotifyTest, ThreeRingsAreNoAnsweringMachineCall) {
  TelvigState state = Notify(1, 1);
  const Outcome out = Run("start 1996-07-04 14:00:00\nat 14:10:00 ring LL 3\nat 14:15:00 key ALT-Q\n",
                          state);
  EXPECT_THAT(StampedStartingWith(Commands(out.transcript), "ATQD"), IsEmpty());
}

class AnswerBeepHangupTest : public EngineTest {
 protected:
  static TelvigState Quiet(int on, int off) {
    TelvigState state = TrainedState();
    state.config.answer_beep_hangup = -1;
    state.config.answer_beep_hangup_schedule[kThursday] = {on, off, ""};
    state.config.log_all_calls = -1;
    return state;
  }
};

TEST_F(AnswerBeepHangupTest, AnswersOneSecondAfterTheFirstRingAndHangsUpFourSecondsLater) {
  TelvigState state = Quiet(0, 1439);
  const Outcome out = Run(
      "start 1996-07-04 14:00:00\n"
      "at 14:10:00 ring LL 3\n"
      "at 14:15:00 key ALT-H\n"
      "at 14:20:00 ring LL 2\n"
      "at 14:25:00 key ALT-Q\n",
      state);
  const auto commands = Commands(out.transcript);
  EXPECT_THAT(StampedStartingWith(commands, "ATAR"), ElementsAre("14:10:03.000 ATAR"));
  // The empty line that hangs up follows 4 s later.
  const auto it = std::find(commands.begin(), commands.end(), "14:10:03.000 ATAR");
  ASSERT_NE(it, commands.end());
  EXPECT_EQ(*(it + 1), "14:10:07.000 ");
  // Classified from the first burst alone, without its pause: a 2 s burst
  // lies nearer the double ring's (0.8, 0.4, 0.8) than LL's (2, 4, 2).
  EXPECT_EQ(ReadFile("LINEX.LOG"),
            "A-B-H Call SS on 07-04-1996 at 14:10\r\n"
            "Incoming Call LL 2 rings on 07-04-1996 at 14:20\r\n");
  EXPECT_THAT(WithoutStamps(panels_.With("LINE 3 4")),
              ElementsAre("LINE 3 4 |O N|", "LINE 3 4 | O N |", "LINE 3 4 |O F F|"));
  EXPECT_THAT(WithoutStamps(panels_.With("PRESS")), ElementsAre("PRESS 3"));
}

// With caller ID on it waits for the packet: off-hook after the second
// burst, so the call it takes has its number; the log line is the same.
TEST_F(AnswerBeepHangupTest, WithCallerIdItAnswersAfterTheSecondRing) {
  TelvigState state = Quiet(0, 1439);
  state.config.modem_init_string = "+VCID=1";
  state.line_settings.caller_id = true;
  state.line_settings.on_event = {"e"};
  const Outcome out = Run(
      "start 1996-07-04 14:00:00\n"
      "at 14:10:00 ring LL 4 from 5551212\n"
      "at 14:15:00 key ALT-Q\n",
      state);
  const auto commands = Commands(out.transcript);
  // Bursts 14:10:00-02 and 14:10:06-08: answered 1 s after the second.
  EXPECT_THAT(StampedStartingWith(commands, "ATAR"), ElementsAre("14:10:09.000 ATAR"));
  const auto it = std::find(commands.begin(), commands.end(), "14:10:09.000 ATAR");
  ASSERT_NE(it, commands.end());
  EXPECT_EQ(*(it + 1), "14:10:13.000 ");
  EXPECT_EQ(ReadFile("LINEX.LOG"), "A-B-H Call LL on 07-04-1996 at 14:10\r\n");
  EXPECT_THAT(LinesContaining(out.transcript, "TELVIGIL_EVENT=\"call\""),
              ElementsAre(::testing::HasSubstr("TELVIGIL_BURSTS=\"2\" TELVIGIL_RINGS=\"2\" TELVIGIL_ANSWERING_MACHINE=\"no\" "
                                               "TELVIGIL_TAKEN=\"answer-beep-hangup\" TELVIGIL_NUMBER=\"5551212\"")));
}

TEST_F(AnswerBeepHangupTest, OutsideItsHoursCallsRingOn) {
  TelvigState state = Quiet(900, 1000);
  const Outcome out = Run("start 1996-07-04 14:00:00\nat 14:10:00 ring LL 2\nat 14:15:00 key ALT-Q\n",
                          state);
  EXPECT_THAT(StampedStartingWith(Commands(out.transcript), "ATAR"), IsEmpty());
  EXPECT_THAT(WithoutStamps(panels_.With("LINE 3 4")), ElementsAre("LINE 3 4 |O F F|"));
  EXPECT_EQ(ReadFile("LINEX.LOG"), "Incoming Call LL 2 rings on 07-04-1996 at 14:10\r\n");
}

class WakeUpTest : public EngineTest {
 protected:
  static TelvigState WakeUp(int on, int off, const std::string& number) {
    TelvigState state = TrainedState();
    state.config.wake_up = -1;
    state.config.wake_up_schedule[kThursday] = {on, off, number};
    return state;
  }
};

TEST_F(WakeUpTest, CallsFromTheOnTimeUntilTheOffTimeHasPassed) {
  TelvigState state = WakeUp(600, 602, "5550000");
  const Outcome out = Run("start 1996-07-04 09:59:00\nat 10:10:00 key ALT-Q\n", state);
  const auto calls = StampedStartingWith(Commands(out.transcript), "ATE1Q0S8=2DT5550000,,,,9191,9191");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].substr(0, 5), "10:00");
  EXPECT_EQ(calls[1].substr(0, 5), "10:01");
  EXPECT_EQ(calls[2].substr(0, 5), "10:02");
  // Abandoned 15 s after each dial.
  const auto hangups = StampedStartingWith(Commands(out.transcript), "ATE0Q1");
  ASSERT_EQ(hangups.size(), 3u);
  EXPECT_EQ(hangups[0].substr(0, 12), Stamp(36000 + (std::stod(calls[0].substr(6, 6)) + 15)));
}

TEST_F(WakeUpTest, PulseWaitsTwentyThreeSecondsThenFivePlusDelay) {
  TelvigState state = WakeUp(600, 600, "5550000");
  state.config.type_of_dial = 2;
  state.config.delay_adjust = 0.5f;
  const Outcome out = Run("start 1996-07-04 09:59:50\nat 10:05:00 key ALT-Q\n", state);
  const auto commands = Commands(out.transcript);
  const auto calls = StampedStartingWith(commands, "ATE1Q0S8=2DP5550000,,,,9191,9191");
  ASSERT_EQ(calls.size(), 1u);
  const auto it = std::find(commands.begin(), commands.end(), calls[0]);
  const double dialled = std::stod(calls[0].substr(6, 6));
  EXPECT_EQ((it + 1)->substr(13), "ATE0Q1");
  EXPECT_EQ((it + 1)->substr(0, 12), Stamp(36000 + dialled + 23));
  // Then 5.5 s, 0.2 s and the monitor mode of the pass.
  EXPECT_EQ(*(it + 2), Stamp(36000 + dialled + 23 + 5.5 + 0.2) + " ATX4S0=0E0Q1");
}

TEST_F(WakeUpTest, DisarmedForTheDay) {
  struct Case {
    const char* name;
    std::string start;
    int on, off;
    std::string number;
    std::string keys;
    const char* panel;  // line 4 at the end
  };
  const Case cases[] = {
      {"started after the on time", "07:00:00", 390, 480, "5550000", "", "   O F F   "},
      {"no number today", "06:00:00", 390, 480, "", "", "   O F F   "},
      // Armed (the arming does not look at the off time), but never called.
      {"off time 0", "06:00:00", 390, 0, "5550000", "", "    O N    "},
      {"Alt-W", "06:00:00", 390, 480, "5550000", "at 06:10:00 key ALT-W\n", "   O F F   "},
  };
  for (const Case& c : cases) {
    TelvigState state = WakeUp(c.on, c.off, c.number);
    const Outcome out =
        Run("start 1996-07-04 " + c.start + "\n" + c.keys + "at 08:30:00 key ALT-Q\n", state);
    EXPECT_THAT(StampedStartingWith(Commands(out.transcript), "ATE1Q0S8"), IsEmpty()) << c.name;
    EXPECT_EQ(WithoutStamps(panels_.With("LINE 1 4")).back(), std::string("LINE 1 4 |") + c.panel + "|")
        << c.name;
  }
}

TEST_F(WakeUpTest, ADayWithoutANumberIsNotArmedAfterMidnight) {
  // Thursday's calls leave it armed; Friday has times but no number.
  TelvigState state = WakeUp(600, 602, "5550000");
  state.config.wake_up_schedule[kThursday + 1] = {600, 602, ""};
  const Outcome out =
      Run("start 1996-07-04 09:59:00\nat 1996-07-05 10:10:00 key ALT-Q\n", state);
  std::vector<std::string> calls;
  for (const std::string& text : CommandTexts(out.transcript)) {
    if (text.rfind("ATE1Q0S8=2D", 0) == 0) calls.push_back(text);
  }
  EXPECT_EQ(calls, std::vector<std::string>(3, "ATE1Q0S8=2DT5550000,,,,9191,9191"));
  EXPECT_EQ(WithoutStamps(panels_.With("LINE 1 4")).back(), "LINE 1 4 |   O F F   |");
}

TEST_F(WakeUpTest, LocalAlarmRingsTheSpeakerForThirtySeconds) {
  TelvigState state = WakeUp(600, 600, "5550000");
  state.local_alarm = true;
  const Outcome out = Run("start 1996-07-04 09:59:50\nat 10:05:00 key ALT-Q\n", state);
  EXPECT_THAT(StampedStartingWith(Commands(out.transcript), "ATE1Q0S8"), IsEmpty());
  const auto tones = LinesContaining(out.transcript, "TONE ");
  // Six rings of 24 tones: the deadline passes after the fourth pause of
  // the sixth ring (30.29 s).
  EXPECT_EQ(tones.size(), 6u * 24u);
  EXPECT_NE(tones.front().find("TONE 800"), std::string::npos);
  EXPECT_NE(tones.back().find("TONE 200"), std::string::npos);
}

TEST_F(WakeUpTest, SpeakerRingModes) {
  // A ring is 24 tones of 0.75 tick (about a second); the pause after it
  // 4.06 s, with a key looked at when the pause ends.
  struct Case {
    const char* name;
    int mode;
    const char* key_at;  // "" for none
    std::size_t rings;
  };
  const Case cases[] = {
      {"0: until a key, seen after the second pause", 0, "09:00:07", 2},
      {"102: two rings", 102, "", 2},
      {"105: a key after the first pause ends it", 105, "09:00:03", 1},
      {"any other mode: one ring", 7, "", 1},
  };
  for (const Case& c : cases) {
    std::string scenario = "start 1996-07-04 09:00:00\n";
    if (*c.key_at != '\0') scenario += std::string("at ") + c.key_at + " key X\n";
    sim_ = std::make_unique<sim::SimMachine>(scenario);
    Machine& m = sim_->machine();
    RingSpeaker(m, c.mode);
    EXPECT_EQ(LinesContaining(sim_->transcript(), "TONE ").size(), 24u * c.rings) << c.name;
    EXPECT_FALSE(m.keyboard.KeyWaiting()) << c.name;  // a key that ends it is taken
  }
}

}  // namespace
}  // namespace tv::monitor::testing
