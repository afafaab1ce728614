// Ring switch, automatic abort, configuration abort and the past-abort-time
// check, with TELVIG's exit codes.

#include "tests/telvig/monitor/engine_harness.h"

namespace tv::monitor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Schedule arrays count days from 0 for Sunday, while state.weekday counts from 1. The same
// Thursday is therefore index 4 here and weekday 5 there, and mixing the two shifts every lookup
// by a day.
constexpr int kThursday = 4;  // index of weekday 5 (1996-07-04)

// The third field decides how the exit code is built. An S entry ends with 10 plus the rings
// whatever the pattern, so S(2, 2) gives 12. A P entry ends with ten times the pattern plus the
// rings, so P(2, 3) gives 32.
RingSwitchEntry S(int rings, int pattern) { return {rings, pattern, true}; }
RingSwitchEntry P(int rings, int pattern) { return {rings, pattern, false}; }

class AbortTest : public EngineTest {};

// Ring switch entries need the exact ring count and the pattern, so S(1, 1) ignores both LL 2 and
// SS 1. That count is known only once the call is over, which is why the first case closes 6.6 s
// after its ring began. Automatic abort needs the pattern alone and acts within the first ring: an
// SS call is decided at 0.8 + 0.4 + 0.8 = 2.0 s.
TEST_F(AbortTest, RingSwitchAndAutomaticAbort) {
  struct Case {
    const char* name;
    std::vector<RingSwitchEntry> entries;
    AutoAbortFlags auto_abort;
    std::string call;
    int exit_code;  // -1: no exit, Alt-Q returns to the menu
    // Null leaves the closing time unchecked.
    const char* closed_at;
  };
  const AutoAbortFlags none{};
  // The flags stand for LL, SS and SL in that order, and the fourth is set whenever one of them
  // is. The exit code is 250 plus the pattern number, hence 252 for SS and 253 for SL.
  const AutoAbortFlags ss_sl{false, true, true, true};
  const AutoAbortFlags ll{true, false, false, true};
  const Case cases[] = {
      {"/S:1, one normal ring", {S(1, 1)}, none, "ring LL 1", 11, "14:10:06.600"},
      {"/S:1, two normal rings", {S(1, 1)}, none, "ring LL 2", -1, nullptr},
      {"/S:1, one double ring", {S(1, 1)}, none, "ring SS 1", -1, nullptr},
      {"/S:45, two double rings", {S(1, 2), S(2, 2)}, none, "ring SS 2", 12, nullptr},
      {"/S:45, one double ring", {S(1, 2), S(2, 2)}, none, "ring SS 1", 11, nullptr},
      {"pattern option 2SL", {P(2, 3)}, none, "ring SL 2", 32, nullptr},
      {"pattern option 3LL, first match wins", {P(3, 1), S(3, 1)}, none, "ring LL 3", 13,
       nullptr},
      // Ends as soon as the second burst has ended: 0.4 + 0.2 + 0.8 s.
      {"/AA:SSSL, an SL call", {}, ss_sl, "ring SL 3", 253, "14:10:01.400"},
      {"/AA:SSSL, an SS call", {}, ss_sl, "ring SS 1", 252, "14:10:02.000"},
      {"/AA:SSSL, an LL call", {}, ss_sl, "ring LL 2", -1, nullptr},
      {"/AA:LL, a single burst never reaches it", {}, ll, "ring LL 1", -1, nullptr},
  };
  // The same exit codes whichever way the modem tells the rings: the
  // ring line, or its distinctive-ring results (RING 1/2/3, RING A/B/C).
  const char* const ports[] = {"", "chipset conexant usb\n", "chipset usrobotics usb\n"};
  for (const char* port : ports) {
    for (const Case& c : cases) {
      SCOPED_TRACE(port);
      // A fresh state for each run, because monitoring writes its exit code into it and a leftover
      // would satisfy the check of the next case.
      TelvigState state = TrainedState();
      state.ring_switch_entries = c.entries;
      state.auto_abort = c.auto_abort;
      // Logging has to be on, or an empty log would prove nothing about aborting calls.
      state.config.log_all_calls = -1;
      const Outcome out = Run(std::string("start 1996-07-04 14:00:00\n") + port + "at 14:10:00 " + c.call +
                                  "\nat 14:12:00 key ALT-Q\n",
                              state);
      // Without this check a run that fell back to the ring line would still give the right exit
      // codes, and the distinctive-ring cases would pass untested.
      if (*port != '\0') {
        ASSERT_NE(out.transcript.find("ring source distinctive"), std::string::npos);
      }
      if (c.exit_code < 0) {
        EXPECT_FALSE(out.result.end_program) << c.name;
        // Only the fixed 13 characters at the start are compared, as the pattern, count and time
        // that follow differ from case to case.
        EXPECT_EQ(ReadFile("LINEX.LOG").substr(0, 13), "Incoming Call") << c.name;
      } else {
        EXPECT_TRUE(out.result.end_program) << c.name;
        EXPECT_EQ(out.result.exit_code, c.exit_code) << c.name;
        EXPECT_EQ(state.exit_code, c.exit_code) << c.name;
        EXPECT_EQ(ReadFile("LINEX.LOG"), "") << c.name << ": an aborting call is not logged";
      }
      // Both ways out must release the port exactly once. The assertion also guards closes[0]
      // below.
      const auto closes = LinesContaining(out.transcript, "COM1 CLOSE");
      ASSERT_EQ(closes.size(), 1u) << c.name;
      // On the ring line the edges are timed as they come; a RING result
      // comes once the modem has heard the ring.
      if (c.closed_at != nullptr && *port == '\0') {
        // The first 12 characters of a transcript line are its time, HH:MM:SS.mmm.
        EXPECT_EQ(closes[0].substr(0, 12), c.closed_at) << c.name;
      }
    }
  }
}

