// The schedule page's value rules, the colour chooser and the yes/no pair.

#include <gtest/gtest.h>

#include <string>

#include "setupwz/pieces.h"
#include "tests/setupwz/setupwz_test_util.h"
#include "ui/windows.h"

namespace tv::setupwz::testing {
namespace {

// Calls the schedule page and the button helpers directly on a wizard state with a simulated
// machine, without running the pages before them. Each test opens the page window first, and those
// that show the schedule page also set its placement, since the page draws into both. The page
// changes times and numbers through the caller's variables, so results are read from these after Q
// has ended it. Times are minutes after midnight, in a weekend set (S) and a weekday set (M), with
// the weekday set shown first.
struct Times {
  int weekend_start = 0, weekend_end = 0, weekday_start = 0, weekday_end = 0;
  std::string weekend_number, weekday_number;
  bool operator==(const Times&) const = default;
};

void PrintTo(const Times& t, std::ostream* os) {
  *os << "Sat&Sun " << t.weekend_start << "-" << t.weekend_end << " \"" << t.weekend_number
      << "\", Mon-Fri " << t.weekday_start << "-" << t.weekday_end << " \"" << t.weekday_number << "\"";
}

// At(11, 55) is 715; midnight is 0.
constexpr int At(int hour, int minute) { return 60 * hour + minute; }

struct PageCase {
  const char* name;
  // True when the page also offers the telephone number of the shown set.
  bool numbers;
  Times in;
  Keys keys;
  Times out;
  friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }
};

// Each key changes one part of the time and carries nothing over. Key 1 steps the hour (23:00 to
// 0:00), 2 the tens of minutes (11:55 to 11:05), 3 the single minutes (11:59 to 11:50) and 4 swaps
// AM and PM. Keys 5 to 8 do the same to the end time: 17:00 becomes 18:00, 18:10, 18:11 and then
// 6:11. A number always comes back 14 characters long once T was used, filled with blanks or cut.
const PageCase kPageCases[] = {
    {"Key2On1155AmGives1105", false, {0, 0, At(11, 55), 0, "", ""}, {"2", "Q"}, {0, 0, At(11, 5), 0, "", ""}},
    {"Key4On1155AmGives1155Pm", false, {0, 0, At(11, 55), 0, "", ""}, {"4", "Q"}, {0, 0, At(23, 55), 0, "", ""}},
    {"Key4OnPmGivesAm", false, {0, 0, At(13, 0), 0, "", ""}, {"4", "Q"}, {0, 0, At(1, 0), 0, "", ""}},
    {"Key3On1159Gives1150", false, {0, 0, At(11, 59), 0, "", ""}, {"3", "Q"}, {0, 0, At(11, 50), 0, "", ""}},
    {"Key3On1150Gives1151", false, {0, 0, At(11, 50), 0, "", ""}, {"3", "Q"}, {0, 0, At(11, 51), 0, "", ""}},
    {"Key1On2300GivesMidnight", false, {0, 0, At(23, 0), 0, "", ""}, {"1", "Q"}, {0, 0, 0, 0, "", ""}},
    {"EndTimeKeys", false, {0, 0, 0, At(17, 0), "", ""}, {"5", "6", "7", "8"}, {0, 0, 0, At(6, 11), "", ""}},
    {"SetsKeepTheirOwnValues", false, {At(14, 0), At(17, 0), At(9, 0), At(17, 0), "", ""},
     {"S", "1", "M", "2", "S", "5", "Q"}, {At(15, 0), At(18, 0), At(9, 10), At(17, 0), "", ""}},
    {"NumberPaddedTo14", true, {0, 0, 0, 0, "", ""}, {"T", "ESC", "\"555\"", "ENTER", "Q"},
     {0, 0, 0, 0, "", "555           "}},
    {"EachSetItsNumber", true, {0, 0, 0, 0, "", ""},
     {"T", "ESC", "\"111\"", "ENTER", "S", "T", "ESC", "\"222\"", "ENTER", "M", "Q"},
     {0, 0, 0, 0, "222           ", "111           "}},
    {"LongNumberCutTo14", true, {0, 0, 0, 0, "", "0123456789012345678"}, {"T", "ENTER", "Q"},
     {0, 0, 0, 0, "", "01234567890123"}},
};

class SchedulePageRules : public ::testing::TestWithParam<PageCase> {};

TEST_P(SchedulePageRules, StepTheShownSet) {
  const PageCase& c = GetParam();
  Keys keys = c.keys;
  // The page returns on Q, so a case listing only its time keys gets one added.
  if (keys.back() != "Q") keys.push_back("Q");
  sim::SimMachine sim("start 1996-07-04 14:00:00\n" + Steps(keys));
  WizardState s(sim.machine(), {});
  s.window = ui::OpenWindow(s.tk, 1, 1, 25, 80, kPageColour, 1, 0, false);
  // The fields are top, column, count and spacing, in the order of a record header.
  s.placement = RecordPlacement{3, 40, 2, 3};
  Times t = c.in;
  ASSERT_NO_THROW(SchedulePage(s, c.numbers, t.weekend_start, t.weekend_end, t.weekday_start,
                               t.weekday_end, t.weekend_number, t.weekday_number));
  EXPECT_EQ(t, c.out);
  // The page has to remove its own buttons before it returns, or they would stay active on the
  // next page.
  EXPECT_EQ(s.tk.buttons.count, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, SchedulePageRules, ::testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SchedulePage, ShowsTheTimeOnItsButtons) {
  sim::SimMachine sim("start 1996-07-04 14:00:00\n" + Steps({"4", "screen", "Q"}));
  WizardState s(sim.machine(), {});
  s.window = ui::OpenWindow(s.tk, 1, 1, 25, 80, kPageColour, 1, 0, false);
  s.placement = RecordPlacement{3, 40, 2, 3};
  int a = 0, b = 0, start = At(11, 55), end = At(7, 5);
  std::string n1, n2;
  SchedulePage(s, false, a, b, start, end, n1, n2);
  // Each button shows its hotkey directly before its value: "111:" is key 1 and hour 11, "25" is
  // key 2 and a 5, "4PM" is key 4 and PM.
  const std::string& t = sim.transcript();
  // 11:55 PM on the start row, 7:05 AM on the end row, the hotkeys beside.
  EXPECT_NE(t.find("|" + FramedRow(17, "Start Time  ║ 111:║ ║ 25  ║ ║ 35  ║ ║ 4PM ║") + "\n"), std::string::npos) << t;
  // In the same way "5 7:" is key 5 and hour 7, and "60" and "75" are keys 6 and 7 with the
  // minutes 05.
  EXPECT_NE(t.find("|" + FramedRow(19, "End Time  ║ 5 7:║ ║ 60  ║ ║ 75  ║ ║ 8AM ║") + "\n"), std::string::npos) << t;
}

TEST(SchedulePage, UntouchedNumbersComeBackEmpty) {
  sim::SimMachine sim("start 1996-07-04 14:00:00\n" + Steps({"S", "M", "Q"}));
  WizardState s(sim.machine(), {});
  s.window = ui::OpenWindow(s.tk, 1, 1, 25, 80, kPageColour, 1, 0, false);
  WizardSchedule schedule{At(9, 0), At(9, 5), At(7, 0), At(7, 15), "x", "y"};
  RunScheduleStep(s, "first", "second", true, schedule);
  // The times survive a visit to both sets, but the old numbers are not carried over when T was
  // never pressed.
  EXPECT_EQ(schedule, (WizardSchedule{At(9, 0), At(9, 5), At(7, 0), At(7, 15), "", ""}));
}

TEST(ColourChooser, ButtonsAndHotkeysOfBothSets) {
  sim::SimMachine sim("start 1996-07-04 14:00:00\n");
  WizardState s(sim.machine(), {});
  s.window = ui::OpenWindow(s.tk, 1, 1, 25, 80, kPageColour, 1, 0, false);
  ColourChooser(s, 9, 2);
  ColourChooser(s, 15, 1);
  YesNoButtons(s, 20);
  // Set 2 has seven buttons, set 1 has eight and the yes/no pair adds two.
  ASSERT_EQ(s.tk.buttons.count, 17);
  // Set 1 has one more button at column 6; its other seven use the columns of set 2.
  const int columns[] = {15, 23, 32, 42, 49, 59, 68, 6, 15, 23, 32, 42, 49, 59, 68, 33, 40};
  const char* keys = "LGTRVOWKUEBDINHYN";
  for (int b = 1; b <= 17; ++b) {
    SCOPED_TRACE(b);
    // Button entries count from 1, the tables here from 0.
    const ui::Button& button = s.tk.buttons.entries[static_cast<std::size_t>(b)];
    EXPECT_EQ(button.left, columns[b - 1]);
    EXPECT_EQ(button.top, b <= 7 ? 9 : b <= 15 ? 15 : 20);
    EXPECT_EQ(button.hotkey, keys[b - 1]);
  }
}

}  // namespace
}  // namespace tv::setupwz::testing
