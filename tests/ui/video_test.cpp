/*
 * Exercises the text-drawing calls on a simulated screen of 25 rows by 80 columns: attribute
 * arithmetic, clipped and centred printing, filling, painting, saving and restoring boxes, and
 * recolouring. Each screen test builds its own SimToolkit, draws, then reads cells back as text or
 * as attribute bytes in hex. Rows, columns and the ranges read back count from 1 and include both
 * ends. Where a call must do nothing, snapshots of the whole screen are compared.
 */
#include "ui/video.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_test_util.h"

namespace tv::ui {
namespace {

using testing::SimToolkit;

TEST(ColorAttr, ForegroundBackgroundAndBlink) {
  struct Case {
    int foreground, background, expected;
  };
  // Foregrounds above 15 ask for blinking: 16 comes off and bit 7 goes on. For {31, 4}, 31 - 16 =
  // 15, the background gives 0x40 and the blink 0x80, together 0xCF.
  const Case cases[] = {
      {7, 0, 0x07}, {1, 7, 0x71}, {15, 1, 0x1F}, {0, 0, 0x00},
      {16, 0, 0x80},  // blinking black
      {17, 7, 0xF1},  // blinking blue on grey
      {31, 4, 0xCF},  // blinking white on red
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColorAttr(c.foreground, c.background), c.expected)
        << c.foreground << " on " << c.background;
  }
}

TEST(PrintAt, WritesTextInAttributeAndClipsAtTheEdge) {
  SimToolkit t;
  PrintAt(t.screen(), 3, 5, "Hello", 0x1E);
  EXPECT_EQ(t.Text(3, 4, 10), " Hello ");
  EXPECT_EQ(test::RowAttrs(t.screen(), 3, 5, 9), test::SameAttrs(0x1E, 5));
  EXPECT_EQ(t.screen().Get(3, 4).attr, 7);

  PrintAt(t.screen(), 4, 78, "abcdef", 0x07);
  EXPECT_EQ(t.Text(4, 78, 80), "abc");
  EXPECT_EQ(t.Text(5, 1, 3), "   ") << "text past column 80 must not run onto the next row";

  const auto before = testing::Snapshot(t.screen());
  PrintAt(t.screen(), 6, 1, "", 0x4F);
  EXPECT_EQ(testing::Snapshot(t.screen()), before);
}

TEST(PrintCentred, StartsAtTheMiddleLessHalfTheLength) {
  SimToolkit t;
  // The middle is (1 + 80) / 2 = 40, less 3 / 2 = 1, both rounded down: column 39.
  PrintCentred(t.screen(), 1, 1, 80, "abc", 0x07);
  EXPECT_EQ(t.Text(1, 38, 42), " abc ");
  EXPECT_EQ(t.screen().Get(1, 39).ch, 'a');

  PrintCentred(t.screen(), 2, 10, 20, "abcd", 0x07);  // 15 - 2
  EXPECT_EQ(t.screen().Get(2, 13).ch, 'a');
  EXPECT_EQ(t.Text(2, 12, 17), " abcd ");
}

TEST(FillAndPaintBox, FillSetsBothPaintOnlyAttributes) {
  SimToolkit t;
  PrintAt(t.screen(), 5, 1, "0123456789", 0x07);
  PrintAt(t.screen(), 6, 1, "0123456789", 0x07);
  // Row 5, column 3, 2 rows by 4 columns: rows 5-6, columns 3-6.
  PaintBox(t.screen(), 5, 3, 2, 4, 0x4E);
  EXPECT_EQ(t.Text(5, 1, 10), "0123456789");
  EXPECT_EQ(test::RowAttrs(t.screen(), 5, 1, 8), "07 07 4E 4E 4E 4E 07 07");
  EXPECT_EQ(test::RowAttrs(t.screen(), 6, 1, 8), "07 07 4E 4E 4E 4E 07 07");
  EXPECT_EQ(t.screen().Get(7, 3).attr, 7);

  FillBox(t.screen(), 5, 2, 1, 3, 176, 0x12);
  // Column 5 lies past the fill, so it keeps its digit and the 4E painted earlier.
  EXPECT_EQ(t.Text(5, 1, 5), "0░░░4");
  EXPECT_EQ(test::RowAttrs(t.screen(), 5, 1, 5), "07 12 12 12 4E");

  const auto before = testing::Snapshot(t.screen());
  FillBox(t.screen(), 5, 1, 0, 5, 'x', 0x70);
  FillBox(t.screen(), 5, 1, 3, 0, 'x', 0x70);
  PaintBox(t.screen(), 5, 1, 0, 5, 0x70);
  EXPECT_EQ(testing::Snapshot(t.screen()), before) << "empty rectangles write nothing";
}

TEST(SaveAndRestoreBox, CopyRowByRowAndBackElsewhere) {
  SimToolkit t;
  PrintAt(t.screen(), 2, 2, "ab", 0x11);
  PrintAt(t.screen(), 3, 2, "cd", 0x22);
  CellBuffer buffer;
  // The last argument is the offset in the buffer, which grows to 3 + 2 * 2 = 7 cells.
  SaveBox(t.screen(), 2, 2, 2, 2, buffer, 3);
  ASSERT_EQ(buffer.size(), 7u);
  EXPECT_EQ(buffer[3].ch, 'a');
  EXPECT_EQ(buffer[4].ch, 'b');
  EXPECT_EQ(buffer[5].ch, 'c');
  EXPECT_EQ(buffer[6].attr, 0x22);

  RestoreBox(t.screen(), 10, 20, 2, 2, buffer, 3);
  EXPECT_EQ(t.Text(10, 20, 21), "ab");
  EXPECT_EQ(t.Text(11, 20, 21), "cd");
  EXPECT_EQ(test::RowAttrs(t.screen(), 11, 20, 21), "22 22");

  // A buffer too short for the rectangle restores what it has and no more.
  RestoreBox(t.screen(), 15, 1, 3, 3, buffer, 5);
  // From offset 5 only the two cells of "cd" remain of the nine asked for.
  EXPECT_EQ(t.Text(15, 1, 3), "cd ");
  EXPECT_EQ(t.Text(16, 1, 3), "   ");
}

TEST(ReplaceColour, ChangesOnlyCellsOfTheOldAttribute) {
  SimToolkit t;
  PrintAt(t.screen(), 1, 1, "aaa", 0x17);
  // Columns 78-80 of row 25 end at the screen's last cell, so a scan that stops short fails here.
  PrintAt(t.screen(), 25, 78, "bbb", 0x17);
  PrintAt(t.screen(), 12, 40, "c", 0x71);
  ReplaceColour(t.screen(), 0x17, 0x4F);
  EXPECT_EQ(test::RowAttrs(t.screen(), 1, 1, 4), "4F 4F 4F 07");
  EXPECT_EQ(test::RowAttrs(t.screen(), 25, 78, 80), "4F 4F 4F");
  EXPECT_EQ(t.screen().Get(12, 40).attr, 0x71);
  EXPECT_EQ(t.Text(1, 1, 3), "aaa");
}

}  // namespace
}  // namespace tv::ui
