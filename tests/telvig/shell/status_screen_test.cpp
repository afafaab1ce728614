// The monitoring screen frame, the clock box, the status panels and what a
// click on the screen stands for. Expected rows are written out from the
// screen's layout rules, cell by cell.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "telvig/shell/status_screen.h"
#include "tests/support/screen_rows.h"
#include "tests/support/transcript.h"
#include "ui/buttons.h"
#include "ui/input.h"

namespace tv::shell {
namespace {

using namespace tv::monitor;

using namespace tv::test;

// Draws the monitoring screen on a simulated machine and compares characters and colour attributes
// cell by cell. Each test builds its own Fixture, which starts the mouse and draws the empty
// frame; panel tests then call ClearPanels, add the panels they need and change or click them. Key
// presses and flashes are timed on the machine's own clock. The blanker tests compare the whole
// screen before and after, and check that drawing done in between is not lost.
constexpr int kNormal = 0x71;  // blue on light grey: the default colours
// Light and dark keep background 7 and change just the foreground, to 15 and 8. Which edges of a
// frame get which of the two makes it look raised or sunken.
constexpr int kLight = 0x7F;   // white on light grey
constexpr int kDark = 0x78;    // dark grey on light grey

struct Fixture {
  Fixture() : sim("start 1996-07-04 14:00:00\n"), tk(sim.machine(), false), panels(tk, kNormal) {
    tk.mouse_present = ui::MouseStart(tk.m, 3, 2, 21, 68);
    DrawMonitoringScreen(screen(), kNormal);
  }
  Screen& screen() { return tk.m.screen; }
  std::string Row(int row, int first = 1, int last = 80) { return RowText(screen(), row, first, last); }

