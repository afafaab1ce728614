// The monitoring loop on the simulated machine: start, passes, midnight,
// leaving, a missing port, stop requests and the screen blanker.

#include "tests/telvig/monitor/engine_harness.h"
#include "line/modem.h"

namespace tv::monitor::testing {
namespace {

using ::testing::ElementsAre;

class LoopTest : public EngineTest {};

TEST_F(LoopTest, StartResetsTheModemAndAltQReturnsToTheMenu) {
  TelvigState state = TrainedState();
  state.config.modem_init_string = "S7=45";
  const Outcome out = Run(
      "start 1996-07-04 14:00:00\n"
      "at 14:00:30 key ALT-Q\n",
      state);
  EXPECT_FALSE(out.sim_ended);
  EXPECT_FALSE(out.result.end_program);
  EXPECT_THAT(Commands(out.transcript),
              ElementsAre("14:00:02.000 ATZ", "14:00:04.000 ATS7=45",
                          "14:00:04.000 ATX4S0=0E0Q1",   // monitor mode
                          "14:00:04.200 ATX4S0=0E0Q1",   // end of the first pass
                          "14:00:30.200 ATX4S0=0E0Q1",   // the pass Alt-Q forced
                          "14:00:30.200 ", "14:00:30.200 ATE1Q0"));  // result codes back on
  EXPECT_EQ(LinesContaining(out.transcript, "COM1 CLOSE").size(), 1u);
  EXPECT_THAT(panels_.With("CLOCK"), ElementsAre("14:00:04.000 CLOCK p 2:00", "14:00:30.000 CLOCK p 2:00"));
}

TEST_F(LoopTest, EmptyInitStringSendsPlainAt) {
  TelvigState state = TrainedState();
  const Outcome out = Run("start 1996-07-04 14:00:00\nat 14:00:10 key ALT-M\n", state);
  EXPECT_THAT(CommandTexts(out.transcript),
              ElementsAre("ATZ", "AT", "ATX4S0=0E0Q1", "ATX4S0=0E0Q1", "ATX4S0=0E0Q1", "", "ATE1Q0"));
  EXPECT_FALSE(out.result.end_program);
}

TEST_F(LoopTest, ALineEndInsideASettingCannotStartASecondCommand) {
  TelvigState state = TrainedState();
  state.config.modem_init_string = "S7=45\rATDT911";
  const Outcome out = Run("start 1996-07-04 14:00:00\nat 14:00:10 key ALT-Q\n", state);
  EXPECT_EQ(CommandTexts(out.transcript)[1], "ATS7=45ATDT911");
}

TEST_F(LoopTest, StartAt235940PassesAtOnceThenAfterMidnightAndReloads) {
  // Wake-up has no number on Thursday, one call at 00:01 on Friday: only the
  // midnight reload can arm it.
  TelvigState state = TrainedState();
  state.config.wake_up = -1;
  state.config.wake_up_schedule[5] = {1, 1, "5550000"};  // Friday
  const Outcome out = Run(
      "start 1996-07-04 23:59:40\n"
      "at 1996-07-05 00:02:30 key ALT-Q\n",
      state);
  EXPECT_FALSE(out.result.end_program);
  EXPECT_EQ(state.weekday, 6);
  EXPECT_THAT(Commands(out.transcript),
              ElementsAre("23:59:42.000 ATZ", "23:59:44.000 AT", "23:59:44.000 ATX4S0=0E0Q1",
                          "23:59:44.200 ATX4S0=0E0Q1",  // first pass, at once
                          "00:00:43.400 ATX4S0=0E0Q1",  // the next, after midnight: reload
                          "00:01:42.400 ATE1Q0S8=2DT5550000,,,,9191,9191",
                          "00:01:57.400 ATE0Q1",
                          "00:01:58.600 ATX4S0=0E0Q1",
                          "00:02:30.200 ATX4S0=0E0Q1", "00:02:30.200 ", "00:02:30.200 ATE1Q0"));
  EXPECT_THAT(panels_.With("LINE 1 4"),
              ElementsAre("23:59:44.000 LINE 1 4 |    O N    |",  // WAKE UP is on ...
                          "23:59:44.000 LINE 1 4 |   O F F   |",  // ... but no number today
                          "00:00:43.200 LINE 1 4 |    O N    |",  // midnight: Friday's number
                          "00:01:42.400 LINE 1 4 |in PROGRESS|",
                          "00:01:58.400 LINE 1 4 |    O N    |",
                          "00:01:58.400 LINE 1 4 |   O F F   |"));  // on = off: one call
}

TEST_F(LoopTest, TheWeekdayFollowsTheDateWhenMonitoringStarts) {
  // Friday's wake-up call at 00:01 is the only one in the week.
  struct Case {
    const char* name;
    std::string start;
    int stale_weekday;  // what the program read when it started; 0: today's
  };
  const Case cases[] = {
      // The menu was left open from Thursday evening into Friday.
      {"started on Thursday, monitoring on Friday", "1996-07-05 00:00:10", 5},
      // The first pass comes after the reset, past midnight: it reloads.
      {"first pass after midnight", "1996-07-04 23:59:58", 0},
  };
  for (const Case& c : cases) {
    TelvigState state = TrainedState();
    state.config.wake_up = -1;
    state.config.wake_up_schedule[5] = {1, 1, "5550000"};  // Friday
    const Outcome out =
        Run("start " + c.start + "\nat 1996-07-05 00:03:00 key ALT-Q\n", state, c.stale_weekday);
    EXPECT_EQ(state.weekday, 6) << c.name;
    std::vector<std::string> calls;
    for (const std::string& text : CommandTexts(out.transcript)) {
      if (text.rfind("ATE1Q0S8=2D", 0) == 0) calls.push_back(text);
    }
    EXPECT_THAT(calls, ElementsAre("ATE1Q0S8=2DT5550000,,,,9191,9191")) << c.name;
  }
}

TEST_F(LoopTest, DialToneCheckWindowAndHangUp) {
  struct Case {
    const char* name;
    int type_of_dial;
    bool dial_tone;
    const char* hang_up;  // when "ATE0Q1H" goes out
  };
  // The check starts at 14:00:10 and asks 1.1 s later; without an answer
  // the window is 4 s from 0.1 s (pulse: 8.1 s) after the question.
  const Case cases[] = {
      {"tone, no dial tone", 1, false, "14:00:15.300 ATE0Q1H"},
      {"pulse, no dial tone", 2, false, "14:00:23.300 ATE0Q1H"},
      {"tone, dial tone", 1, true, nullptr},
  };
  for (const Case& c : cases) {
    sim_ = std::make_unique<sim::SimMachine>(
        std::string("start 1996-07-04 14:00:10\n") + (c.dial_tone ? "" : "at 14:00:10 dialtone off\n"));
    Machine& m = sim_->machine();
    Modem modem;
    modem.type_of_dial = c.type_of_dial;
    OpenModemPort(m, modem);
    EXPECT_EQ(CheckDialTone(m, modem), c.dial_tone) << c.name;
    const auto commands = Commands(sim_->transcript());
    ASSERT_EQ(commands.size(), 2u) << c.name;
    EXPECT_EQ(commands[0], std::string("14:00:11.100 ATE1Q0D") + (c.type_of_dial == 2 ? "P;" : "T;"))
        << c.name;
    if (c.hang_up != nullptr) {
      EXPECT_EQ(commands[1], c.hang_up) << c.name;
    }
    EXPECT_EQ(commands[1].substr(13), "ATE0Q1H") << c.name;
  }
}

TEST_F(LoopTest, MissingPortReturnsAtOnceAndDrawsNothing) {
  TelvigState state = TrainedState();
  state.config.comport = 4;
  const Outcome out = Run(
      "start 1996-07-04 14:00:00\n"
      "at 14:00:09 key X\n",
      state);
  EXPECT_FALSE(out.sim_ended);
  EXPECT_FALSE(out.result.end_program);
  EXPECT_TRUE(out.result.port_missing);
  EXPECT_TRUE(CommandTexts(out.transcript).empty());
  EXPECT_THAT(out.panel_calls, ElementsAre("14:00:00.000 CLEAR"));
  EXPECT_EQ(sim_->Row(24), std::string(80, ' '));
  EXPECT_EQ(sim_->machine().clock.Now(), 14 * 3600.0);
}

TEST_F(LoopTest, StopRequestEndsWithItsCodeAndClosesThePort) {
  TelvigState state = TrainedState();
  const Outcome out = Run(
      "start 1996-07-04 14:00:00\n"
      "at 14:01:00 signal TERM\n",
      state);
  EXPECT_FALSE(out.sim_ended);
  EXPECT_TRUE(out.result.end_program);
  EXPECT_EQ(out.result.exit_code, kStopRequestExitCode);
  EXPECT_EQ(state.exit_code, kStopRequestExitCode);
  EXPECT_EQ(LinesContaining(out.transcript, "COM1 CLOSE").size(), 1u);
}

TEST_F(LoopTest, BlankerAfter180SecondsAndAKeyRestoresAndActs) {
  TelvigState state = TrainedState();
  state.config.answer_beep_hangup = -1;
  const Outcome out = Run(
      "start 1996-07-04 14:00:00\n"
      "at 14:04:30 key ALT-H\n"
      "at 14:05:10 key ALT-Q\n",
      state);
  EXPECT_THAT(panels_.With("BLANK"), ElementsAre("14:03:04.010 BLANK"));
  EXPECT_THAT(panels_.With("RESTORE"), ElementsAre("14:04:30.000 RESTORE"));
  EXPECT_THAT(panels_.With("PRESS"), ElementsAre("14:04:30.000 PRESS 3"));
}

TEST_F(LoopTest, ClicksActAsTheirHotkeys) {
  TelvigState state = TrainedState();
  state.config.wake_up = -1;
  state.mouse_present = true;
  panels_.code_at_cell = [](int row, int column) {
    if (row == 9 && column == 10) return kCodeAltW;  // inside the wake-up panel
    if (row == 3) return kCodeAltQ;
    return 0;
  };
  const Outcome out = Run(
      "start 1996-07-04 14:00:00\n"
      "at 14:01:00 click 13 40\n"  // between the panels: nothing
      "at 14:02:00 click 9 10\n"
      "at 14:03:00 click 3 75\n",
      state);
  EXPECT_FALSE(out.sim_ended);
  EXPECT_FALSE(out.result.end_program);
  EXPECT_THAT(panels_.With("CLICK"),
              ElementsAre("14:01:00.000 CLICK 13 40", "14:02:00.000 CLICK 9 10",
                          "14:03:00.000 CLICK 3 75"));
  EXPECT_THAT(panels_.With("PRESS"), ElementsAre("14:02:00.000 PRESS 1"));
  // The click on row 3 left at once, after its forced pass.
  EXPECT_EQ(LinesContaining(out.transcript, "COM1 CLOSE")[0].substr(0, 12), "14:03:00.200");
}

TEST_F(LoopTest, IdleMonitoringSleepsBetweenPasses) {
  // An hour of idle monitoring: one wake-up per pass, no spinning (the
  // simulated machine fails a run that polls without waiting).
  TelvigState state = TrainedState();
  const Outcome out = Run("start 1996-07-04 14:00:00\nat 15:00:00 key ALT-Q\n", state);
  EXPECT_FALSE(out.sim_ended);
  // Start, first pass, 60 more passes, the forced one, result codes back on.
  EXPECT_EQ(CommandTexts(out.transcript).size(), 3u + 1u + 60u + 1u + 2u);
}

}  // namespace
}  // namespace tv::monitor::testing
