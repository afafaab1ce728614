/*
 * Drives the configuration menu with scripted keys and clicks, then checks the screen, the
 * configuration in memory, the recorded sounds and the file on disk. Menu puts a fixed start time
 * before the events and hands them to Run, which gives true if the menu was left and false if the
 * script ended while it still waited. Tests change `state` before a run and read it afterwards; it
 * lasts through several runs in one test, so later ones start from the values left behind. Single
 * items are covered by a table of KeyCase entries, larger behaviour by tests of their own.
 */
#include "telvig/shell/config_menu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/telvig/shell/config_test_util.h"

namespace tv::testing {
namespace {

// 4 July 1996 was a Thursday. The fixed start makes the day and time in the title, and the times
// in the transcript, the same on each run.
const char* kThursdayMorning = "start 1996-07-04 09:05:00\n";

class ConfigMenuTest : public ConfigScreenTest {
 protected:
  // A result of false is the normal end for a test that only wants to look at the menu: the script
  // is over and the screen stays as it was at that moment.
  bool Menu(const std::string& events) {
    return Run(std::string(kThursdayMorning) + events,
               [](Machine& m, TelvigState& s) { ShowConfigurationMenu(m, s); });
  }
};

// Compares all 24 rows with the default configuration. Other tests rely on these defaults, such as
// Com Port 1, three notify attempts and flags at N.
TEST_F(ConfigMenuTest, ScreenOnThursdayMorning) {
  EXPECT_FALSE(Menu(""));  // waits for a key when the scenario runs out

  EXPECT_EQ(Row(1), kTL + Repeat(kH, 78) + kTR);
  // The title box takes 50 cells, a corner, 48 lines and a corner. Starting at column 15 it ends
  // at 15 + 50 - 1 = 64, where the next row has its right side.
  EXPECT_EQ(Row(2), FramedRow({{15, kTL + Repeat(kH, 48) + kTR}}));
  EXPECT_EQ(Row(3), FramedRow({{15, kV},
                               {20, kRight + " Configuration Menu " + kSq + " Thursday a 9:05 " + kLeft},
                               {64, kV}}));
  EXPECT_EQ(Row(4), FramedRow({{15, kBL + Repeat(kH, 48) + kBR}}));
  EXPECT_EQ(Row(5), FramedRow({{2, "(1) Com Port : 1"}, {40, "(J) Find Modem"}}));
  EXPECT_EQ(Row(6), FramedRow({{2, "(2) Answ Mach Answers on 4 rings"},
                               {40, "(K) Extra Modem Init : \"\""}}));
  EXPECT_EQ(Row(7), FramedRow({{2, "(3) Log Answering Machine Calls : N"},
                               {40, "(L) Dial Modem : Tone"}}));
  EXPECT_EQ(Row(8), FramedRow({{2, "(4) Log All Calls : N"}, {40, "(M) Wake Up Call : N"}}));
  EXPECT_EQ(Row(9), FramedRow({{2, "(5) Name of Log File : LINEX.LOG"},
                               {40, "(N) Wake up Call Schedule"}}));
  EXPECT_EQ(Row(10), FramedRow({{2, "(6) Log File : Reset"}, {40, "(O) Abort : N"}}));
  // The colour numbers are padded to two places, hence the two blanks before a single digit.
  EXPECT_EQ(Row(11), FramedRow({{2, "(7) FG Color :  1"}, {40, "(P) Abort Schedule"}}));
  EXPECT_EQ(Row(12), FramedRow({{2, "(8) BG Color :  7"}, {40, "(Q) Delay Adjustment 0.0"}}));
  EXPECT_EQ(Row(13), FramedRow({{2, "(9) Forwarding : N"}, {40, "(R) Private Forwarding : N"}}));
  EXPECT_EQ(Row(14), FramedRow({{2, "(A) Forwarding Schedule/Numbers"},
                                {40, "(S) Fallback to : LL"}}));
  EXPECT_EQ(Row(15), FramedRow({{2, "(B) Notify : N"}, {40, "(T) Max. Notify Attempts : 3"}}));
  EXPECT_EQ(Row(16), FramedRow({{2, "(C) Notify Schedule/Numbers"},
                                {40, "(U) Min. Notify Attempts : 3"}}));
  EXPECT_EQ(Row(17), FramedRow({{2, "(D) Answer, Beep, Hangup : N"}}));
  EXPECT_EQ(Row(18), FramedRow({{2, "(E) A-B-H Schedule"}}));
  EXPECT_EQ(Row(19), FramedRow({{2, "(F) Ring Cadence : LL"}}));
  EXPECT_EQ(Row(20), FramedRow({{2, "(G) LL Ring Config : N"}}));
  EXPECT_EQ(Row(21), FramedRow({{2, "(H) SS Ring Config : N"}}));
  EXPECT_EQ(Row(22), FramedRow({{2, "(I) SL Ring Config : N"}}));
  EXPECT_EQ(Row(23), FramedRow({{27, "(0) Save & Exit Configure"}}));
  EXPECT_EQ(Row(24), kBL + Repeat(kH, 78) + kBR);

  // Blue on light grey; the sunken frame has its dark sides top and left.
  const int normal = 0x71, light = 0x7F, dark = 0x78;
  EXPECT_EQ(Attr(5, 2), normal);
  EXPECT_EQ(Attr(16, 66), normal);
  EXPECT_EQ(Attr(3, 20), normal);
  EXPECT_EQ(Attr(1, 1), dark);
  EXPECT_EQ(Attr(1, 40), dark);
  EXPECT_EQ(Attr(12, 1), dark);
  // The corner at the top right already belongs to the light right side, although the rest of the
  // top row is dark.
  EXPECT_EQ(Attr(1, 80), light);
  EXPECT_EQ(Attr(12, 80), light);
  EXPECT_EQ(Attr(24, 40), light);
  EXPECT_FALSE(m().screen.cursor_visible);
}

TEST_F(ConfigMenuTest, AfternoonTitleAndOtherDay) {
  // Calls Run directly because Menu would put the Thursday start in front. 13:30 becomes "p 1:30",
  // and the text is as long as on Thursday, so the frame pieces keep their columns.
  EXPECT_FALSE(Run("start 1996-07-06 13:30:00\n",
                   [](Machine& m, TelvigState& s) { ShowConfigurationMenu(m, s); }));
  EXPECT_EQ(Row(3), FramedRow({{15, kV},
                               {20, kRight + " Configuration Menu " + kSq + " Saturday p 1:30 " + kLeft},
                               {64, kV}}));
}

// One item's key presses and the value they leave.
struct KeyCase {
  const char* name;
  // Runs on the default configuration, so a case sets only the fields it needs.
  std::function<void(Configuration&)> before;
  const char* events;  // scenario lines after the start
  // An int for all cases keeps one type in the table. Comparisons of names give 1 or 0, and delays
  // are scaled and rounded first: 1.5 * 10 + 0.5 is 15.5, cut to 15.
  std::function<int(const Configuration&)> value;
  int expected;
  int row;            // where the item shows the value (0: not checked)
  int column;
  const char* shown;  // what the row shows from that column
};

// A flag that is on is stored as -1 and one that is off as 0, so four flags switched on add up to
// -4. Counters wrap at their own limits: the port from 4 to 1, the ring count from 9 to 0, the
// notify attempts from 9 to 1. Trailing blanks in a shown text belong to the check and fail if
// part of a longer text is left on the screen. A delay of .25 is displayed as 0.3 but kept as
// 0.25.
const KeyCase kKeyCases[] = {
    {"Item3WhileLogAllCalls", [](Configuration& c) { c.log_all_calls = -1; }, "at +1 key 3\n",
     [](const Configuration& c) { return c.log_answering_machine_calls; }, 0, 7, 2,
     "(3) Log Answering Machine Calls : N"},
    {"Item3", [](Configuration&) {}, "at +1 key 3\n",
     [](const Configuration& c) { return c.log_answering_machine_calls; }, -1, 7, 2,
     "(3) Log Answering Machine Calls : Y"},
    {"Item4SwitchesItem3Off", [](Configuration& c) { c.log_answering_machine_calls = -1; },
     "at +1 key 4\n", [](const Configuration& c) { return c.log_answering_machine_calls; }, 0, 7,
     2, "(3) Log Answering Machine Calls : N"},
    {"Item1AfterFour", [](Configuration& c) { c.comport = 4; }, "at +1 key 1\n",
     [](const Configuration& c) { return c.comport; }, 1, 5, 2, "(1) Com Port : 1"},
    {"Item2AfterNine", [](Configuration& c) { c.answering_machine_answers_on_ring_count = 9; },
     "at +1 key 2\n",
     [](const Configuration& c) { return c.answering_machine_answers_on_ring_count; }, 0, 6, 2,
     "(2) Answ Mach Answers on 0 rings"},
    {"Item6Cycles", [](Configuration& c) { c.reset_log_file = 2; }, "at +1 key 6\n",
     [](const Configuration& c) { return c.reset_log_file; }, 3, 10, 2, "(6) Log File : Add  "},
    {"Item7SkipsBackground",
     [](Configuration& c) {
       // The next colour after 6 would be 7, the background, which would make the text invisible;
       // the item goes on to 8.
       c.foreground_color = 6;
       c.background_color = 7;
     },
     "at +1 key 7\n", [](const Configuration& c) { return c.foreground_color; }, 8, 11, 2,
     "(7) FG Color :  8"},
    {"Item7AfterFifteen", [](Configuration& c) { c.foreground_color = 15; }, "at +1 key 7\n",
     [](const Configuration& c) { return c.foreground_color; }, 0, 11, 2, "(7) FG Color :  0"},
    {"Item8WrapsPastForeground",
     [](Configuration& c) {
       // The background starts again at 1 after 7, but 1 is the foreground here, so the result is
       // 2.
       c.foreground_color = 1;
       c.background_color = 7;
     },
     "at +1 key 8\n", [](const Configuration& c) { return c.background_color; }, 2, 12, 2,
     "(8) BG Color :  2"},
    {"Item9SwitchesPrivateOff", [](Configuration& c) { c.private_forwarding = -1; },
     "at +1 key 9\n", [](const Configuration& c) { return c.private_forwarding; }, 0, 13, 40,
     "(R) Private Forwarding : N"},
    {"Item9On", [](Configuration&) {}, "at +1 key 9\n",
     [](const Configuration& c) { return c.forwarding; }, -1, 13, 2, "(9) Forwarding : Y"},
    {"ItemRSwitchesForwardingOff", [](Configuration& c) { c.forwarding = -1; }, "at +1 key R\n",
     [](const Configuration& c) { return c.forwarding; }, 0, 13, 2, "(9) Forwarding : N"},
    {"ItemRLowerCase", [](Configuration&) {}, "at +1 key r\n",
     [](const Configuration& c) { return c.private_forwarding; }, -1, 13, 40,
     "(R) Private Forwarding : Y"},
    {"ItemTAfterNine", [](Configuration& c) { c.maximum_notify_attempts = 9; }, "at +1 key T\n",
     [](const Configuration& c) { return c.maximum_notify_attempts; }, 1, 15, 40,
     "(T) Max. Notify Attempts : 1"},
    {"ItemUCyclesToMaximum",
     [](Configuration& c) {
       // Two presses go from 1 to 2 to 3, which shows that the maximum itself can be reached.
       c.maximum_notify_attempts = 3;
       c.minimum_notify_attempts = 1;
     },
     "at +1 key U\nat +1 key U\n", [](const Configuration& c) { return c.minimum_notify_attempts; },
     3, 16, 40, "(U) Min. Notify Attempts : 3"},
    {"ItemUBackToOne",
     [](Configuration& c) {
       // At the maximum the next press starts again at 1, not at 0.
       c.maximum_notify_attempts = 3;
       c.minimum_notify_attempts = 3;
     },
     "at +1 key U\n", [](const Configuration& c) { return c.minimum_notify_attempts; }, 1, 16, 40,
     "(U) Min. Notify Attempts : 1"},
    {"ItemUAboveMaximumFirstComesDown",
     [](Configuration& c) {
       // A minimum above the maximum can come from a file edited by hand. One press must bring it
       // back into range: 5 with a maximum of 2 becomes 1, not 6.
       c.maximum_notify_attempts = 2;
       c.minimum_notify_attempts = 5;
     },
     "at +1 key U\n", [](const Configuration& c) { return c.minimum_notify_attempts; }, 1, 16, 40,
     "(U) Min. Notify Attempts : 1"},
    {"ItemFCycles", [](Configuration& c) { c.ring_cadence = 3; }, "at +1 key F\n",
     [](const Configuration& c) { return c.ring_cadence; }, 1, 19, 2, "(F) Ring Cadence : LL"},
    {"ItemLToggles", [](Configuration&) {}, "at +1 key L\n",
     [](const Configuration& c) { return c.type_of_dial; }, 2, 7, 40, "(L) Dial Modem : Pulse"},
    {"ItemLOutOfRangeCountsAsTone", [](Configuration& c) { c.type_of_dial = 7; }, "at +1 key L\n",
     [](const Configuration& c) { return c.type_of_dial; }, 2, 7, 40, "(L) Dial Modem : Pulse"},
    {"ItemSToggles", [](Configuration&) {}, "at +1 key S\n",
     [](const Configuration& c) { return c.fallback; }, 2, 14, 40, "(S) Fallback to : SS"},
    {"ItemsBDMOToggle", [](Configuration&) {}, "at +1 key B\nat +1 key D\nat +1 key M\nat +1 key O\n",
     [](const Configuration& c) { return c.notify + c.answer_beep_hangup + c.wake_up + c.abort; },
     -4, 10, 40, "(O) Abort : Y"},
    {"HandEditedFlagShownAndSwitchedOff", [](Configuration& c) { c.notify = 1; }, "at +1 key B\n",
     [](const Configuration& c) { return c.notify; }, 0, 15, 2, "(B) Notify : N"},
    {"ItemKEmptiedShowsTwoQuotes", [](Configuration& c) { c.modem_init_string = "X1"; },
     "at +1 key K\nat +1 key ESC\nat +1 key ENTER\n",
     [](const Configuration& c) { return static_cast<int>(c.modem_init_string.size()); }, 0, 6, 40,
     "(K) Extra Modem Init : \"\"             "},
    {"Item5TypingAppends", [](Configuration&) {}, "at +1 key 5\nat +1 type \"X\"\nat +1 key ENTER\n",
     [](const Configuration& c) { return c.log_file_name == "LINEX.LOGX" ? 1 : 0; }, 1, 9, 2,
     "(5) Name of Log File : LINEX.LOGX"},
    {"Item5FullNameOverwritesItsEnd", [](Configuration& c) { c.log_file_name = "TELEPHON.LOG"; },
     "at +1 key 5\nat +1 type \"X\"\nat +1 key ENTER\n",
     [](const Configuration& c) { return c.log_file_name == "TELEPHON.LOX" ? 1 : 0; }, 1, 9, 2,
     "(5) Name of Log File : TELEPHON.LOX"},
    {"Item5EmptiedKeepsName", [](Configuration&) {}, "at +1 key 5\nat +1 key ESC\nat +1 key ENTER\n",
     [](const Configuration& c) { return c.log_file_name == "LINEX.LOG" ? 1 : 0; }, 1, 9, 2,
     "(5) Name of Log File : LINEX.LOG"},
    {"ItemQOnlyDigitsAndPoint", [](Configuration&) {}, "at +1 key Q\nat +1 type \"x1.5\"\nat +1 key ENTER\n",
     [](const Configuration& c) { return static_cast<int>(c.delay_adjust * 10 + 0.5f); }, 15, 12,
     40, "(Q) Delay Adjustment 1.5"},
    {"ItemQHalfRoundsUp", [](Configuration&) {}, "at +1 key Q\nat +1 type \".25\"\nat +1 key ENTER\n",
     [](const Configuration& c) { return static_cast<int>(c.delay_adjust * 100 + 0.5f); }, 25, 12,
     40, "(Q) Delay Adjustment 0.3"},
    {"ItemQEmptyKeepsValue", [](Configuration& c) { c.delay_adjust = 0.5f; },
     "at +1 key Q\nat +1 key ENTER\n",
     [](const Configuration& c) { return static_cast<int>(c.delay_adjust * 10 + 0.5f); }, 5, 12,
     40, "(Q) Delay Adjustment 0.5"},
    {"ClickOnLeftItem", [](Configuration&) {}, "at +1 click 7 20\n",
     [](const Configuration& c) { return c.log_answering_machine_calls; }, -1, 7, 2,
     "(3) Log Answering Machine Calls : Y"},
    {"ClickOnRightItem", [](Configuration&) {}, "at +1 click 13 70\n",
     [](const Configuration& c) { return c.private_forwarding; }, -1, 13, 40,
     "(R) Private Forwarding : Y"},
    {"ClickBesideItemsIsNoItem", [](Configuration&) {}, "at +1 click 19 60\n",
     [](const Configuration& c) { return c.ring_cadence; }, 1, 19, 2, "(F) Ring Cadence : LL"},
};

// gtest finds this overload by the argument's type and prints the name in its messages; without it
// a failing case would show up as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Takes the parameter through WithParamInterface because ConfigMenuTest already brings the gtest
// base class; TestWithParam would bring in a second one.
class ConfigMenuKeys : public ConfigMenuTest, public ::testing::WithParamInterface<KeyCase> {};

// Prepares the configuration, plays the events, and compares first the stored value and then the
// text on the screen, since an item could change one and forget the other.
TEST_P(ConfigMenuKeys, ValueAndDisplay) {
  const KeyCase& c = GetParam();
  c.before(state.config);
  // None of the cases leaves the menu, so the script has to run out while it waits.
  EXPECT_FALSE(Menu(c.events));
  EXPECT_EQ(c.value(state.config), c.expected);
  if (c.row > 0) {
    const std::string row = Row(c.row);
    const std::string shown = c.shown;
    // Column c is byte c - 1 only left of any multi-byte glyph: compare text.
    EXPECT_NE(row.find(shown), std::string::npos) << "row " << c.row << ": " << row;
  }
  // Every item click sounds the high note; nothing is written.
  EXPECT_FALSE(FileExists("LINEX.CFG"));
}

// The case names become part of the test names, so each must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Items, ConfigMenuKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigMenuTest, SoundsHighForAnItemLowForNone) {
  // With all calls logged, item 3 cannot be switched on, but it is still an item and gets the high
  // note. The two special keys and X belong to no item and give the three low ones.
  state.config.log_all_calls = -1;
  EXPECT_FALSE(Menu("at +1 key 3\nat +1 key RIGHT\nat +1 key F5\nat +1 key X\n"));
  const std::string& t = Transcript();
  std::size_t high = 0, low = 0;
  // Counts by searching again from one place past the last match; without the step the loop would
  // find the same note for ever.
  for (std::size_t at = 0; (at = t.find("TONE 1000 0.027", at)) != std::string::npos; ++at) ++high;
  for (std::size_t at = 0; (at = t.find("TONE 50 0.165", at)) != std::string::npos; ++at) ++low;
  EXPECT_EQ(high, 1u) << t;
  EXPECT_EQ(low, 3u) << t;
}

TEST_F(ConfigMenuTest, ClickedItemFlashesBeforeItRuns) {
  // An absolute time, so that the transcript can be compared to the millisecond.
  EXPECT_FALSE(Menu("at 09:05:01 click 15 45\n"));
  // The click on row 15, right half, reached item T, which went from 3 to 4 once.
  EXPECT_EQ(state.config.maximum_notify_attempts, 4);
  // A quarter of a second of inverted colours, then the high note.
  EXPECT_NE(Transcript().find("09:05:01.000 CLICK 15 45\n09:05:01.250 TONE 1000 0.027"),
            std::string::npos)
      << Transcript();
  EXPECT_EQ(Attr(15, 40), 0x71);  // painted back
}

TEST_F(ConfigMenuTest, ClickOnTheBottomFrameFlashesItsCornerAndKeepsItsColour) {
  // Row 24 holds no item, so the click gives the low note. The key that follows takes the menu
  // through another cycle, and the new port number shows that it still accepts items.
  EXPECT_FALSE(Menu("at 09:05:01 click 24 40\nat 09:05:03 key 1\nat 09:05:04 screen\n"));
  EXPECT_NE(Transcript().find("09:05:01.250 TONE 50 0.165"), std::string::npos) << Transcript();
  EXPECT_EQ(state.config.comport, 2);
  // The light side of the sunken frame, also in the picture the next
  // cycle puts back.
  EXPECT_EQ(Attr(24, 78), 0x7F);
  EXPECT_EQ(Attr(24, 79), 0x7F);
}

TEST_F(ConfigMenuTest, ScheduleItemsOpenTheirEditorAndComeBack) {
  const std::pair<const char*, const char*> items[] = {
      {"A", "Forwarding Schedule/Numbers"}, {"C", "Notify Schedule/Numbers"},
      {"E", "Answer, Beep, Hangup Schedule"}, {"N", "Wake Up Schedule/Numbers"},
      {"P", "Abort Schedule"}};
  // Each item runs twice. The first script stops inside the editor, where row 3 must show its
  // title; the second edits an entry and goes back. The keys G, 4 and 0 are then the editor's own:
  // 0 closes it and leaves the menu waiting, as the result false shows.
  for (const auto& [key, title] : items) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(Menu(std::string("at +1 key ") + key + "\n"));
    EXPECT_NE(Row(3).find(title), std::string::npos) << Row(3);
    EXPECT_FALSE(Menu(std::string("at +1 key ") + key + "\nat +1 key G\nat +1 key 4\nat +1 key 0\n"));
    EXPECT_NE(Row(3).find("Configuration Menu"), std::string::npos) << Row(3);
    EXPECT_EQ(Row(20), FramedRow({{2, "(G) LL Ring Config : N"}}));
  }
  // Each editor must have changed its own schedule. The keys G and 4 leave 60 as the `off` value
  // of entry 6, and a schedule opened by the wrong item would miss it.
  EXPECT_EQ(state.config.forward_schedule[6].off, 60);
  EXPECT_EQ(state.config.notify_schedule[6].off, 60);
  EXPECT_EQ(state.config.answer_beep_hangup_schedule[6].off, 60);
  EXPECT_EQ(state.config.wake_up_schedule[6].off, 60);
  EXPECT_EQ(state.config.abort_schedule[6].off, 60);
}

