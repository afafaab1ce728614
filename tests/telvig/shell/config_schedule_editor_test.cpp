/*
 * Drives the weekly schedule editor with scripted keys and mouse clicks and checks the screen, the
 * cursor and the stored schedule for its five kinds. Edit runs one session and returns true only
 * if the editor was left through its exit command; false means the scenario ended inside it, which
 * keeps the editor's screen readable. Schedule maps a kind to its place in the configuration,
 * where the edited day times and numbers arrive only on exit. The configuration lasts from one
 * Edit to the next within a test, and some tests build on that. The last test checks the mapping
 * from keys to commands without a machine.
 */
#include "telvig/shell/config_schedule_editor.h"

#include <gtest/gtest.h>

#include "tests/telvig/shell/config_test_util.h"

namespace tv::testing {
namespace {

const char* kStart = "start 1996-07-04 09:05:00\n";

class ScheduleEditorTest : public ConfigScreenTest {
 protected:
  bool Edit(int kind, const std::string& events) {
    return Run(std::string(kStart) + events, [kind](Machine& m, TelvigState& s) {
      // Put on the screen before the editor opens, so that a test can tell whether closing it
      // restores what was there.
      ui::PrintAt(m.screen, 25, 1, "under the editor", 0x07);
      EditSchedule(m, s, kind);
    });
  }
  // Returns a reference into state, so a schedule taken before Edit shows the result afterwards.
  // Kind 5 is handled by the default branch.
  DaySchedule& Schedule(int kind) {
    Configuration& c = state.config;
    switch (kind) {
      case 1: return c.forward_schedule;
      case 2: return c.notify_schedule;
      case 3: return c.answer_beep_hangup_schedule;
      case 4: return c.wake_up_schedule;
      default: return c.abort_schedule;
    }
  }
  int Clicks() const {
    int n = 0;
    const std::string& t = Transcript();
    // The step of one character after a hit keeps find from returning the same tone again.
    for (std::size_t at = 0; (at = t.find("TONE 1000 0.027", at)) != std::string::npos; ++at) ++n;
    return n;
  }
};

// The rows that differ from kind to kind, written from the layout.
struct LayoutCase {
  int kind;
  std::string title;  // row 3 from its column
  int title_column;
  std::string row6;
  std::string sunday;  // row 7 from column 6
  std::string help;    // row 15 from column 6
  bool copy_line;      // row 16
  bool message_line;   // row 18
};

const std::string kNumberHeading =
    "[0] " + Repeat(kH, 4) + " EXIT               1 23                4 56           7";
const std::string kTimesHeading =
    "[0] " + Repeat(kH, 4) + " EXIT               1 23                4 56";
const std::string kSundayFull = "[A] " + Repeat(kH, 2) + " Sunday " + kSq + kSq + " OnTime " +
                                kSq + " a12:00 " + kSq + kSq + " OffTime " + kSq + " a12:00 " +
                                kSq + kSq + " #-###-###-####";
const std::string kSundayTimes = "[A] " + Repeat(kH, 2) + " Sunday " + kSq + kSq + " OnTime " +
                                 kSq + " a12:00 " + kSq + kSq + " OffTime " + kSq + " a12:00";
// The on-time is covered: 21 squares fill columns 20 to 40, exactly the space that the two
// squares, OnTime, its value and the next two squares take in the other kinds, so OffTime stays at
// column 42.
const std::string kSundayAbort =
    "[A] " + Repeat(kH, 2) + " Sunday " + Repeat(kSq, 21) + " OffTime " + kSq + " a12:00";

// The clock in the titles is the scenario's start time; kind 1 shows none. Kinds 1 and 2 alone
// have the copy hint, and kind 2 alone the message line.
std::vector<LayoutCase> LayoutCases() {
  return {
      {1, kRight + " Forwarding Schedule/Numbers " + kLeft + " ", 24, kNumberHeading, kSundayFull,
       "Press A-G for day, 1-6 to set time, 7 to set tel no, ESC to reset time", true, false},
      {2, kRight + " Notify Schedule/Numbers " + kLeft + " 09:05:00", 22, kNumberHeading,
       kSundayFull, "Press A-G for day, 1-6 to set time, 7 to set tel no, ESC to reset time", true,
       true},
      {3, kRight + " Answer, Beep, Hangup Schedule " + kLeft + " 09:05:00", 19, kTimesHeading,
       kSundayTimes, "Press A-G for day, 1-6 to set time, ESC to reset time", false, false},
      {4, kRight + " Wake Up Schedule/Numbers " + kLeft + " 09:05:00", 22, kNumberHeading,
       kSundayFull, "Press A-G for day, 1-6 to set time, ESC to reset time", false, false},
      {5, kRight + " Abort Schedule " + kLeft + " 09:05:00", 27, kTimesHeading, kSundayAbort,
       "Press A-G for day, 1-6 to set time, ESC to reset time", false, false},
  };
}

TEST_F(ScheduleEditorTest, ScreenOfEveryKind) {
  for (const LayoutCase& c : LayoutCases()) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    // No input at all, so the editor is cut off while waiting and its first screen stays up.
    EXPECT_FALSE(Edit(c.kind, ""));
    EXPECT_EQ(Row(1), kTL + Repeat(kH, 78) + kTR);
    EXPECT_EQ(Row(2), FramedRow({{15, kTL + Repeat(kH, 48) + kTR}}));
    EXPECT_EQ(Row(3), FramedRow({{15, kV}, {c.title_column, c.title}, {64, kV}}));
    EXPECT_EQ(Row(4), FramedRow({{15, kBL + Repeat(kH, 48) + kBR}}));
    EXPECT_EQ(Row(5), FramedRow({}));
    EXPECT_EQ(Row(6), FramedRow({{4, c.row6}}));
    EXPECT_EQ(Row(7), FramedRow({{6, c.sunday}}));
    EXPECT_EQ(Row(14), FramedRow({}));
    EXPECT_EQ(Row(15), FramedRow({{6, c.help}}));
    EXPECT_EQ(Row(16),
              c.copy_line ? FramedRow({{20, "press \xE2\x86\x93 to copy above time/telephone number "
                                            "to this slot"}})
                          : FramedRow({}));
    EXPECT_EQ(Row(18), c.message_line
                           ? FramedRow({{12, "[8] Notify `Dial String Message' : (none)"}})
                           : FramedRow({}));
    EXPECT_EQ(Row(24), kBL + Repeat(kH, 78) + kBR);
    EXPECT_TRUE(m().screen.cursor_visible);
    // No day is chosen yet, so the cursor rests on the exit line, just after the [0] in columns 4
    // to 6.
    EXPECT_EQ(m().screen.cursor_row, 6);
    EXPECT_EQ(m().screen.cursor_column, 7);
  }
}

TEST_F(ScheduleEditorTest, DayRowsShowTimesAndNumbers) {
  // Times are minutes after midnight: 480 is a 8:00, 1020 is p 5:00, 0 is a12:00 and 1439 is
  // p11:59. Index 0 is Sunday on row 7, so index 1 is on row 8 and index 6 on row 13.
  state.config.forward_schedule[1] = {480, 1020, "555-1212"};
  state.config.forward_schedule[6] = {0, 1439, ""};
  state.config.notify_message = "*99#";
  EXPECT_FALSE(Edit(1, ""));
  EXPECT_EQ(Row(8), FramedRow({{6, "[B] " + Repeat(kH, 2) + " Monday " + kSq + kSq + " OnTime " +
                                       kSq + " a 8:00 " + kSq + kSq + " OffTime " + kSq +
                                       " p 5:00 " + kSq + kSq + " 555-1212"}}));
  // The longer name takes the place of the dashes, so the columns after it stay aligned. An empty
  // number is shown as the placeholder.
  EXPECT_EQ(Row(13), FramedRow({{6, "[G]  Saturday " + kSq + kSq + " OnTime " + kSq + " a12:00 " +
                                        kSq + kSq + " OffTime " + kSq + " p11:59 " + kSq + kSq +
                                        " #-###-###-####"}}));
  EXPECT_FALSE(Edit(2, ""));
  EXPECT_EQ(Row(18), FramedRow({{12, "[8] Notify `Dial String Message' : *99#"}}));
}

// A day's entry before, the keys, and the entry after "0".
struct CommandCase {
  const char* name;
  int kind;
  int day;  // 1-7
  ScheduleDay before;
  ScheduleDay above;  // the day above (Saturday for Sunday)
  const char* events;
  ScheduleDay after;
};

// Each time key turns one part of the time without a carry. Hour: 1395 (23:15) + 60 wraps to 15
// (0:15). Tens: 530 (8:50) goes to 480 (8:00), not 9:00. Units: 39 (0:39) goes to 30. Keys that a
// kind does not accept are skipped and the next ones still work: on kind 5, "1234" only adds the
// 60 of key 4, 480 to 540. DOWN copies the times as a command, but the number while the number is
// being typed.
const CommandCase kCommandCases[] = {
    {"HourTwentyFourTimesComesBack", 1, 2, {510, 600, ""}, {}, "at +1 key B\nat +1 type \"111111111111111111111111\"\n", {510, 600, ""}},
    {"HourWrapsAfter23", 1, 2, {1395, 1430, ""}, {}, "at +1 key B\nat +1 key 1\nat +1 key 4\n", {15, 50, ""}},
    {"TensWrapWithinTheHour", 1, 2, {530, 532, ""}, {}, "at +1 key B\nat +1 key 2\nat +1 key 5\n", {480, 482, ""}},
    {"UnitsWrapWithinTheTens", 1, 2, {39, 519, ""}, {}, "at +1 key B\nat +1 key 3\nat +1 key 6\n", {30, 510, ""}},
    {"EscResetsTheDay", 2, 3, {60, 120, "5551212"}, {}, "at +1 key C\nat +1 key ESC\n", {0, 0, "5551212"}},
    {"DownCopiesTimesNotNumber", 1, 2, {60, 120, "1"}, {480, 1020, "2"}, "at +1 key B\nat +1 key DOWN\n", {480, 1020, "1"}},
    {"SundayCopiesSaturday", 1, 1, {60, 120, ""}, {480, 1020, ""}, "at +1 key A\nat +1 key DOWN\n", {480, 1020, ""}},
    {"NumberTyped", 1, 2, {0, 0, ""}, {}, "at +1 key B\nat +1 key 7\nat +1 type \"555-1212\"\nat +1 key ENTER\n", {0, 0, "555-1212"}},
    {"NumberRefusesLetters", 4, 2, {0, 0, ""}, {}, "at +1 key B\nat +1 key 7\nat +1 type \"5x,W1\"\nat +1 key ENTER\n", {0, 0, "5,W1"}},
    {"NumberCopiedFromAbove", 2, 2, {0, 0, "1"}, {0, 0, "911"}, "at +1 key B\nat +1 key 7\nat +1 key DOWN\n", {0, 0, "911"}},
    {"Kind3HasNoNumberKey", 3, 2, {0, 0, ""}, {}, "at +1 key B\nat +1 key 7\nat +1 key 1\n", {60, 0, ""}},
    {"Kind5IgnoresOnTimeKeys", 5, 2, {60, 480, ""}, {}, "at +1 key B\nat +1 type \"1234\"\n", {60, 540, ""}},
    {"Kind5ResetsBoth", 5, 2, {60, 480, ""}, {}, "at +1 key B\nat +1 key ESC\n", {0, 0, ""}},
    {"KeysNeedADay", 1, 1, {60, 480, ""}, {}, "at +1 type \"123456\"\nat +1 key ESC\nat +1 key DOWN\n", {60, 480, ""}},
    {"LowerCaseDayLetter", 1, 7, {0, 0, ""}, {}, "at +1 key g\nat +1 key 4\n", {0, 60, ""}},
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class ScheduleCommands : public ScheduleEditorTest,
                         public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ScheduleCommands, EntryAfterExit) {
  const CommandCase& c = GetParam();
  DaySchedule& schedule = Schedule(c.kind);
  schedule[static_cast<std::size_t>(c.day - 1)] = c.before;
  // Index of the day above: Tuesday (3) gives 1, Monday; Sunday (1) has none above it and wraps to
  // 6, Saturday.
  schedule[static_cast<std::size_t>(c.day == 1 ? 6 : c.day - 2)] = c.above;
  const DaySchedule original = schedule;

  // Without "0" nothing reaches the schedule.
  EXPECT_FALSE(Edit(c.kind, c.events));
  EXPECT_EQ(schedule, original);

  ASSERT_TRUE(Edit(c.kind, std::string(c.events) + "at +1 key 0\n"));
  EXPECT_EQ(schedule[static_cast<std::size_t>(c.day - 1)], c.after);
  // Covers the day above too, which a copy must read but not change.
  for (int d = 1; d <= 7; ++d) {
    if (d != c.day) {
      EXPECT_EQ(schedule[static_cast<std::size_t>(d - 1)], original[static_cast<std::size_t>(d - 1)]) << d;
    }
  }
  // The screen and cursor are back as they were, the cursor hidden.
  EXPECT_EQ(Row(7), std::string(80, ' '));
  EXPECT_EQ(Row(25).substr(0, 16), "under the editor");
  EXPECT_FALSE(m().screen.cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(Commands, ScheduleCommands, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScheduleEditorTest, EscOnTuesdayThenDownOnWednesday) {
  state.config.forward_schedule[2] = {60, 120, ""};
  state.config.forward_schedule[3] = {180, 240, ""};
  // DOWN has to copy Tuesday as it stands in the editor, already reset to 0, and not the 60 and
  // 120 still stored in the configuration.
  ASSERT_TRUE(Edit(1, "at +1 key C\nat +1 key ESC\nat +1 key D\nat +1 key DOWN\nat +1 key 0\n"));
  EXPECT_EQ(state.config.forward_schedule[2], (ScheduleDay{0, 0, ""}));
  EXPECT_EQ(state.config.forward_schedule[3], (ScheduleDay{0, 0, ""}));
}

TEST_F(ScheduleEditorTest, RedrawsTheChangedFields) {
  state.config.forward_schedule[1] = {530, 1020, ""};
  // On-time 530 (8:50) + 60 + 1 = 591 is a 9:51, and off-time 1020 + 60 = 1080 is p 6:00. There is
  // no exit key, as leaving would take the row off the screen.
  EXPECT_FALSE(Edit(1, "at +1 key B\nat +1 key 1\nat +1 key 3\nat +1 key 4\nat +1 key 7\n"
                       "at +1 type \"555\"\nat +1 key ENTER\n"));
  EXPECT_EQ(Row(8), FramedRow({{6, "[B] " + Repeat(kH, 2) + " Monday " + kSq + kSq + " OnTime " +
                                       kSq + " a 9:51 " + kSq + kSq + " OffTime " + kSq +
                                       " p 6:00 " + kSq + kSq + " 555"}}));
}

TEST_F(ScheduleEditorTest, ClickSoundForEveryAcceptedCommandButExit) {
  // A, 7 (refused on kind 3), 4, 0: two clicks.
  ASSERT_TRUE(Edit(3, "at +1 key A\nat +1 key 7\nat +1 key 4\nat +1 key 0\n"));
  EXPECT_EQ(Clicks(), 2);
}

TEST_F(ScheduleEditorTest, NotifyMessageEditedOrKept) {
  state.config.notify_message = "123";
  // ENTER with nothing typed after ESC keeps the old message, so this path cannot empty it.
  ASSERT_TRUE(Edit(2, "at +1 key 8\nat +1 key ESC\nat +1 key ENTER\nat +1 key 0\n"));
  EXPECT_EQ(state.config.notify_message, "123");
  // Text typed after ESC replaces the old message instead of extending it, and the letter A is
  // dropped.
  ASSERT_TRUE(Edit(2, "at +1 key 8\nat +1 key ESC\nat +1 type \"*9A9#\"\nat +1 key ENTER\n"
                      "at +1 key 0\n"));
  EXPECT_EQ(state.config.notify_message, "*99#");
  // The key works on the other kinds too.
  ASSERT_TRUE(Edit(4, "at +1 key 8\nat +1 key ESC\nat +1 type \"7\"\nat +1 key ENTER\n"
                      "at +1 key 0\n"));
  EXPECT_EQ(state.config.notify_message, "7");
  // There, as on the notify schedule, the message is shown where it was edited.
  EXPECT_FALSE(Edit(4, "at +1 key 8\nat +1 key ESC\nat +1 type \"12\"\nat +1 key ENTER\n"));
  // Column 47 is where the text also starts on kind 2: the label begins at column 12 and is 35
  // characters long. Kind 4 draws no label, so only the text appears.
  EXPECT_EQ(Row(18), FramedRow({{47, "12"}}));
}

TEST_F(ScheduleEditorTest, CursorAfterEachCommand) {
  struct Case {
    const char* keys;  // after Monday is chosen
    int column;
  };
  // With only the day chosen the cursor is on the letter in [B]. The times start at columns 32 and
  // 52 with a or p, which puts the last hour digit at 34 and 54 and the minute units at 37 and 57.
  const Case cases[] = {
      {"", 7},    {"1", 34},  {"3", 37},  {"4", 54},  {"6", 57},
      // The tens keys redraw the minutes and leave the cursor where it was.
      {"12", 34}, {"32", 37}, {"45", 54}, {"65", 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_FALSE(Edit(1, std::string("at +1 key B\nat +1 type \"") + c.keys + "\"\n"));
    EXPECT_EQ(m().screen.cursor_row, 8);
    EXPECT_EQ(m().screen.cursor_column, c.column);
  }
}

TEST_F(ScheduleEditorTest, MouseSelectsDaysAndFields) {
  state.config.forward_schedule[1] = {530, 1020, ""};
  state.config.forward_schedule[2] = {60, 120, ""};
  // Monday's line, then its on-time hour, off-time units, a separator
  // (reset) on Tuesday's row after choosing Tuesday, then the exit line.
  ASSERT_TRUE(Edit(1,
                   "at +1 click 8 9\nat +1 click 8 33\nat +1 click 8 57\n"
                   "at +1 click 9 12\nat +1 click 9 40\nat +1 click 6 5\n"));
  // The hour click makes 530 + 60 = 590 and the units click 1020 + 1 = 1021. The first click on
  // each day's row only selected it.
  EXPECT_EQ(state.config.forward_schedule[1], (ScheduleDay{590, 1021, ""}));
  EXPECT_EQ(state.config.forward_schedule[2], (ScheduleDay{0, 0, ""}));
}

TEST_F(ScheduleEditorTest, MouseClickOnTheTimesOfAnotherDayOnlySelectsIt) {
  state.config.forward_schedule[1] = {530, 1020, ""};
  // The same spot twice, but one hour added: 590 and not 650. The first click finds Monday not yet
  // chosen and changes no time.
  ASSERT_TRUE(Edit(1, "at +1 click 8 33\nat +1 click 8 33\nat +1 click 6 5\n"));
  EXPECT_EQ(state.config.forward_schedule[1], (ScheduleDay{590, 1020, ""}));
}

TEST_F(ScheduleEditorTest, Kind5IgnoresClicksOnTheCoveredOnTime) {
  state.config.abort_schedule[0] = {60, 480, ""};
  // Columns 33 and 30 lie under the squares. Neither may act, not even as the reset that a
  // separator gives on other kinds, so the hidden on-time keeps its 60. Column 53 is the off-time
  // hour and makes 480 into 540.
  ASSERT_TRUE(Edit(5, "at +1 click 7 8\nat +1 click 7 33\nat +1 click 7 30\nat +1 click 7 53\n"
                      "at +1 click 6 5\n"));
  EXPECT_EQ(state.config.abort_schedule[0], (ScheduleDay{60, 540, ""}));
}

TEST(ScheduleCommandTable, KeysPerKind) {
  struct Case {
    int kind;
    int key;
    int command;
  };
  // Days are negative so that they cannot collide with the digits: A to G give -1 to -7, while 0
  // is exit. 1 to 6 set times, 7 the number, 8 resets, 9 copies and 10 edits the message. Refusal
  // depends on the kind: 7 is refused on 3 and 5, and the on-time keys on 5.
  const Case cases[] = {
      {1, 'A', -1}, {1, 'G', -7}, {1, '0', 0},  {1, '1', 1},   {1, '7', 7},
      {1, 27, 8},   {1, kKeyDown, 9}, {1, 25, 9}, {1, '8', 10}, {1, 'H', kNoScheduleCommand},
      {1, '9', kNoScheduleCommand}, {1, kKeyUp, kNoScheduleCommand},
      {3, '6', 6},  {3, '7', kNoScheduleCommand}, {3, 255, kNoScheduleCommand},
      {4, '7', 7},  {5, '1', kNoScheduleCommand}, {5, '3', kNoScheduleCommand},
      {5, 254, kNoScheduleCommand}, {5, '4', 4}, {5, '7', kNoScheduleCommand}, {5, '8', 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScheduleCommand(c.kind, c.key), c.command) << "kind " << c.kind << " key " << c.key;
  }
}

}  // namespace
}  // namespace tv::testing