TEST_F(AbortTest, AbortPanelTexts) {
  TelvigState state = TrainedState();
  state.auto_abort = {false, true, true, true};
  Run("start 1996-07-04 14:00:00\nat 14:01:00 key ALT-Q\n", state);
  EXPECT_THAT(WithoutStamps(panels_.With("LINE 5")),
              ElementsAre("LINE 5 3 |Auto - SS SL|", "LINE 5 4 |Ring - OFF|"));

  TelvigState ring_only = TrainedState();
  ring_only.ring_switch_entries = {S(1, 1)};
  Run("start 1996-07-04 14:00:00\nat 14:01:00 key ALT-Q\n", ring_only);
  EXPECT_THAT(WithoutStamps(panels_.With("LINE 5")),
              ElementsAre("LINE 5 3 |             |", "LINE 5 3 |Auto - OFF|",
                          "LINE 5 4 |Ring - ON|"));
}

// The LL ring at 14:10 would have ended the program with 11 had the entry survived ALT-A. The run
// has to live through it and end on the SS call a minute later with 252, which shows that
// automatic abort is still on.
TEST_F(AbortTest, AltARemovesTheRingSwitchButKeepsAutomaticAbort) {
  TelvigState state = TrainedState();
  state.ring_switch_entries = {S(1, 1)};
  state.auto_abort = {false, true, false, true};
  const Outcome out = Run(
      "start 1996-07-04 14:00:00\n"
      "at 14:05:00 key ALT-A\n"
      "at 14:10:00 ring LL 1\n"
      "at 14:11:00 ring SS 1\n",
      state);
  EXPECT_TRUE(state.ring_switch_entries.empty());
  EXPECT_TRUE(out.result.end_program);
  EXPECT_EQ(out.result.exit_code, 252);
  EXPECT_THAT(WithoutStamps(panels_.With("PRESS")), ElementsAre("PRESS-RELEASE 5"));
  // The last text counts, since the row was drawn before the key was pressed as well.
  EXPECT_EQ(WithoutStamps(panels_.With("LINE 5 4")).back(), "LINE 5 4 |Ring - OFF|");
}

// The call has two LL rings because a single burst never reaches automatic abort, and then the
// test could not tell which of the two came first.
TEST_F(AbortTest, ThreeWayTakesTheCallBeforeAutomaticAbort) {
  TelvigState state = TrainedState();
  state.auto_abort = {true, false, false, true};
  state.three_way_mode = true;
  // Start and end are both 0 and forwarding itself is not switched on here: the three-way call
  // takes just the number from today's entry.
  state.config.forward_schedule[kThursday] = {0, 0, "5559999"};
  const Outcome out = Run("start 1996-07-04 14:00:00\nat 14:10:00 ring LL 2\nat 14:15:00 key ALT-Q\n",
                          state);
  EXPECT_FALSE(out.result.end_program);
  const auto texts = CommandTexts(out.transcript);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "ATX3DT@!,5559999,!;"), texts.end());
}

