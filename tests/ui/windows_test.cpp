/*
 * Checks windows on a simulated screen: opening saves the cells that the frame and shadow will
 * cover, closing puts them back, and the text calls draw in a window chosen by number and make it
 * current. Snapshots taken before an opening are the measure of what closing must restore. The
 * animated openings run on a PhotoClock in place of the machine's own clock, so every pause leaves
 * a picture of a half-grown frame to examine.
 */
#include "ui/windows.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/ui_test_util.h"
#include "ui/frames.h"

namespace tv::ui {
namespace {

using testing::SimToolkit;

// Appends a string n times because the glyph takes several bytes in UTF-8, so a repeated char
// could not build it.
std::string Line(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "─";
  return s;
}

struct ShadowCase {
  // 0 is no shadow, 1 falls to the left and 2 to the right.
  int shadow;
  // The saved area for a window at (5, 10), 6 x 20.
  int row, column, rows, columns;
};

class WindowShadow : public ::testing::TestWithParam<ShadowCase> {};

// A shadow adds one row below and two columns on its side, so 6 x 20 becomes 7 x 22. Falling left,
// it also moves the saved area's first column from 10 to 8.
TEST_P(WindowShadow, SavesAndRestoresExactlyItsArea) {
  const ShadowCase c = GetParam();
  SimToolkit t;
  testing::FillPattern(t.screen());
  // Snapshots are flat, row after row: cell (r, col) is at (r - 1) * 80 + col - 1, so (5, 10) is
  // at 329.
  const auto before = testing::Snapshot(t.screen());

  const int w = OpenWindow(t.tk, 5, 10, 6, 20, 0x1F, 2, c.shadow, false);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(t.tk.windows.current, 1);
  EXPECT_EQ(t.Text(5, 10, 29), "╔══════════════════╗");
  EXPECT_EQ(t.Text(6, 10, 29), "║                  ║");
  EXPECT_EQ(t.Text(10, 10, 29), "╚══════════════════╝");

  // Nothing outside the saved area changes.
  for (int r = 1; r <= 25; ++r) {
    for (int col = 1; col <= 80; ++col) {
      const bool inside = r >= c.row && r < c.row + c.rows && col >= c.column &&
                          col < c.column + c.columns;
      if (!inside) {
        ASSERT_EQ(t.screen().Get(r, col), before[(r - 1) * 80 + col - 1]) << r << "," << col;
      }
    }
  }
  // The shadow darkens the cells and keeps their characters.
  if (c.shadow != 0) {
    // The window spans columns 10-29, so the side strip is columns 8-9 or 30-31. The strip below
    // is as wide as the window but moved two columns: 8-27 or 12-31.
    const int side = c.shadow == 1 ? 8 : 30;
    const int under = c.shadow == 1 ? 8 : 12;
    for (int r = 6; r <= 10; ++r) {
      EXPECT_EQ(test::RowAttrs(t.screen(), r, side, side + 1), "08 08") << "row " << r;
      EXPECT_EQ(t.screen().Get(r, side).ch, before[(r - 1) * 80 + side - 1].ch);
    }
    EXPECT_EQ(test::RowAttrs(t.screen(), 11, under, under + 19), test::SameAttrs(0x08, 20));
    EXPECT_EQ(t.screen().Get(11, under + 5).ch, before[10 * 80 + under + 4].ch);
    EXPECT_EQ(t.screen().Get(5, side), before[4 * 80 + side - 1]) << "the shadow starts a row down";
  }

  // Cells just outside the area are changed while the window is open: the
  // close must leave them as they are now.
  const Cell mark{'#', 0x4F};
  t.screen().Put(c.row - 1, c.column, mark);
  t.screen().Put(c.row + c.rows, c.column, mark);
  t.screen().Put(c.row, c.column - 1, mark);
  t.screen().Put(c.row, c.column + c.columns, mark);

  CloseWindow(t.tk, w);
  EXPECT_EQ(t.tk.windows.current, 0);
  auto after = testing::Snapshot(t.screen());
  for (const auto& [r, col] : {std::pair{c.row - 1, c.column}, std::pair{c.row + c.rows, c.column},
                               std::pair{c.row, c.column - 1}, std::pair{c.row, c.column + c.columns}}) {
    EXPECT_EQ(t.screen().Get(r, col), mark) << r << "," << col;
    // The marks are checked above, then patched out of the copy, so one comparison can cover the
    // rest of the screen.
    after[(r - 1) * 80 + col - 1] = before[(r - 1) * 80 + col - 1];
  }
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Shadows, WindowShadow,
                         ::testing::Values(ShadowCase{0, 5, 10, 6, 20}, ShadowCase{1, 5, 8, 7, 22},
                                           ShadowCase{2, 5, 10, 7, 22}));

TEST(OpenWindow, ShadowAtTheScreenEdgeStaysOnTheScreen) {
  SimToolkit t;
  testing::FillPattern(t.screen());
  const auto before = testing::Snapshot(t.screen());
  // At column 1 a left shadow would fall on columns -1 and 0. By flat index, column 0 of row 21 is
  // column 80 of row 20, which is why the right edge is checked.
  const int w = OpenWindow(t.tk, 20, 1, 6, 20, 0x1F, 1, 1, false);
  EXPECT_EQ(t.screen().Get(20, 80), before[19 * 80 + 79]) << "no shadow wraps to the row above";
  EXPECT_EQ(t.screen().Get(21, 80), before[20 * 80 + 79]);
  CloseWindow(t.tk, w);
  EXPECT_EQ(testing::Snapshot(t.screen()), before);
}

TEST(OpenWindow, NestedWindowsCloseInReverseOrder) {
  SimToolkit t;
  testing::FillPattern(t.screen());
  const auto before = testing::Snapshot(t.screen());
  EXPECT_EQ(OpenWindow(t.tk, 1, 1, 25, 80, 0x71, 1, 0, false), 1);
  const auto with_one = testing::Snapshot(t.screen());
  EXPECT_EQ(OpenWindow(t.tk, 5, 10, 10, 40, 0x1F, 2, 2, false), 2);
  // Window 3 lies wholly within window 2, so what it saved is part of window 2. Closing 2 first
  // would let 3 put those cells back over the restored screen.
  EXPECT_EQ(OpenWindow(t.tk, 8, 20, 5, 20, 0x4E, 5, 1, false), 3);
  EXPECT_EQ(t.tk.windows.current, 3);
  CloseWindow(t.tk, 3);
  EXPECT_EQ(t.tk.windows.current, 2);
  CloseWindow(t.tk, 2);
  EXPECT_EQ(testing::Snapshot(t.screen()), with_one);
  CloseWindow(t.tk, 1);
  EXPECT_EQ(testing::Snapshot(t.screen()), before);

  // Numbers that are not open change nothing.
  CloseWindow(t.tk, 0);
  CloseWindow(t.tk, 1);
  CloseWindow(t.tk, 9);
  EXPECT_EQ(testing::Snapshot(t.screen()), before);
  EXPECT_EQ(t.tk.windows.current, 0);
}

// Each text call takes a window number and switches to that window, whichever was current before.
// Title places 1-3 are left, centre and right on the top edge, 4-6 the same on the bottom.
TEST(WindowText, TitlesPrintsAndClearMakeTheWindowCurrent) {
  SimToolkit t;
  OpenWindow(t.tk, 2, 5, 6, 30, 0x1E, 1, 0, false);  // columns 5-34, rows 2-7
  OpenWindow(t.tk, 10, 5, 4, 20, 0x4F, 1, 0, false);
  ASSERT_EQ(t.tk.windows.current, 2);

  WindowTitle(t.tk, 1, 1, "ab");
  EXPECT_EQ(t.tk.windows.current, 1);
  WindowTitle(t.tk, 1, 2, "cd");
  WindowTitle(t.tk, 1, 3, "ef");
  WindowTitle(t.tk, 1, 4, "gh");
  WindowTitle(t.tk, 1, 5, "ijk");
  WindowTitle(t.tk, 1, 6, "lm");
  // Both centred titles start at column 19: (5 + 35) / 2 = 20, less half the length rounded down.
  // The longer "ijk" therefore takes its extra column from the line on its right, 9 instead of 10.
  EXPECT_EQ(t.Text(2, 5, 34), "┌─ab" + Line(10) + "cd" + Line(10) + "ef─┐");
  EXPECT_EQ(t.Text(7, 5, 34), "└─gh" + Line(10) + "ijk" + Line(9) + "lm─┘");
  EXPECT_EQ(t.screen().Get(2, 7).attr, 0x1E);

  // Positions count from inside the frame: row 1, column 1 of the window at (10, 5) is screen cell
  // (11, 6).
  WindowPrint(t.tk, 2, 1, 1, "hello");
  EXPECT_EQ(t.tk.windows.current, 2);
  EXPECT_EQ(t.Text(11, 5, 12), "│hello  ");
  EXPECT_EQ(t.screen().Get(11, 6).attr, 0x4F);
  WindowCentre(t.tk, 1, 3, "mid");  // (5 + 35) / 2 - 1
  EXPECT_EQ(t.tk.windows.current, 1);
  EXPECT_EQ(t.Text(5, 18, 22), " mid ");
  EXPECT_EQ(t.screen().Get(5, 19).ch, 'm');

  // Clearing blanks the inside, "hello" included, and leaves the frame standing.
  ClearWindow(t.tk, 2);
  EXPECT_EQ(t.tk.windows.current, 2);
  EXPECT_EQ(t.Text(11, 5, 24), "│                  │");
  EXPECT_EQ(t.Text(10, 5, 24), "┌──────────────────┐");
}

// A clock that photographs the screen at every pause of the animation.
class PhotoClock : public Clock {
 public:
  PhotoClock(Clock& clock, Screen& screen) : clock_(clock), screen_(screen) {}
  double Now() override { return clock_.Now(); }
  Date Today() override { return clock_.Today(); }
  // Takes the picture before passing the pause on, so photos[i] shows what was on screen when
  // pauses[i] began. The wrapped clock must still get the sleep, or simulated time would not
  // advance and the timing checks would fail.
  void Sleep(double seconds) override {
    photos.push_back(testing::Snapshot(screen_));
    pauses.push_back(seconds);
    clock_.Sleep(seconds);
  }
  std::vector<std::array<Cell, 2000>> photos;
  std::vector<double> pauses;

