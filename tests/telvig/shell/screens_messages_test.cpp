// The two messages the shell shows around monitoring: "Past Abort Time"
// with its countdown before monitoring, and the line for a missing COM
// port, on the simulated machine.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim.h"
#include "telvig/telvig_state.h"
#include "telvig/shell/past_abort.h"
#include "telvig/shell/port_message.h"

namespace tv::shell {
namespace {

constexpr int kThursday = 4;  // index of weekday 5 (1996-07-04)

class PastAbortTimeTest : public ::testing::Test {
 protected:
  PastAbort Check(const std::string& scenario, TelvigState& state) {
    sim_ = std::make_unique<sim::SimMachine>(scenario);
    state.weekday = sim_->machine().clock.Today().weekday;
    return CheckPastAbortTime(sim_->machine(), state);
  }
  static TelvigState AbortAt(int minutes) {
    TelvigState state;
    state.config.abort = -1;
    state.config.abort_schedule[kThursday] = {0, minutes, ""};
    return state;
  }
  std::unique_ptr<sim::SimMachine> sim_;
};

TEST_F(PastAbortTimeTest, MessageAndCountdownThenMenuOrExit) {
  TelvigState state = AbortAt(480);
  EXPECT_EQ(Check("start 1996-07-04 09:00:00\nat 09:00:10 key X\n", state), PastAbort::kBackToMenu);
  EXPECT_EQ(sim_->Row(22).substr(12, 54), "              Past Abort Time [KEY] ( 1)              ");
  // In the menu's colours (blue on grey), the countdown digits too.
  for (int column : {13, 44, 51, 66}) {
    EXPECT_EQ(sim_->machine().screen.Get(22, column).attr, 0x71) << column;
  }
  EXPECT_EQ(sim_->machine().screen.Get(22, 12).attr, sim_->machine().screen.Get(21, 12).attr);
  EXPECT_DOUBLE_EQ(sim_->machine().clock.Now(), 9 * 3600 + 3.0);

  TelvigState go = AbortAt(480);
  go.monitoring_start_up_request = true;
  EXPECT_EQ(Check("start 1996-07-04 09:00:00\nat 09:00:10 key X\n", go), PastAbort::kEndProgram);
  EXPECT_EQ(go.exit_code, 255);
}

TEST_F(PastAbortTimeTest, AKeyEndsTheCountdown) {
  TelvigState state = AbortAt(480);
  EXPECT_EQ(Check("start 1996-07-04 09:00:00\nat 09:00:01.5 key X\n", state), PastAbort::kBackToMenu);
  EXPECT_DOUBLE_EQ(sim_->machine().clock.Now(), 9 * 3600 + 1.5);
  EXPECT_FALSE(sim_->machine().keyboard.KeyWaiting());
  EXPECT_EQ(sim_->Row(22).substr(12, 54), "              Past Abort Time [KEY] ( 2)              ");
}

TEST_F(PastAbortTimeTest, NotPassedStartsMonitoringAndUsesUpTheRequest) {
  struct Case {
    const char* name;
    std::string start;
    int abort_time;
  };
  const Case cases[] = {
      {"before the abort time", "1996-07-04 07:59:00", 480},
      {"abort time reset (Sunday)", "1996-07-07 09:00:00", 0},
  };
  for (const Case& c : cases) {
    TelvigState state = AbortAt(c.abort_time);
    state.config.abort_schedule[0] = {0, c.abort_time, ""};
    state.monitoring_start_up_request = true;
    EXPECT_EQ(Check("start " + c.start + "\n", state), PastAbort::kNotPassed) << c.name;
    EXPECT_FALSE(state.monitoring_start_up_request) << c.name;
    EXPECT_EQ(sim_->Row(22).find("Past Abort Time"), std::string::npos) << c.name;
  }
}

TEST(PortNotFoundLine, StarsAroundTheMessage) {
  // 51 characters of message: 13 stars each side and one more to fill 80.
  EXPECT_EQ(PortNotFoundLine(3),
            "************* COM 3 not found - [KEY] (Hint:Run Configuration #1) **************");
}

TEST(PortNotFound, ShowsTheLineWaitsForAKeyAndTakesIt) {
  sim::SimMachine sim("start 1996-07-04 14:00:00\nat 14:00:09 key X\n");
  Machine& m = sim.machine();
  ShowPortNotFound(m, 4, 1);
  const Cell first = m.screen.Get(24, 1);
  EXPECT_EQ(first.ch, '*');
  EXPECT_EQ(first.attr, 0x1F);  // steady bright white on blue after 1.5 s
  EXPECT_NE(sim.Row(24).find("COM 4 not found - [KEY] (Hint:Run Configuration #1)"),
            std::string::npos);
  EXPECT_FALSE(m.keyboard.KeyWaiting());  // the key was taken
  EXPECT_EQ(m.clock.Now(), 14 * 3600 + 9.0);
}

// A clock that notes the attribute of row 24, column 1 whenever the
// program sleeps, so the blinking phase can be seen.
struct SpyClock : Clock {
  Clock& real;
  Screen& screen;
  std::vector<std::pair<double, int>> sleeps;  // seconds, attribute
  SpyClock(Clock& c, Screen& s) : real(c), screen(s) {}
  double Now() override { return real.Now(); }
  Date Today() override { return real.Today(); }
  void Sleep(double seconds) override {
    sleeps.emplace_back(seconds, screen.Get(24, 1).attr);
    real.Sleep(seconds);
  }
};

TEST(PortNotFound, BlinksForOneAndAHalfSecondsAndPutsTheCursorBack) {
  sim::SimMachine sim("start 1996-07-04 14:00:00\nat 14:00:05 key X\n");
  Machine& real = sim.machine();
  SpyClock spy(real.clock, real.screen);
  Machine m{spy,         real.screen,   real.keyboard, real.mouse,   real.speaker,
            real.ports,  real.files,    real.printer,  real.commands, real.disks,
            real.resident, real.restart, real.events};
  real.screen.cursor_row = 9;
  real.screen.cursor_column = 33;
  ShowPortNotFound(m, 3, 7);
  ASSERT_EQ(spy.sleeps.size(), 1u);
  EXPECT_DOUBLE_EQ(spy.sleeps[0].first, 1.5);
  EXPECT_EQ(spy.sleeps[0].second, 0x80 | 0x70 | 0x0F);  // blinking bright white on grey
  EXPECT_EQ(real.screen.Get(24, 1).attr, 0x7F);
  EXPECT_EQ(real.screen.cursor_row, 9);
  EXPECT_EQ(real.screen.cursor_column, 33);
  EXPECT_EQ(real.clock.Now(), 14 * 3600 + 5.0);  // left at the key
}

}  // namespace
}  // namespace tv::shell