TEST_F(ConfigMenuTest, NineEndsThreeWayMode) {
  // This mode is kept in the state and not in the configuration, so item 9 has to clear it in
  // addition to switching its flag.
  state.three_way_mode = true;
  EXPECT_FALSE(Menu("at +1 key 9\n"));
  EXPECT_FALSE(state.three_way_mode);
}

TEST_F(ConfigMenuTest, ColourChangeRepaintsTheScreen) {
  state.config.foreground_color = 6;
  state.config.background_color = 7;
  EXPECT_FALSE(Menu("at +1 key 7\n"));
  // The foreground goes from 6 past the background 7 to 8, which gives 0x78.
  const int now = 0x78;  // dark grey on light grey
  for (int row = 1; row <= 24; ++row) {
    // Samples both frame columns, the cells beside them and the middle. Row 24 and column 80 are
    // light at first; after a change of colour they have the same plain attribute as the rest.
    for (int column : {1, 2, 30, 40, 79, 80}) {
      EXPECT_EQ(Attr(row, column), now) << row << "," << column;
    }
  }
  EXPECT_EQ(Row(11), FramedRow({{2, "(7) FG Color :  8"}, {40, "(P) Abort Schedule"}}));
}

TEST_F(ConfigMenuTest, BackgroundChangeSetsTheBorder) {
  EXPECT_FALSE(Menu("at +1 key 8\n"));
  EXPECT_EQ(state.config.background_color, 2);  // after 7 comes 1, the foreground: skipped
  EXPECT_EQ(m().screen.border, 2);
  // Background 2 with foreground 1. The corner in row 24, light before the change, must have it
  // too.
  EXPECT_EQ(Attr(12, 2), 0x21);
  EXPECT_EQ(Attr(24, 80), 0x21);
}

