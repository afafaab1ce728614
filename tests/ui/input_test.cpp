/*
 * Checks mouse, keyboard, speaker and waiting calls against a machine whose events come from a
 * short script and whose clock is simulated. An event time such as +2 counts from the event before
 * it, so the time elapsed on that clock tells which event ended a wait. Clicks and keys are
 * remembered from call to call, so the order of calls within a test matters.
 */
#include "ui/input.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_test_util.h"
#include "ui/buttons.h"
#include "ui/line_editor.h"

namespace tv::ui {
namespace {

using testing::SimToolkit;

TEST(MouseStart, KeepsThePointerInsideTheRectangle) {
  SimToolkit t;
  Machine& m = t.tk.m;
  // Takes the top left cell and then height and width: 23 rows from row 2 end at row 24, and 78
  // columns from column 2 end at column 79.
  ASSERT_TRUE(MouseStart(m, 2, 2, 23, 78));
  int row = 0, column = 0, buttons = -1;
  MouseMoveTo(m, 1, 1);
  MouseState(m, row, column, buttons);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(buttons, 0);
  MouseMoveTo(m, 25, 80);
  MouseState(m, row, column, buttons);
  EXPECT_EQ(row, 24);
  EXPECT_EQ(column, 79);
  MouseMoveTo(m, 12, 40);
  MouseState(m, row, column, buttons);
  EXPECT_EQ(row, 12);
  EXPECT_EQ(column, 40);

  MouseLimit(m, 1, 1, 25, 80);
  MouseMoveTo(m, 25, 80);
  MouseState(m, row, column, buttons);
  EXPECT_EQ(row, 25);
  EXPECT_EQ(column, 80);
}

TEST(MouseStart, NoDriverNoMouse) {
  SimToolkit t("", false);
  EXPECT_FALSE(t.tk.mouse_present);
  EXPECT_FALSE(MouseStart(t.tk.m, 1, 1, 25, 80));
}

TEST(MousePressed, CountsSinceTheLastLook) {
  SimToolkit t("at +1 click 5 5\nat +1 click 6 6 right\n");
  Machine& m = t.tk.m;
  // Now 1.5 seconds in, the first click (at 1) has happened and the right one (at 2) has not; the
  // next sleep passes it.
  m.clock.Sleep(1.5);
  EXPECT_TRUE(MousePressed(m, 0));
  EXPECT_FALSE(MousePressed(m, 0)) << "the count was reset";
  EXPECT_FALSE(MousePressed(m, 1));
  m.clock.Sleep(1.0);
  EXPECT_TRUE(MousePressed(m, 1));
  EXPECT_TRUE(MouseMoved(m));
}

TEST(MouseClickWithin, WaitsTheSecondsAcrossMidnight) {
  sim::SimMachine sim(
      "start 1996-07-04 23:59:58\nat 1996-07-05 00:00:01 click 3 3\nat 1996-07-05 00:00:30 key A\n");
  Machine& m = sim.machine();
  const double start = m.clock.Now();
  // The click comes after 3 seconds, yet the call runs its full 5 before it answers. The second
  // call must not report that click again.
  EXPECT_TRUE(MouseClickWithin(m, 5, 0));
  EXPECT_NEAR(m.clock.Now() - start, 5.0, 0.01);
  EXPECT_FALSE(MouseClickWithin(m, 5, 0));
  EXPECT_NEAR(m.clock.Now() - start, 10.0, 0.01);
}

TEST(WaitAnyInput, ReturnsOnAClickOrAKeyAndTakesNeither) {
  SimToolkit t("at +2 click 5 5\nat +2 key Q\n");
  Machine& m = t.tk.m;
  const double start = m.clock.Now();
  WaitAnyInput(m);
  EXPECT_NEAR(m.clock.Now() - start, 2.0, 0.01);
  // The click that ended the first wait does not end this one; it runs 2 seconds more, to the key,
  // which stays waiting for ReadKeyCode.
  WaitAnyInput(m);
  EXPECT_NEAR(m.clock.Now() - start, 4.0, 0.01);
  ASSERT_TRUE(m.keyboard.KeyWaiting());
  EXPECT_EQ(ReadKeyCode(m), 'Q');
}

TEST(ReadKeyCode, CharactersAndExtendedKeys) {
  SimToolkit t("at +1 key a\nat +2 key CTRL-END\nat +3 key SHIFT-TAB\nat +4 key ALT-Q\n");
  Machine& m = t.tk.m;
  EXPECT_EQ(ReadKeyCode(m), 'a');
  // Extended keys are 256 plus their scan code: CTRL-END has 117, so 373, and KeyText turns that
  // into a zero byte and character 117, the letter u.
  EXPECT_EQ(ReadKeyCode(m), 373);
  EXPECT_EQ(ReadKeyCode(m), 271);
  EXPECT_EQ(ReadKeyCode(m), 272);
  EXPECT_EQ(KeyText('a'), "a");
  EXPECT_EQ(KeyText(336), std::string("\0P", 2));
  EXPECT_EQ(KeyText(373), std::string("\0u", 2));
}

TEST(ErrorBeep, TwoTonesOfThreeTenthsOfATick) {
  SimToolkit t;
  const double start = t.tk.m.clock.Now();
  ErrorBeep(t.tk.m);
  EXPECT_NEAR(t.tk.m.clock.Now() - start, 0.6 / 18.2, 0.001);
  const std::string& log = t.sim.transcript();
  const auto low = log.find("TONE 380 ");
  const auto high = log.find("TONE 540 ");
  ASSERT_NE(low, std::string::npos) << log;
  ASSERT_NE(high, std::string::npos) << log;
  EXPECT_LT(low, high);
  // The length follows the nine characters searched for: 0.3 / 18.2 is about 0.0165 seconds, which
  // the log gives as 0.016.
  EXPECT_EQ(log.substr(low + 9, 5), "0.016");
}

TEST(Waits, StopRequestEndsEveryWait) {
  const struct {
    const char* name;
    void (*wait)(Toolkit&);
  } waits[] = {
      {"ReadKeyCode", [](Toolkit& tk) { ReadKeyCode(tk.m); }},
      {"WaitAnyInput", [](Toolkit& tk) { WaitAnyInput(tk.m); }},
      {"WaitButton",
       [](Toolkit& tk) {
         AddButton(tk, 5, 5, "C|Continue", 1, false);
         WaitButton(tk);
       }},
      {"EditLine",
       [](Toolkit& tk) {
         LineField field;
         field.row = 5;
         field.column = 1;
         field.prompt = "> ";
         field.maximum = field.width = 10;
         field.fill = '.';
         EditLine(tk, "ab", 1, field);
       }},
  };
  for (const auto& w : waits) {
    SimToolkit t("at +1 signal TERM\n");
    const double start = t.tk.m.clock.Now();
    EXPECT_THROW(w.wait(t.tk), StopRequest) << w.name;
    EXPECT_NEAR(t.tk.m.clock.Now() - start, 1.0, 0.01) << w.name << " ends when the signal comes";
  }
}

}  // namespace
}  // namespace tv::ui
