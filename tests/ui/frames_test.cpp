/*
 * Draws frames on a simulated screen and reads the cells back as characters and attributes, so the
 * tests hold both the shapes and the shading. Text or a cell pattern put on the screen beforehand
 * shows whether a call cleared, kept or missed a cell. Style numbers choose the line characters,
 * and their sign decides between clearing and keeping the inside. Rectangles are given as row,
 * column, height and width, with rows and columns counted from 1.
 */
#include "ui/frames.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_test_util.h"
#include "ui/video.h"

namespace tv::ui {
namespace {

using testing::SimToolkit;

TEST(Frame3D, RaisedSingleLineLightTopLeftDarkBottomRight) {
  SimToolkit t;
  // The two letters lie inside the coming frame, which covers rows 2 to 5 and columns 3 to 8, so
  // blanks there prove the clearing.
  PrintAt(t.screen(), 3, 4, "xx", 0x07);
  Frame3D(t.screen(), 2, 3, 4, 6, 0x17, 1);
  EXPECT_EQ(t.Text(2, 3, 8), "┌────┐");
  EXPECT_EQ(t.Text(3, 3, 8), "│    │") << "a positive style clears the inside";
  EXPECT_EQ(t.Text(4, 3, 8), "│    │");
  EXPECT_EQ(t.Text(5, 3, 8), "└────┘");
  // On background 1 the light side is 16 + 15 = 1F and the dark side 16 + 8 = 18. The top right
  // corner belongs to the dark side, and so does the bottom row except its left corner.
  EXPECT_EQ(test::RowAttrs(t.screen(), 2, 3, 8), "1F 1F 1F 1F 1F 18");
  EXPECT_EQ(test::RowAttrs(t.screen(), 3, 3, 8), "1F 17 17 17 17 18");
  EXPECT_EQ(test::RowAttrs(t.screen(), 5, 3, 8), "1F 18 18 18 18 18");
}

TEST(Frame3D, SunkenStylesSwapTheSidesAndNegativeKeepsTheInside) {
  SimToolkit t;
  // Fills exactly the four cells between the sides, columns 11 to 14, so a side drawn one cell too
  // far in would overwrite a letter.
  PrintAt(t.screen(), 11, 11, "keep", 0x07);
  Frame3D(t.screen(), 10, 10, 3, 6, 0x07, -3);
  EXPECT_EQ(t.Text(10, 10, 15), "┌────┐");
  EXPECT_EQ(t.Text(11, 10, 15), "│keep│");
  EXPECT_EQ(t.Text(12, 10, 15), "└────┘");
  // On black the light side is light grey (7), the dark side dark grey (8).
  EXPECT_EQ(test::RowAttrs(t.screen(), 10, 10, 15), "08 08 08 08 08 07");
  EXPECT_EQ(test::RowAttrs(t.screen(), 11, 10, 15), "08 07 07 07 07 07");
  EXPECT_EQ(test::RowAttrs(t.screen(), 12, 10, 15), "08 07 07 07 07 07");

  Frame3D(t.screen(), 15, 10, 3, 4, 0x30, 4);
  EXPECT_EQ(t.Text(15, 10, 13), "╔══╗");
  EXPECT_EQ(t.Text(16, 10, 13), "║  ║");
  EXPECT_EQ(t.Text(17, 10, 13), "╚══╝");
  EXPECT_EQ(test::RowAttrs(t.screen(), 15, 10, 13), "38 38 38 3F");
  EXPECT_EQ(test::RowAttrs(t.screen(), 17, 10, 13), "38 3F 3F 3F");
}

TEST(Frame3D, LightSideIsGreyOnBlackAndWhiteOnEveryOtherBackground) {
  SimToolkit t;
  for (int background = 0; background <= 7; ++background) {
    // Frames three rows high start at rows 1, 4 and so on up to 22, so the last ends on row 24 and
    // none overlaps another.
    const int row = 1 + background * 3;
    Frame3D(t.screen(), row, 1, 3, 4, background * 16 + 2, 2);
    const int light = background * 16 + (background == 0 ? 7 : 15);
    const int dark = background * 16 + 8;
    EXPECT_EQ(t.screen().Get(row, 1).attr, light) << "background " << background;
    EXPECT_EQ(t.screen().Get(row + 2, 4).attr, dark) << "background " << background;
    EXPECT_EQ(t.screen().Get(row + 1, 2).attr, background * 16 + 2);
  }
}

TEST(Frame3D, HeightOrWidthTwoAndUnknownStylesDrawNothing) {
  SimToolkit t;
  // The patterned screen makes even blanks show up as a change against the snapshot.
  testing::FillPattern(t.screen());
  const auto before = testing::Snapshot(t.screen());
  Frame3D(t.screen(), 5, 5, 2, 10, 0x17, 2);
  Frame3D(t.screen(), 5, 5, 10, 2, 0x17, -3);
  Frame3D(t.screen(), 5, 5, 1, 1, 0x17, 1);
  Frame3D(t.screen(), 5, 5, 5, 5, 0x17, 0);
  Frame3D(t.screen(), 5, 5, 5, 5, 0x17, 7);
  Frame3D(t.screen(), 5, 5, 5, 5, 0x17, -9);
  EXPECT_EQ(testing::Snapshot(t.screen()), before);
}

// A 3 x 4 frame at (1, 1): top row, middle row, bottom row.
struct StyleCase {
  int style;
  const char* top;
  const char* middle;
  const char* bottom;
};

TEST(DrawFrame, EveryCharacterStyle) {
  const StyleCase cases[] = {
      {1, "┌──┐", "│  │", "└──┘"},  {2, "╔══╗", "║  ║", "╚══╝"},
      {3, "╓──╖", "║  ║", "╙──╜"},  {4, "╒══╕", "│  │", "╘══╛"},
      {5, "****", "*  *", "****"},  {6, "%%%%", "%  %", "%%%%"},
      {7, "####", "#  #", "####"},  {8, "░░░░", "░  ░", "░░░░"},
      {9, "????", "¿  ¿", "????"},  {10, "+--+", "|  |", "+--+"},
      {11, "$$$$", "$  $", "$$$$"}, {12, "¢¢¢¢", "¢  ¢", "¢¢¢¢"},
      {13, "▒▒▒▒", "▒  ▒", "▒▒▒▒"}, {14, "▓▓▓▓", "▓  ▓", "▓▓▓▓"},
      {15, " ▲▲ ", "◄  ►", " ▼▼ "}, {16, " ══ ", "    ", " ══ "},
      {17, " ── ", "    ", " ── "}, {18, "    ", "║  ║", "    "},
      {19, "    ", "│  │", "    "}, {20, "█▀▀█", "█  █", "█▄▄█"},
      {42, "****", "*  *", "****"}, {176, "░░░░", "░  ░", "░░░░"},
      // Unused styles 21-32 use their own code like 33-254 do.
      {25, "↓↓↓↓", "↓  ↓", "↓↓↓↓"}, {32, "    ", "    ", "    "},
  };
  for (const StyleCase& c : cases) {
    SimToolkit t;
    PrintAt(t.screen(), 2, 2, "xy", 0x07);
    DrawFrame(t.screen(), 1, 1, 3, 4, 0x1E, c.style);
    // Five columns are read for a frame four wide; the added blank catches a character drawn past
    // the right edge.
    EXPECT_EQ(t.Text(1, 1, 5), std::string(c.top) + " ") << "style " << c.style;
    EXPECT_EQ(t.Text(2, 1, 5), std::string(c.middle) + " ") << "style " << c.style;
    EXPECT_EQ(t.Text(3, 1, 5), std::string(c.bottom) + " ") << "style " << c.style;
    EXPECT_EQ(test::RowAttrs(t.screen(), 2, 1, 5), test::SameAttrs(0x1E, 4) + " 07") << "style " << c.style;
  }
}

TEST(DrawFrame, BlankStylesNegativeStylesAndSmallRectangles) {
  SimToolkit t;
  testing::FillPattern(t.screen());
  DrawFrame(t.screen(), 2, 2, 3, 5, 0x70, 0);
  for (int r = 2; r <= 4; ++r) {
    EXPECT_EQ(t.Text(r, 2, 6), "     ") << "style 0 blanks the whole rectangle";
    EXPECT_EQ(test::RowAttrs(t.screen(), r, 2, 6), test::SameAttrs(0x70, 5));
  }
  // A number above the character codes blanks the rectangle like style 0.
  DrawFrame(t.screen(), 10, 2, 3, 5, 0x70, 300);
  EXPECT_EQ(t.Text(10, 2, 6), "     ");
  EXPECT_EQ(t.Text(11, 2, 6), "     ");

  const std::string inside = t.Text(16, 3, 5);
  // Style 42 draws with its own character, the asterisk, and the minus sign only spares the
  // inside, so the pattern saved from row 16 must still stand there.
  DrawFrame(t.screen(), 15, 2, 3, 5, 0x70, -42);
  EXPECT_EQ(t.Text(15, 2, 6), "*****");
  EXPECT_EQ(t.Text(16, 2, 6), "*" + inside + "*") << "a negative style keeps the inside";
  EXPECT_EQ(t.Text(17, 2, 6), "*****");

  const auto before = testing::Snapshot(t.screen());
  DrawFrame(t.screen(), 20, 20, 2, 10, 0x70, 1);
  DrawFrame(t.screen(), 20, 20, 10, 2, 0x70, 0);
  EXPECT_EQ(testing::Snapshot(t.screen()), before);
}

}  // namespace
}  // namespace tv::ui