  // Members are initialized in this order: the toolkit takes the machine from sim, and panels
  // takes the toolkit, so neither may move ahead of what it is built from.
  sim::SimMachine sim;
  ui::Toolkit tk;
  StatusScreen panels;
};

TEST(StatusScreenFrame, TitleBarAltBoxAndOuterFrame) {
  Fixture f;
  const std::string title = "►   M O N I T O R I N G   ◄";
  EXPECT_EQ(f.Row(1), "┌" + Repeat("─", 78) + "┐");
  EXPECT_EQ(f.Row(2), "│ ┌────┐ ┌" + Repeat("─", 58) + "┐" + Blanks(10) + "│");
  // The title is 27 cells wide in a bar of 58, which leaves 31 blanks. The odd one goes to the
  // left, 16 against 15, so the text covers columns 27 to 53.
  EXPECT_EQ(f.Row(3), "│ │Alt?│ │" + Blanks(16) + title + Blanks(15) + "│" + Blanks(10) + "│");
  EXPECT_EQ(f.Row(4), "│ └────┘ └" + Repeat("─", 58) + "┘" + Blanks(10) + "│");
  for (int row = 5; row <= 23; ++row) EXPECT_EQ(f.Row(row), "│" + Blanks(78) + "│") << row;
  EXPECT_EQ(f.Row(24), "└" + Repeat("─", 78) + "┘");
  EXPECT_FALSE(f.screen().cursor_visible);

  // Sunken frames: dark top and left, light bottom and right.
  EXPECT_EQ(RowAttrs(f.screen(), 1, 1, 3), SameAttrs(kDark, 3));
  EXPECT_EQ(RowAttrs(f.screen(), 1, 80, 80), SameAttrs(kLight, 1));
  // The bottom left corner belongs to the dark left edge, so the light bottom edge begins at
  // column 2. The top right corner likewise goes to the light right edge.
  EXPECT_EQ(RowAttrs(f.screen(), 24, 1, 2), "78 7F");
  EXPECT_EQ(RowAttrs(f.screen(), 3, 10, 11), "78 71");
  EXPECT_EQ(RowAttrs(f.screen(), 3, 68, 69), "71 7F");
  EXPECT_EQ(RowAttrs(f.screen(), 4, 10, 12), "78 7F 7F");
  EXPECT_EQ(RowAttrs(f.screen(), 3, 27, 53), SameAttrs(kNormal, 27));
  EXPECT_EQ(RowAttrs(f.screen(), 3, 4, 7), SameAttrs(kNormal, 4));
}

TEST(StatusScreenFrame, ClockBoxAtRowTwoColumnSeventyOne) {
  Fixture f;
  // The time fills all six inner cells, columns 72 to 77. A one-digit hour carries a blank, so a
  // later time of the same length leaves nothing of the old one behind.
  f.panels.ShowClock("p 2:05");
  EXPECT_EQ(f.Row(2, 69, 80), "┐ ┌──────┐ │");
  EXPECT_EQ(f.Row(3, 69, 80), "│ │p 2:05│ │");
  EXPECT_EQ(f.Row(4, 69, 80), "┘ └──────┘ │");
  EXPECT_EQ(RowAttrs(f.screen(), 3, 71, 78), "78 71 71 71 71 71 71 7F");
  // A later pass overwrites the time in place.
  f.panels.ShowClock("a12:00");
  EXPECT_EQ(f.Row(3, 71, 78), "│a12:00│");
}

struct PanelCase {
  Panel panel;
  int top, left, width;
  std::vector<std::string> inner;  // the four inner rows between the borders
  int hotkey_column;               // 0: no highlight
};

TEST(StatusPanels, EachPanelAloneIsNumberOneAtItsPlaceWithItsLabel) {
  const std::vector<PanelCase> cases = {
      {Panel::kWakeUp, 7, 5, 22, {"   Wake Up Status   ", Blanks(20), Blanks(20), Blanks(20)}, 9},
      {Panel::kNotify, 7, 55, 22, {"   Notify  Status   ", Blanks(20), Blanks(20), Blanks(20)}, 59},
      {Panel::kAnswerBeepHangup, 15, 5, 22,
       {" Answer Beep Hangup ", Blanks(7) + "Status" + Blanks(7), Blanks(20), Blanks(20)}, 19},
      {Panel::kConfigurationAbort, 15, 30, 23,
       {" Configuration Abort ", Blanks(7) + "Status" + Blanks(8), Blanks(21), Blanks(21)}, 0},
      {Panel::kAbort, 15, 55, 22, {"    Abort Status    ", Blanks(20), Blanks(20), Blanks(20)}, 60},
      {Panel::kForwarding, 7, 30, 22,
       {"     Forwarding     ", Blanks(7) + "Status" + Blanks(7), Blanks(20), Blanks(20)}, 36},
      {Panel::kPrivate, 7, 30, 22, {" P" + Blanks(18), Blanks(20), Blanks(20), Blanks(20)}, 32},
  };
  // A new fixture for each row keeps the panel number at 1 and the place empty; kForwarding and
  // kPrivate would otherwise be drawn at the same spot, row 7, column 30.
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.panel));
    Fixture f;
    f.panels.ClearPanels();
    f.panels.AddPanel(c.panel);
    EXPECT_EQ(f.panels.PanelNumber(c.panel), 1);
    const int right = c.left + c.width - 1;
    EXPECT_EQ(f.Row(c.top, c.left, right), "╔" + Repeat("═", c.width - 2) + "╗");
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(f.Row(c.top + 1 + k, c.left, right), "║" + c.inner[k] + "║") << "line " << k + 1;
    }
    EXPECT_EQ(f.Row(c.top + 5, c.left, right), "╚" + Repeat("═", c.width - 2) + "╝");
    // Raised: light top and left, dark bottom and right; only the hotkey
    // letter changes colour inside.
    EXPECT_EQ(RowAttrs(f.screen(), c.top, c.left, c.left), SameAttrs(kLight, 1));
    EXPECT_EQ(RowAttrs(f.screen(), c.top + 5, right, right), SameAttrs(kDark, 1));
    for (int column = c.left + 1; column < right; ++column) {
      // A hotkey column of 0 matches no cell, since the loop starts right of the border. For
      // wake-up the inner text starts at column 6 and W follows three blanks, hence column 9.
      const int expected = column == c.hotkey_column ? 0x7F : kNormal;
      EXPECT_EQ(f.screen().Get(c.top + 1, column).attr, expected) << "column " << column;
    }
  }
}

TEST(StatusPanels, NumberedInCreationOrderAmongThosePresent) {
  Fixture f;
  // A button the menu left behind does not shift the numbers.
  ui::AddButton(f.tk, 8, 0, "C|Configure", 2, false);
  // Takes the menu's button out of the shared list too: the count at the end is 3, the panels
  // alone.
  f.panels.ClearPanels();
  f.panels.AddPanel(Panel::kNotify);
  f.panels.AddPanel(Panel::kAbort);
  f.panels.AddPanel(Panel::kPrivate);
  // A panel that was not added has number 0, so 0 can't be mistaken for a place in the order.
  EXPECT_EQ(f.panels.PanelNumber(Panel::kWakeUp), 0);
  EXPECT_EQ(f.panels.PanelNumber(Panel::kNotify), 1);
  EXPECT_EQ(f.panels.PanelNumber(Panel::kAbort), 2);
  EXPECT_EQ(f.panels.PanelNumber(Panel::kPrivate), 3);
  EXPECT_EQ(f.tk.buttons.count, 3);
}