TEST_F(ConfigMenuTest, ZeroWritesTheFileAndLeaves) {
  // A name other than the default shows that the menu writes to the file named in the state.
  state.configuration_file_name = "ALT.CFG";
  // The result is true here because 0 ends the menu. The two changed values differ from the
  // defaults, so finding them again proves that they went through the file.
  EXPECT_TRUE(Menu("at +1 key Q\nat +1 type \"1.5\"\nat +1 key ENTER\nat +1 key 1\nat +1 key 0\n"));
  ASSERT_TRUE(FileExists("ALT.CFG"));
  const std::string file = test::FileBytes("ALT.CFG");
  // The first line is 13 bytes long with its blanks and line end, so the comparison also fixes
  // that the port comes first.
  EXPECT_EQ(file.substr(0, 13), "COMPORT= 2 \r\n");
  EXPECT_NE(file.find("\r\nDELAY ADJUST= 1.5 \r\n"), std::string::npos) << file;
  Configuration back;
  // Parsing fills in a configuration that already holds the defaults. Equality with the one in
  // memory means that nothing changed in the menu was lost on the way.
  SetConfigurationDefaults(back);
  ParseConfiguration(file, back);
  EXPECT_EQ(back, state.config);
}

TEST_F(ConfigMenuTest, ZOrAClickOnTheTitleLeavesWithoutWriting) {
  EXPECT_TRUE(Menu("at +1 key 1\nat +1 key z\n"));
  // Leaving without writing does not undo the change: the port stays at 2 for the running program,
  // and only the file is spared.
  EXPECT_EQ(state.config.comport, 2);  // kept in memory
  EXPECT_FALSE(FileExists("LINEX.CFG"));

  EXPECT_TRUE(Menu("at +1 click 3 30\n"));
  EXPECT_FALSE(FileExists("LINEX.CFG"));
}