 private:
  // Borrowed, not owned: both must outlive this clock.
  Clock& clock_;
  Screen& screen_;
};

TEST(OpenWindow, ExplodingFullScreenGrowsOneRowAndFourColumnsEachWay) {
  testing::SimToolkit t;
  Machine& sim = t.sim.machine();
  PhotoClock photo(sim.clock, sim.screen);
  Machine m = testing::With(sim, photo);
  // A second toolkit runs on the machine with the photographing clock, while t still gives access
  // to the simulated screen.
  Toolkit tk(m);
  const double start = sim.clock.Now();
  OpenWindow(tk, 1, 1, 25, 80, ColorAttr(1, 7), 1, 0, true);

  ASSERT_EQ(photo.photos.size(), 12u);
  for (int k = 1; k <= 12; ++k) {
    const auto& cells = photo.photos[k - 1];
    const auto at = [&](int r, int c) { return cells[(r - 1) * 80 + c - 1].ch; };
    const int top = 13 - k, bottom = 13 + k;
    // The columns reach both edges at step 10 (41 - 40 = 1, 40 + 40 = 80). Steps 11 and 12 add
    // rows only, up to rows 1 and 25.
    const int left = std::max(41 - 4 * k, 1), right = std::min(40 + 4 * k, 80);
    // Character codes of the PC's single-line corners: 218 top left, 217 bottom right, 191 top
    // right.
    EXPECT_EQ(at(top, left), 218) << "step " << k;
    EXPECT_EQ(at(bottom, right), 217) << "step " << k;
    EXPECT_EQ(at(top, right), 191) << "step " << k;
    // The cells just outside must still be blank, which shows that no step draws ahead of its
    // size.
    if (top > 1) {
      EXPECT_EQ(at(top - 1, left), ' ') << "step " << k;
    }
    if (left > 1) {
      EXPECT_EQ(at(top, left - 1), ' ') << "step " << k;
    }
  }
  // Each step takes as long as its cells took to write on the PC.
  double paused = 0;
  for (double p : photo.pauses) paused += p;
  EXPECT_GT(photo.pauses[11], photo.pauses[0]);
  // The pauses account for all the simulated time that passed; the tolerance is for rounding in
  // the sums.
  EXPECT_NEAR(sim.clock.Now() - start, paused, 1e-6);
  EXPECT_GT(paused, 0.1);
  EXPECT_LT(paused, 1.0);

  EXPECT_EQ(t.Text(1), "┌" + Line(78) + "┐");
  EXPECT_EQ(t.screen().Get(13, 40).attr, 0x71);
}

struct ExplodeCase {
  int row, column, height, width;
  int first, last;        // the steps that draw (a frame of 2 rows draws nothing)
  int columns_per_step;  // each way
};

class ExplodingWindow : public ::testing::TestWithParam<ExplodeCase> {};

TEST_P(ExplodingWindow, GrowsFromTheMiddle) {
  const ExplodeCase c = GetParam();
  testing::SimToolkit t;
  Machine& sim = t.sim.machine();
  PhotoClock photo(sim.clock, sim.screen);
  Machine m = testing::With(sim, photo);
  Toolkit tk(m);
  OpenWindow(tk, c.row, c.column, c.height, c.width, 0x1F, 2, 0, true);
  // Steps that draw nothing must not pause either, so the number of pictures equals the number of
  // drawn steps.
  ASSERT_EQ(static_cast<int>(photo.photos.size()), c.last - c.first + 1);
  const int mid_row = c.row + c.height / 2, mid_column = c.column + c.width / 2;
  for (int k = c.first; k <= c.last; ++k) {
    const auto& cells = photo.photos[k - c.first];
    // Each edge stops at the window's own. For the window at (5, 5), 10 x 25, the middle is (10,
    // 17): step 2 has its corner at (8, 11), step 5 at (5, 5), where 17 - 15 = 2 is held to 5.
    const int top = std::max(mid_row - k, c.row);
    const int left = std::max(mid_column - c.columns_per_step * k, c.column);
    EXPECT_EQ(cells[(top - 1) * 80 + left - 1].ch, 201) << "step " << k;
  }
  EXPECT_EQ(t.screen().Get(c.row, c.column).ch, 201);
  EXPECT_EQ(t.screen().Get(c.row + c.height - 1, c.column + c.width - 1).ch, 188);
}

// The slower direction sets the last step. In the first shape the rows are done after 2 steps, but
// 30 columns at 4 a step need 8; in the second the rows need 10 and the columns only 5.
INSTANTIATE_TEST_SUITE_P(Shapes, ExplodingWindow,
                         ::testing::Values(ExplodeCase{10, 11, 5, 60, 1, 8, 4},   // capped at 4
                                           ExplodeCase{3, 30, 20, 10, 2, 10, 1},  // narrow: 1
                                           ExplodeCase{5, 5, 10, 25, 2, 5, 3}));

}  // namespace
}  // namespace tv::ui