TEST(StatusPanels, LinesAreCentredCutAndOverwriteWithoutClearing) {
  Fixture f;
  f.panels.ClearPanels();
  f.panels.AddPanel(Panel::kNotify);
  f.panels.SetPanelLine(Panel::kNotify, 4, "PENDING");
  EXPECT_EQ(f.Row(11, 55, 76), "║" + Blanks(7) + "PENDING" + Blanks(6) + "║");
  // "O N" is centred on its own length, inside the old text.
  f.panels.SetPanelLine(Panel::kNotify, 4, "O N");
  EXPECT_EQ(f.Row(11, 55, 76), "║" + Blanks(7) + "PEO NNG" + Blanks(6) + "║");
  f.panels.SetPanelLine(Panel::kNotify, 3, "123456789012345678901234");
  EXPECT_EQ(f.Row(10, 55, 76), "║12345678901234567890║");

  f.panels.AddPanel(Panel::kPrivate);
  // The 14 characters are centred with 3 blanks on either side. The panel's P stands in the second
  // inner cell, left of the text, and stays because setting a line does not clear it first.
  f.panels.SetPanelLine(Panel::kPrivate, 1, "3-W Forwarding");
  f.panels.SetPanelLine(Panel::kPrivate, 2, "Status");
  EXPECT_EQ(f.Row(8, 30, 51), "║ P 3-W Forwarding   ║");
  EXPECT_EQ(f.Row(9, 30, 51), "║" + Blanks(7) + "Status" + Blanks(7) + "║");
}

TEST(StatusPanels, PressDownStaysSunkenPressAndReleaseComesBackRaised) {
  Fixture f;
  f.panels.ClearPanels();
  f.panels.AddPanel(Panel::kNotify);
  f.panels.AddPanel(Panel::kAbort);
  const double before = f.tk.m.clock.Now();
  f.panels.PressAndRelease(Panel::kAbort);
  // The press must take at least 0.05 + 2 * 0.025 = 0.1 seconds; the small allowance absorbs
  // floating-point rounding.
  EXPECT_GE(f.tk.m.clock.Now() - before, 0.05 + 2 * 0.025 - 1e-6);
  EXPECT_EQ(f.Row(15, 55, 76), "╔" + Repeat("═", 20) + "╗");
  f.panels.PressDown(Panel::kNotify);
  // A sunken panel has single lines where a raised one has double lines, and its text stays in
  // place.
  EXPECT_EQ(f.Row(7, 55, 76), "┌" + Repeat("─", 20) + "┐");
  EXPECT_EQ(f.Row(8, 55, 76), "│   Notify  Status   │");
  EXPECT_EQ(f.Row(12, 55, 76), "└" + Repeat("─", 20) + "┘");
  EXPECT_EQ(RowAttrs(f.screen(), 7, 55, 55), SameAttrs(kDark, 1));
}

struct ClickCase {
  const char* what;
  int row, column;
  int code;
  bool flashes;
};