TEST_F(ConfigMenuTest, HandEditedValuesShowQuestionMarks) {
  Configuration& c = state.config;
  c.forwarding = 5;
  c.ring_cadence = 7;
  c.reset_log_file = 0;
  c.fallback = 3;
  c.comport = 12;
  // Two digits before the point do not fit the one place that the display has for them.
  c.delay_adjust = 25.0f;
  EXPECT_FALSE(Menu(""));
  EXPECT_NE(Row(13).find("(9) Forwarding : ?"), std::string::npos);
  EXPECT_NE(Row(19).find("(F) Ring Cadence : ??"), std::string::npos);
  EXPECT_NE(Row(10).find("(6) Log File : ?????"), std::string::npos);
  EXPECT_NE(Row(14).find("(S) Fallback to : ??"), std::string::npos);
  EXPECT_NE(Row(5).find("(1) Com Port : ?"), std::string::npos);
  EXPECT_NE(Row(12).find("(Q) Delay Adjustment ?.?"), std::string::npos);
}

TEST_F(ConfigMenuTest, ShowsTheLastTwelveCharactersOfTheLogName) {
  // 20 characters, of which the folder takes the first 8; the last 12 are the bare file name and
  // just fill the field.
  state.config.log_file_name = "C:\\LOGS\\TELEPHON.LOG";
  EXPECT_FALSE(Menu(""));
  EXPECT_EQ(Row(9), FramedRow({{2, "(5) Name of Log File : TELEPHON.LOG"},
                               {40, "(N) Wake up Call Schedule"}}));
}