TEST_F(AbortTest, ConfigurationAbortCancelsForwardingAndEndsWith255) {
  TelvigState state = TrainedState();
  state.config.abort = -1;
  // Schedule times are minutes after midnight: 1020 is 17:00, and the 480 below is 08:00. Starting
  // at 16:58 leaves two minutes in which forwarding is active before the abort time ends it.
  state.config.abort_schedule[kThursday] = {0, 1020, ""};
  state.config.forwarding = -1;
  state.config.forward_schedule[kThursday] = {480, 1020, "5551212"};
  // ALT-Q at 17:30 is a fallback: if the abort never came, the run would still finish and fail on
  // end_program.
  const Outcome out = Run("start 1996-07-04 16:58:00\nat 17:30:00 key ALT-Q\n", state);
  EXPECT_TRUE(out.result.end_program);
  EXPECT_EQ(out.result.exit_code, 255);
  EXPECT_EQ(state.exit_code, 255);
  const auto commands = Commands(out.transcript);
  // Forwarding went on at the start; the pass in 17:00 cancels it and ends.
  ASSERT_GE(commands.size(), 5u);
  // Commands are counted from the end, so the number sent at start-up does not matter. A line
  // holds 12 characters of time and a blank, so its command text begins at 13.
  EXPECT_EQ(commands[commands.size() - 4].substr(0, 5), "17:00");
  EXPECT_EQ(commands[commands.size() - 4].substr(13), "ATDT73#");
  EXPECT_EQ(commands[commands.size() - 3].substr(13), "");  // the empty line that abandons it
  EXPECT_EQ(commands.back().substr(13), "ATE1Q0");  // result codes back on before the end
  EXPECT_THAT(WithoutStamps(panels_.With("LINE 4")),
              ElementsAre("LINE 4 4 |p 5:00|", "LINE 4 3 |Cancelling any|",
                          "LINE 4 4 |existing...|", "LINE 4 3 |              |",
                          "LINE 4 4 |   O F F   |"));
  EXPECT_EQ(LinesContaining(out.transcript, "COM1 CLOSE").size(), 1u);
}

// The clock starts at 00:00, equal to the abort time, so comparing times alone would abort at
// once. A time of 0 means no abort that day, although the panel still shows it as a12:00.
TEST_F(AbortTest, NoConfigurationAbortOnADayWithAbortTimeZero) {
  TelvigState state = TrainedState();
  state.config.abort = -1;
  state.config.abort_schedule[0] = {0, 0, ""};  // Sunday reset
  const Outcome out = Run("start 1996-07-07 00:00:00\nat 00:05:00 key ALT-Q\n", state);
  EXPECT_FALSE(out.result.end_program);
  EXPECT_EQ(WithoutStamps(panels_.With("LINE 4 4")).front(), "LINE 4 4 |a12:00|");
}

TEST_F(AbortTest, AfterMidnightThePanelAndTheRuleUseTheNewDay) {
  // Thursday has no abort; Friday's is 00:05.
  TelvigState state = TrainedState();
  state.config.abort = -1;
  state.config.abort_schedule[kThursday] = {0, 0, ""};
  state.config.abort_schedule[kThursday + 1] = {0, 5, ""};
  // The exit must come at 00:05, ahead of the key at 00:10. Had the rule kept Thursday's 0, ALT-Q
  // would have ended the run without an exit code.
  const Outcome out = Run("start 1996-07-04 23:58:00\nat 1996-07-05 00:10:00 key ALT-Q\n", state);
  EXPECT_TRUE(out.result.end_program);
  EXPECT_EQ(out.result.exit_code, 255);
  EXPECT_THAT(WithoutStamps(panels_.With("LINE 4 4")),
              ElementsAre("LINE 4 4 |a12:00|", "LINE 4 4 |a12:05|",
                          // the cancel sequence before the exit
                          "LINE 4 4 |existing...|", "LINE 4 4 |   O F F   |"));
}

TEST_F(AbortTest, AbortTimePassedReadsTodayAgain) {
  // The menu was left open past midnight: Friday's abort time counts.
  struct Case {
    const char* name;
    std::string start;
    bool passed;
  };
  const Case cases[] = {
      {"before Thursday's", "1996-07-04 07:59:00", false},
      {"at Thursday's", "1996-07-04 08:00:00", true},
      {"Friday, before its own", "1996-07-05 09:00:00", false},
      {"Friday, past its own", "1996-07-05 10:00:00", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TelvigState state = TrainedState();
    state.config.abort = -1;
    state.config.abort_schedule[kThursday] = {0, 480, ""};
    state.config.abort_schedule[kThursday + 1] = {0, 600, ""};
    // As a weekday number this is 5, Thursday, not Friday. At 09:00 on Friday, minute 540,
    // Thursday's 480 would count as passed but Friday's 600 does not, so a stale day gives the
    // wrong answer.
    state.weekday = kThursday + 1;  // as read when the program started
    sim_ = std::make_unique<sim::SimMachine>("start " + c.start + "\n");
    EXPECT_EQ(AbortTimePassed(sim_->machine(), state), c.passed);
    // The check also stores the day it read, so later users of the state see the current one.
    EXPECT_EQ(state.weekday, sim_->machine().clock.Today().weekday);
  }
  // The time is an hour past the scheduled 08:00, so only the switch left off can make the answer
  // false.
  TelvigState off = TrainedState();
  off.config.abort_schedule[kThursday] = {0, 480, ""};
  sim_ = std::make_unique<sim::SimMachine>("start 1996-07-04 09:00:00\n");
  EXPECT_FALSE(AbortTimePassed(sim_->machine(), off));  // ABORT off
}

}  // namespace
}  // namespace tv::monitor::testing
