// The mouse driver's state as terminal reports move it.

#include <gtest/gtest.h>

#include <stdlib.h>

#include "platform/linux/devices.h"

namespace tv::host {
namespace {

InputEvent Report(InputEvent::Mouse kind, int button, int row, int column) {
  InputEvent e;
  e.kind = InputEvent::Kind::kMouse;
  e.mouse = kind;
  e.button = button;
  e.row = row;
  e.column = column;
  return e;
}

LinuxMouse MouseOnTerminal(bool supported, std::vector<bool>* reporting = nullptr) {
  LinuxMouse mouse;
  mouse.terminal_supports_mouse = [supported] { return supported; };
  if (reporting != nullptr) mouse.set_reporting = [reporting](bool on) { reporting->push_back(on); };
  return mouse;
}

TEST(LinuxMouse, ResetAnswersOnlyOnAMouseTerminalNotSwitchedOff) {
  ::unsetenv("TELVIGIL_MOUSE");
  std::vector<bool> reporting;
  LinuxMouse mouse = MouseOnTerminal(true, &reporting);
  EXPECT_TRUE(mouse.Reset());
  EXPECT_EQ(reporting, std::vector<bool>{true});
  EXPECT_FALSE(MouseOnTerminal(false).Reset());
  ::setenv("TELVIGIL_MOUSE", "0", 1);
  EXPECT_FALSE(mouse.Reset());
  EXPECT_EQ(reporting, (std::vector<bool>{true, false}));
  ::unsetenv("TELVIGIL_MOUSE");
}

TEST(LinuxMouse, PressesPositionsAndLimits) {
  LinuxMouse mouse = MouseOnTerminal(true);
  ASSERT_TRUE(mouse.Reset());
  EXPECT_FALSE(mouse.PointerVisible());  // hidden after reset, as the driver
  mouse.Show();
  EXPECT_TRUE(mouse.PointerVisible());
  mouse.Hide();
  mouse.Hide();
  mouse.Show();
  EXPECT_FALSE(mouse.PointerVisible());  // two hides need two shows
  mouse.Show();
  EXPECT_TRUE(mouse.PointerVisible());

  mouse.Apply(Report(InputEvent::Mouse::kPress, 0, 7, 30));
  EXPECT_EQ(mouse.State().x, 29 * 8);
  EXPECT_EQ(mouse.State().y, 6 * 8);
  EXPECT_EQ(mouse.State().buttons, 1);
  mouse.Apply(Report(InputEvent::Mouse::kRelease, 0, 7, 30));
  mouse.Apply(Report(InputEvent::Mouse::kPress, 0, 7, 30));
  mouse.Apply(Report(InputEvent::Mouse::kPress, 1, 7, 30));
  EXPECT_EQ(mouse.State().buttons, 3);
  mouse.Apply(Report(InputEvent::Mouse::kRelease, -1, 7, 30));  // X10: every button up
  EXPECT_EQ(mouse.State().buttons, 0);
  EXPECT_EQ(mouse.TakePressCount(0), 2);
  EXPECT_EQ(mouse.TakePressCount(0), 0);  // the count is taken
  EXPECT_EQ(mouse.TakePressCount(1), 1);
  EXPECT_EQ(mouse.TakePressCount(2), 0);
  EXPECT_TRUE(mouse.TakeMotion());
  EXPECT_FALSE(mouse.TakeMotion());
  mouse.Apply(Report(InputEvent::Mouse::kMotion, 0, 7, 30));
  EXPECT_FALSE(mouse.TakeMotion());  // same cell: no motion

  // Rows 2-24, columns 2-79 (8 x 8 cells): a report outside is one the
  // pointer could never make. It is neither motion nor a press; only its
  // release counts, so that no button stays held.
  mouse.SetHorizontalLimits(8, 78 * 8);
  mouse.SetVerticalLimits(8, 23 * 8);
  mouse.Apply(Report(InputEvent::Mouse::kMotion, 0, 25, 80));
  mouse.Apply(Report(InputEvent::Mouse::kPress, 0, 25, 70));
  mouse.Apply(Report(InputEvent::Mouse::kPress, 1, 7, 80));
  EXPECT_EQ(mouse.State().x, 29 * 8);
  EXPECT_EQ(mouse.State().y, 6 * 8);
  EXPECT_EQ(mouse.TakePressCount(0), 0);
  EXPECT_EQ(mouse.TakePressCount(1), 0);
  EXPECT_FALSE(mouse.TakeMotion());
  mouse.Apply(Report(InputEvent::Mouse::kPress, 0, 24, 79));  // the corner is inside
  EXPECT_EQ(mouse.State().buttons, 1);
  mouse.Apply(Report(InputEvent::Mouse::kRelease, 0, 25, 80));
  EXPECT_EQ(mouse.State().buttons, 0);
  EXPECT_EQ(mouse.State().x, 78 * 8);
  EXPECT_EQ(mouse.State().y, 23 * 8);
  EXPECT_EQ(mouse.TakePressCount(0), 1);
  EXPECT_TRUE(mouse.TakeMotion());
  mouse.MoveTo(0, 0);
  EXPECT_EQ(mouse.State().x, 8);
  EXPECT_EQ(mouse.State().y, 8);
  EXPECT_FALSE(mouse.TakeMotion());  // the program placed it: no motion

  // Limits beyond the grid, given either way round, end at its edges.
  mouse.SetHorizontalLimits(800, -8);
  mouse.SetVerticalLimits(300, -8);
  mouse.Apply(Report(InputEvent::Mouse::kMotion, 0, 25, 80));
  EXPECT_EQ(mouse.State().x, 79 * 8);
  mouse.MoveTo(900, 0);
  EXPECT_EQ(mouse.State().x, 639);

  // A reset brings back the software pointer; the text cursor's lines stay.
  mouse.SetTextPointer(true, 0, 7);
  ASSERT_TRUE(mouse.Reset());
  EXPECT_FALSE(mouse.driver().hardware_pointer);
  EXPECT_EQ(mouse.driver().screen_mask, 0xFFFF);
  EXPECT_EQ(mouse.driver().cursor_mask, 0x7700);
  EXPECT_EQ(mouse.driver().first_line, 0);
  EXPECT_EQ(mouse.State().x, 320);
  EXPECT_EQ(mouse.State().y, 96);
}

// The drawn pointer follows the terminal's, or is not drawn: never left on
// the cell of the last click.
TEST(LinuxMouse, PointerIsDrawnOnlyWhereTheTerminalsPointerIs) {
  LinuxMouse mouse = MouseOnTerminal(true);
  ASSERT_TRUE(mouse.Reset());
  mouse.Show();
  mouse.Apply(Report(InputEvent::Mouse::kPress, 0, 7, 30));
  mouse.Apply(Report(InputEvent::Mouse::kRelease, 0, 7, 30));
  mouse.Apply(Report(InputEvent::Mouse::kMotion, 0, 8, 30));  // dragged: reported by any terminal
  EXPECT_FALSE(mouse.PointerDrawn());  // no proof yet that it reports plain motion
  mouse.Apply(Report(InputEvent::Mouse::kMotion, -1, 9, 31));
  EXPECT_TRUE(mouse.PointerDrawn());
  mouse.Hide();
  EXPECT_FALSE(mouse.PointerDrawn());
  mouse.Show();
  mouse.SetVerticalLimits(8, 7 * 8);  // rows 2-8
  mouse.SetHorizontalLimits(0, 639);
  EXPECT_FALSE(mouse.PointerDrawn());  // held inside, away from the terminal's pointer
  mouse.Apply(Report(InputEvent::Mouse::kMotion, -1, 5, 40));
  EXPECT_TRUE(mouse.PointerDrawn());
  mouse.Apply(Report(InputEvent::Mouse::kMotion, -1, 12, 40));  // outside the limits
  EXPECT_FALSE(mouse.PointerDrawn());
  EXPECT_EQ(mouse.State().y, 4 * 8);
  mouse.Apply(Report(InputEvent::Mouse::kMotion, -1, 6, 40));
  mouse.MoveTo(0, 8);  // the program places it; the terminal's stays
  EXPECT_FALSE(mouse.PointerDrawn());
}

TEST(LinuxMouse, ReportsWithoutADriverAreIgnored) {
  LinuxMouse mouse = MouseOnTerminal(false);
  mouse.Reset();
  mouse.Apply(Report(InputEvent::Mouse::kPress, 0, 3, 3));
  EXPECT_EQ(mouse.TakePressCount(0), 0);
  EXPECT_FALSE(mouse.TakeMotion());
}

}  // namespace
}  // namespace tv::host