TEST_F(ConfigMenuTest, EditFieldsStartWithTheCurrentValue) {
  // One opened edit field: the key, the two values it may start from, and the text and cursor
  // expected before anything is typed.
  struct Case {
    const char* key;
    std::string name;
    std::string init;
    std::string field;  // the row from the field's column
    int field_column;
    // The name field puts the cursor behind the text while there is room: nine characters from
    // column 25 give 34. With twelve or more it stays on the last cell, 36. The init field puts it
    // on the last character instead: X1 from column 64 gives 65.
    int cursor_column;
  };
  const std::string dot = "\xE2\x88\x99";  // the fill of the name field
  const Case cases[] = {
      // After the end: a long name shows its last 12 characters and the
      // cursor stands on the field's last cell.
      {"5", "C:\\LOGS\\TELEPHON.LOG", "", "TELEPHON.LOG", 25, 36},
      {"5", "LINEX.LOG", "", "LINEX.LOG" + Repeat(dot, 3), 25, 34},
      // Exactly 12: on the last character.
      {"5", "TELEPHON.LOG", "", "TELEPHON.LOG", 25, 36},
      {"K", "LINEX.LOG", "X1", "X1" + Repeat(kSq, 8), 64, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + c.init);
    state.config.log_file_name = c.name;
    state.config.modem_init_string = c.init;
    // The script stops right after the key, so the field is still open when the checks look at it.
    EXPECT_FALSE(Menu(std::string("at +1 key ") + c.key + "\n"));
    const int row = c.key[0] == '5' ? 9 : 6;
    // Left of the field only the frame at column 1 takes more than a byte.
    const std::size_t at = static_cast<std::size_t>(c.field_column - 1) + kV.size() - 1;
    // Column 25 is byte 24 if each glyph takes one byte; the frame's extra bytes are added to
    // that, giving 26 for a frame glyph of three. The length is that of the expected text in
    // bytes, so fill glyphs of several bytes are compared whole.
    EXPECT_EQ(Row(row).substr(at, c.field.size()), c.field);
    EXPECT_EQ(m().screen.cursor_row, row);
    EXPECT_EQ(m().screen.cursor_column, c.cursor_column);
    // The cursor shows only while a field is edited; the menu itself keeps it hidden.
    EXPECT_TRUE(m().screen.cursor_visible);
  }
}

TEST_F(ConfigMenuTest, TrainedPatternShowsY) {
  // Entry 1 belongs to the SS pattern. Its row turns to Y because it now has timings, while LL,
  // which has none, must stay at N.
  state.config.ring_timing_table[1] = {0.8f, 0.4f, 0.8f, 4.0f};
  EXPECT_FALSE(Menu(""));
  EXPECT_NE(Row(20).find("(G) LL Ring Config : N"), std::string::npos);
  EXPECT_NE(Row(21).find("(H) SS Ring Config : Y"), std::string::npos);
}

}  // namespace
}  // namespace tv::testing