// A panel answers on its border and its hotkey letter, not on the rest of its inside; code 0 means
// the click stands for nothing. The configuration abort panel has no hotkey, and its border gives
// 0 as well. Row 3 is special: the vertical edges listed there give Alt-Q without a flash, while
// the same outer frame on row 5 gives 0.
TEST(StatusPanels, ClickMapping) {
  const std::vector<ClickCase> cases = {
      {"wake-up left border", 9, 5, kCodeAltW, true},
      {"wake-up hotkey letter", 8, 9, kCodeAltW, true},
      {"wake-up bottom border", 12, 15, kCodeAltW, true},
      {"text inside a panel", 8, 12, 0, false},
      {"blank inside a panel", 10, 15, 0, false},
      {"notify right border", 10, 76, kCodeAltN, true},
      {"answer-beep-hangup border", 17, 5, kCodeAltH, true},
      {"configuration abort border", 16, 30, 0, false},
      {"abort border", 18, 55, kCodeAltA, true},
      {"forwarding border", 10, 30, kCodeAltF, true},
      {"blank area between panels", 13, 40, 0, false},
      {"title bar left edge on row 3", 3, 10, kCodeAltQ, false},
      {"title bar right edge on row 3", 3, 69, kCodeAltQ, false},
      {"screen frame on row 3", 3, 1, kCodeAltQ, false},
      {"title text", 3, 30, 0, false},
      {"Alt? text", 3, 5, 0, false},
      {"screen frame off row 3", 5, 1, 0, false},
      {"title bar top edge", 2, 30, 0, false},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.panels.ClearPanels();
    // kPrivate is left out because it shares its place with kForwarding.
    for (Panel p : {Panel::kWakeUp, Panel::kNotify, Panel::kAnswerBeepHangup,
                    Panel::kConfigurationAbort, Panel::kAbort, Panel::kForwarding}) {
      f.panels.AddPanel(p);
    }
    // The pointer has to be showing beforehand for the last check to prove that a flash brings it
    // back.
    f.tk.m.mouse.Show();
    std::vector<Cell> before;
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col) before.push_back(f.screen().Get(r, col));
    const double start = f.tk.m.clock.Now();
    EXPECT_EQ(f.panels.CodeAtCell(c.row, c.column), c.code);
    const double spent = f.tk.m.clock.Now() - start;
    if (c.flashes) {
      EXPECT_NEAR(spent, 0.25, 0.01);
    } else {
      EXPECT_LT(spent, 0.01);
    }
    std::vector<Cell> after;
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col) after.push_back(f.screen().Get(r, col));
    // Comparing inside EXPECT_TRUE keeps a failure from printing two lists of 2000 cells.
    EXPECT_TRUE(before == after) << "the flash leaves the screen as it was";
    EXPECT_TRUE(f.tk.m.mouse.PointerVisible());
  }
}

TEST(StatusPanels, PanelAtPointerReadsThePointerCell) {
  Fixture f;
  f.panels.ClearPanels();
  f.panels.AddPanel(Panel::kNotify);
  // Row 9, column 55 is the left border of the notify panel; column 60 on the same row is inside
  // it and gives 0.
  ui::MouseMoveTo(f.tk.m, 9, 55);
  EXPECT_EQ(PanelAtPointer(f.tk, f.panels), kCodeAltN);
  ui::MouseMoveTo(f.tk.m, 9, 60);
  EXPECT_EQ(PanelAtPointer(f.tk, f.panels), 0);
}

TEST(StatusScreenBlanker, BlankClearsBlackAndRestorePutsEverythingBack) {
  Fixture f;
  f.panels.ClearPanels();
  f.panels.AddPanel(Panel::kNotify);
  f.panels.ShowClock("p 2:05");
  std::vector<Cell> before;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) before.push_back(f.screen().Get(r, c));
  f.panels.BlankScreen();
  EXPECT_TRUE(f.panels.blanked());
  for (int r = 1; r <= 25; ++r) {
    // Attribute 0 is black on black. ASSERT stops at the first wrong cell instead of reporting up
    // to 2000 of them.
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(f.screen().Get(r, c), (Cell{' ', 0})) << r << "," << c;
  }
  f.panels.RestoreScreen();
  EXPECT_FALSE(f.panels.blanked());
  std::vector<Cell> after;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) after.push_back(f.screen().Get(r, c));
  EXPECT_TRUE(before == after);
}

// While the screen is blank, drawing must go to the saved copy: the visible cells stay black, and
// the restore then shows the new time and line rather than those from the moment of blanking. The
// final attribute check covers the colours of the clock box in that copy.
TEST(StatusScreenBlanker, LinesAndClockDrawnWhileBlankGoIntoTheSavedScreen) {
  Fixture f;
  f.panels.ClearPanels();
  f.panels.AddPanel(Panel::kNotify);
  f.panels.ShowClock("p 2:05");
  f.panels.BlankScreen();
  f.panels.SetPanelLine(Panel::kNotify, 4, "PENDING");
  f.panels.ShowClock("p 2:06");
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(f.screen().Get(r, c), (Cell{' ', 0})) << r << "," << c;
  }
  f.panels.RestoreScreen();
  EXPECT_EQ(f.Row(3, 71, 78), "│p 2:06│");
  EXPECT_EQ(f.Row(11, 55, 76), "║" + Blanks(7) + "PENDING" + Blanks(6) + "║");
  EXPECT_EQ(RowAttrs(f.screen(), 3, 71, 72), "78 71");
}

}  // namespace
}  // namespace tv::shell
