/*
 * Drives the text-screen buttons on a simulated toolkit and checks them through what they leave
 * behind: screen cells, tones, the clock and the button table. ParseLabel turns a label into a
 * hotkey and aligned lines; AddButton places and draws the result and returns its number, and the
 * calls that press, rewrite, blank or remove a button take that number. Numbers start at 1 and
 * stop at 20. Colours are attribute bytes in hex, background in the high digit and foreground in
 * the low one. Tests build their own SimToolkit, so no state passes between them.
 */
#include "ui/buttons.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "tests/ui/ui_test_util.h"
#include "ui/frames.h"
#include "ui/video.h"
#include "tests/support/case_names.h"

namespace tv::ui {
namespace {

using testing::SimToolkit;

struct LabelCase {
  const char* label;
  // The label's first character in upper case: x gives X. A blank there, or an empty label, gives
  // kNoHotkey.
  int hotkey;
  // The mark in front of a line sets its alignment: a backslash gives 1 (left), a bar 2 (centred)
  // and a slash 3 (right). Blanks belong to the text, so "S\Begin  /  Search" yields "Begin  " on
  // the left and "  Search" on the right.
  std::vector<LabelLine> lines;
  // Counts from 1 and names the first line that holds the hotkey in either case: Begin has no M,
  // so Monitoring gives 2, and the small x in Exit counts for X. It is 0 when no line has it.
  int hotkey_line;
  // The frame adds two rows to the number of lines and four columns to the longest one: Begin and
  // Monitoring give 2 + 2 = 4 rows and 10 + 4 = 14 columns. An empty label is still 2 by 4.
  int height, width;
};

TEST(ParseLabel, HotkeyLinesAndSize) {
  const LabelCase cases[] = {
      {"C|Continue", 'C', {{2, "Continue"}}, 1, 3, 12},
      {"M|Begin|Monitoring", 'M', {{2, "Begin"}, {2, "Monitoring"}}, 2, 4, 14},
      {"S\\Begin  /  Search", 'S', {{1, "Begin  "}, {3, "  Search"}}, 2, 4, 12},
      {"Q\\Quit| /Schedule", 'Q', {{1, "Quit"}, {2, " "}, {3, "Schedule"}}, 1, 5, 12},
      {"T\\Telephone|                /Number(s)", 'T',
       {{1, "Telephone"}, {2, std::string(16, ' ')}, {3, "Number(s)"}}, 1, 5, 20},
      {"H\\Answer Beep Hangup|Status/ / ", 'H',
       {{1, "Answer Beep Hangup"}, {2, "Status"}, {3, " "}, {3, " "}}, 1, 6, 22},
      {"C| | Continue | ", 'C', {{2, " "}, {2, " Continue "}, {2, " "}}, 2, 5, 14},
      {" |COM1", kNoHotkey, {{2, "COM1"}}, 0, 3, 8},
      {"1\\1  ", '1', {{1, "1  "}}, 1, 3, 7},
      {"x|Exit", 'X', {{2, "Exit"}}, 1, 3, 8},
      {"Z|Continue", 'Z', {{2, "Continue"}}, 0, 3, 12},
      {"", kNoHotkey, {}, 0, 2, 4},
  };
  for (const LabelCase& c : cases) {
    const ButtonLabel parsed = ParseLabel(c.label);
    EXPECT_EQ(parsed.hotkey, c.hotkey) << c.label;
    // Stops the test on a mismatch, since the loop below indexes the parsed lines by the expected
    // count.
    ASSERT_EQ(parsed.lines.size(), c.lines.size()) << c.label;
    for (std::size_t k = 0; k < c.lines.size(); ++k) {
      EXPECT_EQ(parsed.lines[k].alignment, c.lines[k].alignment) << c.label << " line " << k + 1;
      EXPECT_EQ(parsed.lines[k].text, c.lines[k].text) << c.label << " line " << k + 1;
    }
    EXPECT_EQ(parsed.hotkey_line, c.hotkey_line) << c.label;
    EXPECT_EQ(parsed.height, c.height) << c.label;
    EXPECT_EQ(parsed.width, c.width) << c.label;
  }
}

TEST(AddButton, PlacementPullsBackOntoTheScreenAndCentres) {
  struct Case {
    int row, column;
    const char* label;
    int alignment;
    int top, left;
  };
  // Cells count from 1 on a screen of 25 rows and 80 columns, so the last possible top is 26 minus
  // the height and the last left is 81 minus the width. Alignment 3 subtracts the width from the
  // column: 30 - 12 = 18, while 6 - 12 falls off the screen and is brought back to 1.
  const Case cases[] = {
      {5, 75, "C|Continue", 1, 5, 69},      // pulled back: 81 - 12
      {24, 10, "C|Continue", 1, 23, 10},    // 26 - 3
      {25, 80, "M|Begin|Monitoring", 1, 22, 67},
      {5, 3, "C|Continue", 2, 5, 34},       // 40 - 12 / 2 whatever the column
      {5, 70, "M|Begin|Monitoring", 2, 5, 33},
      {5, 30, "C|Continue", 3, 5, 18},      // ends just left of column 30
      {5, 6, "C|Continue", 3, 5, 1},
      {5, 7, "C|Continue", 9, 5, 7},        // unknown alignment acts as 1
  };
  for (const Case& c : cases) {
    SimToolkit t;
    const int n = AddButton(t.tk, c.row, c.column, c.label, c.alignment, false);
    ASSERT_EQ(n, 1);
    const Button& b = t.tk.buttons.entries[1];
    EXPECT_EQ(b.top, c.top) << c.label << " at " << c.row << "," << c.column;
    EXPECT_EQ(b.left, c.left) << c.label << " at " << c.row << "," << c.column;
    // Character 201 is the double-line top-left corner, so the button was really drawn where its
    // entry says.
    EXPECT_EQ(t.screen().Get(b.top, b.left).ch, 201);
  }
}

TEST(AddButton, DrawsRaisedOnTheSurfaceColourWithLinesAndNumber) {
  SimToolkit t;
  FillBox(t.screen(), 1, 1, 25, 80, ' ', 0x71);
  const int n = AddButton(t.tk, 10, 20, "Q\\Quit| /Schedule", 1, true);
  const Button& b = t.tk.buttons.entries[n];
  EXPECT_EQ(t.tk.buttons.count, 1);
  EXPECT_EQ(b.colour, 0x71);
  EXPECT_EQ(b.hotkey, 'Q');
  // The last argument of AddButton asks for the number, which stands in the third cell of the top
  // border.
  EXPECT_EQ(t.Text(10, 20, 31), "╔═1════════╗");
  EXPECT_EQ(t.Text(11, 20, 31), "║ Quit     ║");
  EXPECT_EQ(t.Text(12, 20, 31), "║          ║");
  EXPECT_EQ(t.Text(13, 20, 31), "║ Schedule ║");
  EXPECT_EQ(t.Text(14, 20, 31), "╚══════════╝");
  // The raised look comes from light on the top and left edges (7F) and shade on the right and
  // bottom ones (78). The number in column 22 keeps the surface colour 71.
  EXPECT_EQ(test::RowAttrs(t.screen(), 10, 20, 23), "7F 7F 71 7F");
  EXPECT_EQ(t.screen().Get(10, 31).attr, 0x78);
  EXPECT_EQ(test::RowAttrs(t.screen(), 14, 20, 22), "7F 78 78");
  // The Q is highlighted (blue on grey turns white), the rest stays.
  EXPECT_EQ(test::RowAttrs(t.screen(), 11, 21, 26), "71 7F 71 71 71 71");

  // A second button on top of the first takes its colour from the screen.
  const int second = AddButton(t.tk, 11, 22, " |COM1", 1, false);
  EXPECT_EQ(second, 2);
  // The new corner lands on row 11, column 22, which is the highlighted Q of the first button, so
  // the colour picked up is 0x7F and not the 0x71 around it.
  EXPECT_EQ(t.tk.buttons.entries[2].colour, 0x7F);
}

TEST(AddButton, HotkeyHighlightContrastsWithTheForeground) {
  struct Case {
    const char* label;
    int surface;
    int row;   // offset of the highlighted row from the top, 0 for none
    int column;  // offset from the left border
    int expected;
  };
  // The high digit is kept and the low one becomes F, or 8 where it is F already: 0x1E gives 0x1F,
  // but 0x7F gives 0x78.
  const Case cases[] = {
      {"C|Continue", 0x7F, 1, 2, 0x78},        // white on grey: dark grey
      {"C|Continue", 0x71, 1, 2, 0x7F},        // blue on grey: white
      {"C|Continue", 0x1E, 1, 2, 0x1F},
      {"C|Continue", 0xF1, 1, 2, 0xFF},        // blink and background stay
      {"M|Begin|Monitoring", 0x17, 2, 2, 0x1F},  // the first line has no M
      {"S\\Begin  /  Search", 0x17, 2, 4, 0x1F},
      {"d|Return|To DOS", 0x17, 2, 5, 0x1F},   // hotkey in upper case
  };
  for (const Case& c : cases) {
    SimToolkit t;
    FillBox(t.screen(), 1, 1, 25, 80, ' ', c.surface);
    AddButton(t.tk, 5, 5, c.label, 1, false);
    const Button& b = t.tk.buttons.entries[1];
    int marked = 0;
    // Only the inside is scanned, because the borders have light and dark colours of their own
    // that would count as marks.
    for (int r = b.top + 1; r < b.top + b.height - 1; ++r) {
      for (int col = b.left + 1; col < b.left + b.width - 1; ++col) {
        if (t.screen().Get(r, col).attr == c.surface) continue;
        ++marked;
        EXPECT_EQ(r - b.top, c.row) << c.label;
        EXPECT_EQ(col - b.left, c.column) << c.label;
        EXPECT_EQ(t.screen().Get(r, col).attr, c.expected) << c.label;
      }
    }
    EXPECT_EQ(marked, 1) << c.label;
  }
}

TEST(AddButton, HotkeyInNoLineMarksNothing) {
  SimToolkit t;
  FillBox(t.screen(), 1, 1, 25, 80, ' ', 0x17);
  AddButton(t.tk, 5, 5, "Z|Continue", 1, true);
  // The ten inside cells, columns 6 to 15, all keep the surface colour: a hotkey missing from the
  // text still works as a key but has nothing to highlight.
  EXPECT_EQ(test::RowAttrs(t.screen(), 6, 6, 15), test::SameAttrs(0x17, 10));
  EXPECT_EQ(t.Text(5, 5, 16), "╔═1════════╗");
}

TEST(AddButton, TheTwentyFirstButtonIsRefused) {
  SimToolkit t;
  for (int i = 1; i <= 20; ++i) {
    // Fills three columns of the screen, eight buttons to a column: number 20 goes to row 1 + 3 *
    // 3 = 10, column 1 + 2 * 20 = 41. Column 65 stays free, so if the refused button were drawn,
    // the snapshot would show it.
    EXPECT_EQ(AddButton(t.tk, 1 + (i - 1) % 8 * 3, 1 + (i - 1) / 8 * 20, "A|Button", 1, false), i);
  }
  const auto before = testing::Snapshot(t.screen());
  EXPECT_EQ(AddButton(t.tk, 10, 65, "B|Extra", 1, false), 0);
  EXPECT_EQ(t.tk.buttons.count, 20);
  EXPECT_EQ(testing::Snapshot(t.screen()), before);
}

TEST(SetButtonLine, AlignsAndCutsToTheInside) {
  SimToolkit t;
  AddButton(t.tk, 3, 10, "A|            ", 1, false);  // width 16: columns 10-25
  // The arguments are the button, its line, the alignment and the text. Left-aligned text starts
  // two columns in from the border, here in column 12; right-aligned text ends two columns before
  // the right border, in column 23.
  SetButtonLine(t.tk, 1, 1, 1, "ab");
  EXPECT_EQ(t.Text(4, 10, 25), "║ ab           ║");
  SetButtonLine(t.tk, 1, 1, 3, "cd");
  EXPECT_EQ(t.Text(4, 10, 25), "║ ab        cd ║");
  SetButtonLine(t.tk, 1, 1, 2, "xyz");  // (20 + 16) / 2 - 1
  EXPECT_EQ(t.Text(4, 10, 25), "║ ab   xyz  cd ║");
  // Longer than width - 2: cut to 14 characters, the borders stay.
  SetButtonLine(t.tk, 1, 1, 1, "0123456789ABCDEFGH");
  EXPECT_EQ(t.Text(4, 10, 25), "║ 0123456789ABC║");
  // Centred, the 14 characters start at 18 - 7 = 11 and fill the inside exactly.
  SetButtonLine(t.tk, 1, 1, 2, "0123456789ABCDEFGH");
  EXPECT_EQ(t.Text(4, 10, 25), "║0123456789ABCD║");
  // The letters a to n would start at 10 + 16 - 2 - 14 = 10, on the left border, so a is dropped
  // and b to n fill columns 11 to 23. The D in column 24 is left over from the text before.
  SetButtonLine(t.tk, 1, 1, 3, "abcdefghijklmnopq");
  EXPECT_EQ(t.Text(4, 10, 25), "║bcdefghijklmnD║") << "the rest of the row is not cleared";
  EXPECT_EQ(t.screen().Get(4, 11).attr, 7);
}

// Two buttons on a page: a raised one at (5, 10) and one drawn pressed at
// (12, 10); the mouse pointer is moved to each cell of the table.
TEST(ButtonAtMouse, FindsButtonsByTheirLeftBorderAndInside) {
  SimToolkit t;
  ASSERT_TRUE(t.tk.mouse_present);
  AddButton(t.tk, 5, 10, "C|Continue", 1, false);       // rows 5-7, columns 10-21
  AddButton(t.tk, 12, 10, "M|Begin|Monitoring", 1, false);  // rows 12-15, columns 10-23
  // A pressed button has a frame of single lines, so the lookup has to recognise both kinds of
  // left border.
  PressDown(t.tk, 2, false);
  struct Case {
    int row, column, expected;
  };
  const Case cases[] = {
      {6, 15, 1},   // inside
      {6, 10, 1},   // left border
      {6, 11, 1},
      {5, 15, 0},   // top border
      {7, 15, 0},   // bottom border
      {5, 10, 0},   // top-left corner
      {6, 21, 0},   // right border
      {6, 22, 0},   // beside it
      {6, 9, 0},
      {13, 12, 2},  // pressed: single lines
      {14, 10, 2},
      {12, 12, 0},
      {15, 12, 0},
      {2, 40, 0},
  };
  for (const Case& c : cases) {
    MouseMoveTo(t.tk.m, c.row, c.column);
    EXPECT_EQ(ButtonAtMouse(t.tk), c.expected) << c.row << "," << c.column;
  }
}

// A speaker that notes what the screen shows at each tone.
class WatchingSpeaker : public Speaker {
 public:
  WatchingSpeaker(Speaker& speaker, Screen& screen, int row, int column)
      : speaker_(speaker), screen_(screen), row_(row), column_(column) {}
  // The corner is read before the tone is passed on, so it shows the frame that was already drawn
  // when the click began. Passing the tone on keeps the simulated clock and transcript going.
  void Tone(double hertz, double seconds) override {
    corner.push_back(screen_.Get(row_, column_).ch);
    tones.push_back(hertz);
    speaker_.Tone(hertz, seconds);
  }
  void Rest(double seconds) override { speaker_.Rest(seconds); }
  // Runs in step with tones: entry k of both belongs to the same click. Rests add nothing to
  // either.
  std::vector<int> corner;
  std::vector<double> tones;  // hertz

 private:
  Speaker& speaker_;
  Screen& screen_;
  int row_, column_;
};

// Puts a second toolkit on the machine of t, with the watching speaker in place of the plain one.
// Screen and clock are shared with t, but buttons have to be added and pressed through tk, whose
// table is its own. The SimToolkit has to outlive this object, which holds references into it.
struct Watched {
  explicit Watched(SimToolkit& t, int row, int column)
      : sim(t.sim.machine()),
        speaker(sim.speaker, sim.screen, row, column),
        m(testing::With(sim, speaker)),
        tk(m) {}
  // Members are initialised in the order of declaration, and each is built from those above it:
  // the speaker from sim, m from both, tk from m. Reordering them would use a member before it
  // exists.
  Machine& sim;
  WatchingSpeaker speaker;
  Machine m;
  Toolkit tk;
};

TEST(PressAnimations, FramesAndClicksInOrder) {
  SimToolkit t;
  Watched w(t, 5, 10);
  FillBox(t.screen(), 1, 1, 25, 80, ' ', 0x30);
  AddButton(w.tk, 5, 10, "C|Continue", 1, true);
  // Taken after the button is drawn, so that only the press itself is timed.
  const double start = t.sim.machine().clock.Now();

  PressAndRelease(w.tk, 1, true);
  ASSERT_EQ(w.speaker.corner.size(), 2u);
  EXPECT_EQ(w.speaker.corner[0], 218) << "sunken while the first click sounds";
  EXPECT_EQ(w.speaker.corner[1], 201) << "raised for the second";
  EXPECT_NEAR(w.speaker.tones[0], 440.0, 0.5);
  EXPECT_NEAR(w.speaker.tones[1], 523.25, 0.5);
  // Two notes of 1/64 at tempo 150 and the pause between them.
  EXPECT_NEAR(t.sim.machine().clock.Now() - start, 0.025 + 0.05 + 0.025, 0.002);
  EXPECT_EQ(t.Text(5, 10, 21), "╔═1════════╗");
  EXPECT_EQ(t.Text(6, 10, 21), "║ Continue ║") << "the inside is kept";
  EXPECT_EQ(t.screen().Get(6, 12).attr, 0x3F) << "and so is the highlight";

  PressDown(w.tk, 1, false);
  EXPECT_EQ(t.Text(5, 10, 21), "┌──────────┐");
  // Pressed, the light is turned round: the top and left edges are dark (38) and the bottom right
  // corner is light (3F), which makes the button look sunken.
  EXPECT_EQ(test::RowAttrs(t.screen(), 5, 10, 11), "38 38");
  EXPECT_EQ(t.screen().Get(7, 21).attr, 0x3F);
  EXPECT_EQ(t.Text(6, 10, 21), "│ Continue │");
  ReleaseButton(w.tk, 1, true);
  EXPECT_EQ(t.Text(5, 10, 21), "╔═1════════╗");
  // PressAndRelease gave two tones, PressDown one and ReleaseButton one. The low tone goes with
  // pressing and the high one with letting go.
  ASSERT_EQ(w.speaker.tones.size(), 4u);
  EXPECT_NEAR(w.speaker.tones[2], 440.0, 0.5);
  EXPECT_NEAR(w.speaker.tones[3], 523.25, 0.5);

  // Empties the inside and takes the number out of the border but leaves the raised frame, and
  // makes no sound: the tones stay at four.
  BlankButton(w.tk, 1);
  EXPECT_EQ(t.Text(5, 10, 21), "╔══════════╗");
  EXPECT_EQ(t.Text(6, 10, 21), "║          ║");
  EXPECT_EQ(w.speaker.tones.size(), 4u);
}

TEST(PressAnimations, TranscriptHasTheTwoClicks) {
  SimToolkit t;
  AddButton(t.tk, 5, 10, "C|Continue", 1, false);
  PressAndRelease(t.tk, 1, false);
  const std::string& log = t.sim.transcript();
  const auto first = log.find("TONE 440");
  const auto second = log.find("TONE 523");
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_LT(first, second);
}

TEST(RemoveButton, ErasesInItsColourAndCountsDown) {
  SimToolkit t;
  FillBox(t.screen(), 1, 1, 25, 80, ' ', 0x17);
  const auto before = testing::Snapshot(t.screen());
  // Alignment 2 centres the button whatever the column, so the 0 passed here has no effect.
  AddButton(t.tk, 8, 0, "C|Configure", 2, false);
  AddButton(t.tk, 12, 0, "M|Begin|Monitoring", 2, false);
  AddButton(t.tk, 17, 0, "D|Return|To DOS", 2, false);
  ASSERT_EQ(t.tk.buttons.count, 3);
  RemoveButton(t.tk, 1);
  EXPECT_EQ(t.tk.buttons.count, 2);
  RemoveButton(t.tk, 2);
  RemoveButton(t.tk, 3);
  EXPECT_EQ(t.tk.buttons.count, 0);
  EXPECT_EQ(testing::Snapshot(t.screen()), before);
  RemoveButton(t.tk, 3);  // twice: the count stays at 0
  EXPECT_EQ(t.tk.buttons.count, 0);

  AddButton(t.tk, 8, 0, "C|Configure", 2, false);
  ClearButtons(t.tk);
  EXPECT_EQ(t.tk.buttons.count, 0);
  // Configure is 9 characters, so the button is 13 wide and its left edge is 40 - 13 / 2 = 34, the
  // half rounded down to 6.
  EXPECT_EQ(t.screen().Get(8, 34).ch, 201) << "ClearButtons leaves the screen";
}

// Removing only lowers the count: every entry stays as it was drawn, so a
// page can play the press of a button it has removed, and the buttons left
// keep their numbers.
TEST(RemoveButton, KeepsEveryEntryAndNumber) {
  SimToolkit t("at +1 key c\nat +1 key d\nat +1 key m\n");
  // Watches the top-left corner of button 2, the one pressed after its removal.
  Watched w(t, 12, 33);
  FillBox(t.screen(), 1, 1, 25, 80, ' ', 0x17);
  AddButton(w.tk, 8, 0, "C|Configure", 2, false);          // rows 8-10, columns 34-46
  AddButton(w.tk, 12, 0, "M|Begin|Monitoring", 2, false);  // rows 12-15, columns 33-46
  AddButton(w.tk, 17, 0, "D|Return|To DOS", 2, false);     // rows 17-20, columns 35-44
  // Copies the entries while all three buttons are on the screen, so later changes in the table
  // cannot alter what same_entries compares against.
  std::vector<Button> drawn(w.tk.buttons.entries.begin(), w.tk.buttons.entries.end());
  const auto same_entries = [&] {
    for (int n = 1; n <= 3; ++n) {
      const Button& b = w.tk.buttons.entries[n];
      const Button& was = drawn[n];
      EXPECT_EQ(std::tie(b.top, b.left, b.height, b.width, b.colour, b.hotkey),
                std::tie(was.top, was.left, was.height, was.width, was.colour, was.hotkey))
          << "entry " << n;
    }
  };

  RemoveButton(w.tk, 1);
  EXPECT_EQ(w.tk.buttons.count, 2);
  EXPECT_EQ(t.Text(8, 34, 46), std::string(13, ' '));
  same_entries();
  // The choice runs over entries 1 to the count: c still finds entry 1,
  // d finds nothing (entry 3 is past the count of 2), m is still number 2.
  EXPECT_EQ(WaitButton(w.tk), 1);
  EXPECT_EQ(WaitButton(w.tk), 2);

  RemoveButton(w.tk, 3);
  RemoveButton(w.tk, 2);
  EXPECT_EQ(w.tk.buttons.count, 0);
  same_entries();

  // The press of a removed button: its frame over the blank rectangle,
  // sunken, then raised, with both clicks.
  PressAndRelease(w.tk, 2, false);
  // Exactly two: adding, removing and waiting for buttons have made no sound up to here.
  ASSERT_EQ(w.speaker.corner.size(), 2u);
  EXPECT_EQ(w.speaker.corner[0], 218);
  EXPECT_EQ(w.speaker.corner[1], 201);
  EXPECT_NEAR(w.speaker.tones[0], 440.0, 0.5);
  EXPECT_NEAR(w.speaker.tones[1], 523.25, 0.5);
  EXPECT_EQ(t.Text(12, 33, 46), "╔════════════╗");
  EXPECT_EQ(t.Text(13, 33, 46), "║            ║");

  ClearButtons(w.tk);
  same_entries();
  EXPECT_EQ(AddButton(w.tk, 2, 2, "H|Help", 1, false), 1) << "numbers start at 1 again";
}

// The main menu's three buttons, chosen by the events of the scenario.
struct WaitCase {
  // Also serves as the gtest case name, so it must be unique and made of letters, digits and
  // underscores only.
  const char* name;
  // One event a line. The time after the plus sign counts from the event before it, so +0 means
  // the same moment.
  const char* events;
  bool mouse;
  int expected;
};

// gtest finds this by argument-dependent lookup when it prints a parameter. Without it, the struct
// would be shown as raw bytes, pointers included.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << testing_names::CaseText(c.name); }

class WaitButtonTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitButtonTest, ChoosesByHotkeyOrClick) {
  const WaitCase c = GetParam();
  SimToolkit t(c.events, c.mouse);
  AddButton(t.tk, 8, 0, "C|Configure", 2, false);          // rows 8-10, columns 34-46
  AddButton(t.tk, 12, 0, "M|Begin|Monitoring", 2, false);  // rows 12-15, columns 33-46
  AddButton(t.tk, 17, 0, "D|Return|To DOS", 2, false);     // rows 17-20, columns 35-44
  // This button has no hotkey, so a typed blank must not choose it, though its label starts with
  // one; a click inside still gives 4.
  AddButton(t.tk, 22, 60, " |COM1", 1, false);             // rows 22-24, columns 60-67
  AddButton(t.tk, 2, 2, "H|Help", 1, false);  // Up is 0 and 72, the code of H
  EXPECT_EQ(WaitButton(t.tk), c.expected);
}

// Cases about ignored events end with one that does choose, and its number differs from what a
// wrongly accepted event would give. With no mouse, for example, the click at 13, 40 lies inside
// button 2, but the result has to be 3, from the d that follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaitButtonTest,
    ::testing::Values(
        WaitCase{"Hotkey", "at +1 key C\n", true, 1},
        WaitCase{"LowerCase", "at +1 key d\n", true, 3},
        WaitCase{"ExtendedAndOtherKeysIgnored",
                 "at +1 key UP\nat +1 key DOWN\nat +1 key F1\nat +1 key ALT-M\nat +1 key x\nat +1 key "
                 "ENTER\nat +6 key m\n",
                 true, 2},
        WaitCase{"NoHotkeyButtonIgnoresBlank", "at +1 type \" \"\nat +2 key c\n", true, 1},
        WaitCase{"ClickInside", "at +1 click 13 40\n", true, 2},
        WaitCase{"ClickLeftBorder", "at +1 click 18 35\n", true, 3},
        WaitCase{"ClickBorderAndBesideIgnored",
                 "at +1 click 12 40\nat +2 click 15 40\nat +3 click 9 60\nat +4 click 23 62\n", true,
                 4},
        WaitCase{"RightButtonClicks", "at +1 click 9 40 right\n", true, 1},
        WaitCase{"NoMouseIgnoresClicks", "at +1 click 13 40\nat +2 key d\n", false, 3}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

TEST(WaitButton, KeyWinsOverAClickAtTheSameTime) {
  // The key comes second in the list but at the same moment as the click. Taking the events in
  // their listed order would return 1, the button under the click.
  SimToolkit t("at +1 click 13 40\nat +0 key d\n");
  AddButton(t.tk, 12, 0, "M|Begin|Monitoring", 2, false);
  AddButton(t.tk, 17, 0, "D|Return|To DOS", 2, false);
  EXPECT_EQ(WaitButton(t.tk), 2);
}

}  // namespace
}  // namespace tv::ui
