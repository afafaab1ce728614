// The main menu: its picture with and without a mouse, the choices, "/G:M",
// a missing COM port and the way back to DOS. Expected rows are written out
// from the menu's layout rules.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/screen_rows.h"
#include "tests/support/transcript.h"
#include "tests/telvig/shell/screens_menu_run.h"

namespace tv {
namespace {

using namespace tv::screens_testing;
using namespace tv::test;

constexpr int kNormal = 0x71;

const std::string kTag = "    A Distinctive-Ring Monitor for Your Telephone Line    ";

// The menu screen with its buttons, rows 1-25.
std::vector<std::string> MenuRows(bool mouse) {
  const std::string side = "│" + Blanks(78) + "│";
  std::vector<std::string> rows(25, side);
  rows[0] = "┌" + Repeat("─", 78) + "┐";
  rows[1] = "│" + Blanks(9) + "┌" + Repeat("─", 58) + "┐" + Blanks(9) + "│";
  const std::string md_top = mouse ? "┌──────┐ │" : Blanks(9) + "│";
  const std::string md_mid = mouse ? "│ *MD* │ │" : Blanks(9) + "│";
  const std::string md_bottom = mouse ? "└──────┘ │" : Blanks(9) + "│";
  rows[2] = "│" + Blanks(9) + "│" + Blanks(22) + "Telvigil 1.13" + Blanks(23) + "│" + md_top;
  rows[3] = "│" + Blanks(9) + "│" + kTag + "│" + md_mid;
  rows[4] = "│" + Blanks(9) + "│" + Blanks(16) + "►   M A I N   M E N U   ◄" + Blanks(17) + "│" +
            md_bottom;
  rows[5] = "│" + Blanks(9) + "└" + Repeat("─", 58) + "┘" + Blanks(9) + "│";
  // C|Configure: 3 x 13 at column 34; M|Begin|Monitoring: 4 x 14 at 33;
  // D|Return|To DOS: 4 x 10 at 35.
  rows[7] = "│" + Blanks(32) + "╔" + Repeat("═", 11) + "╗" + Blanks(33) + "│";
  rows[8] = "│" + Blanks(32) + "║ Configure ║" + Blanks(33) + "│";
  rows[9] = "│" + Blanks(32) + "╚" + Repeat("═", 11) + "╝" + Blanks(33) + "│";
  rows[11] = "│" + Blanks(31) + "╔" + Repeat("═", 12) + "╗" + Blanks(33) + "│";
  rows[12] = "│" + Blanks(31) + "║    Begin   ║" + Blanks(33) + "│";
  rows[13] = "│" + Blanks(31) + "║ Monitoring ║" + Blanks(33) + "│";
  rows[14] = "│" + Blanks(31) + "╚" + Repeat("═", 12) + "╝" + Blanks(33) + "│";
  rows[16] = "│" + Blanks(33) + "╔" + Repeat("═", 8) + "╗" + Blanks(35) + "│";
  rows[17] = "│" + Blanks(33) + "║ Return ║" + Blanks(35) + "│";
  rows[18] = "│" + Blanks(33) + "║ To DOS ║" + Blanks(35) + "│";
  rows[19] = "│" + Blanks(33) + "╚" + Repeat("═", 8) + "╝" + Blanks(35) + "│";
  rows[20] = "│" + Blanks(10) + "┌" + Repeat("─", 54) + "┐" + Blanks(12) + "│";
  rows[21] = mouse ? "│" + Blanks(10) + "│ Press High-Lighted Key or Click on Button with Mouse │" +
                         Blanks(12) + "│"
                   : "│" + Blanks(10) + "│" + Blanks(11) + "Press High-Lighted Key on Button" +
                         Blanks(11) + "│" + Blanks(12) + "│";
  rows[22] = "│" + Blanks(10) + "└" + Repeat("─", 54) + "┘" + Blanks(12) + "│";
  rows[23] = "└" + Repeat("─", 78) + "┘";
  rows[24] = Blanks(80);
  return rows;
}

void ExpectRows(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(actual[r], expected[r]) << "row " << r + 1;
}

std::vector<std::string> ScreenRows(MenuRun& run) {
  std::vector<std::string> rows;
  for (int r = 1; r <= 25; ++r) rows.push_back(RowText(run.screen(), r));
  return rows;
}

TEST(MainMenu, PictureWithMouse) {
  MenuRun run = RunMenu("");
  ASSERT_FALSE(run.exited);
  ExpectRows(ScreenRows(run), MenuRows(true));
  // Hotkeys: C of Configure, M of Monitoring (the first line has none), D
  // of DOS, each white on the grey surface.
  EXPECT_EQ(RowAttrs(run.screen(), 9, 35, 37), "71 7F 71");
  EXPECT_EQ(RowAttrs(run.screen(), 14, 34, 36), "71 7F 71");
  EXPECT_EQ(RowAttrs(run.screen(), 19, 39, 41), "71 7F 71");
  // The heading panel is one colour; the " *MD* " box and the status line's
  // frame are sunken.
  EXPECT_EQ(RowAttrs(run.screen(), 2, 11, 13), SameAttrs(kNormal, 3));
  EXPECT_EQ(RowAttrs(run.screen(), 6, 70, 70), SameAttrs(kNormal, 1));
  EXPECT_EQ(RowAttrs(run.screen(), 3, 71, 72), "78 78");
  EXPECT_EQ(RowAttrs(run.screen(), 5, 78, 78), "7F");
  EXPECT_EQ(RowAttrs(run.screen(), 21, 12, 12), "78");
  EXPECT_EQ(RowAttrs(run.screen(), 22, 14, 65), SameAttrs(kNormal, 52));
}

TEST(MainMenu, PictureWithoutMouse) {
  MenuRun run = RunMenu("mouse no\n");
  ASSERT_FALSE(run.exited);
  ExpectRows(ScreenRows(run), MenuRows(false));
  EXPECT_EQ(RowAttrs(run.screen(), 3, 71, 79), SameAttrs(kNormal, 9));
}

TEST(MainMenu, ReturnToDosByKeyOrClickEndsWithZeroAndTheDosScreen) {
  const std::vector<std::string> ways = {"at +5 key d\n", "at +5 key D\n", "at +5 click 18 38\n"};
  for (const std::string& way : ways) {
    SCOPED_TRACE(way);
    MenuRun run = RunMenu(way);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.state.exit_code, 0);
    EXPECT_EQ(run.screen().border, 0);
    EXPECT_TRUE(run.screen().cursor_visible);
    EXPECT_NE(run.sim->transcript().find("TONE"), std::string::npos) << "the press clicks";
  }
}

TEST(MainMenu, KeysThatAreNoHotkeysAndClicksBesideTheButtonsAreIgnored) {
  MenuRun run = RunMenu("at +5 key x\nat +6 key F1\nat +7 click 13 60\nat +8 click 8 40\n");
  ASSERT_FALSE(run.exited);
  ExpectRows(ScreenRows(run), MenuRows(true));
}

TEST(MainMenu, GoMonitoringStartsWithoutAKeyAndAltQComesBackToAWaitingMenu) {
  MenuRun run = RunMenu("at +10 screen\nat +20 key ALT-Q\nat +30 screen\n", [](TelvigState& s) {
    s.monitoring_start_up_request = true;
  });
  ASSERT_FALSE(run.exited);
  const auto screens = TranscriptScreens(run.sim->transcript());
  ASSERT_GE(screens.size(), 2u);
  EXPECT_EQ(Columns(screens[0][2], 27, 53), "►   M O N I T O R I N G   ◄");
  ExpectRows(screens[1], MenuRows(true));
  EXPECT_FALSE(run.state.monitoring_start_up_request);
}

TEST(MainMenu, MissingPortInMonitoringShowsTheLineAndComesBackToTheMenu) {
  for (bool go : {false, true}) {
    SCOPED_TRACE(go ? "/G:M" : "M from the menu");
    const std::string choose = go ? "" : "at +5 key m\n";
    MenuRun run = RunMenu("ports 1 2\n" + choose + "at +8 screen\nat +10 key x\nat +12 screen\n",
                          [go](TelvigState& s) {
                            s.config.comport = 4;
                            s.monitoring_start_up_request = go;
                          });
    EXPECT_FALSE(run.exited) << "the menu waits again; the program does not end";
    const auto screens = TranscriptScreens(run.sim->transcript());
    ASSERT_GE(screens.size(), 2u);
    EXPECT_EQ(screens[0][23],
              Repeat("*", 13) + " COM 4 not found - [KEY] (Hint:Run Configuration #1) " + Repeat("*", 14));
    ExpectRows(screens[1], MenuRows(true));
  }
}

TEST(MainMenu, PastAbortTimeFromTheMenuShowsTheMessageAndTheMenuReturns) {
  // Abort at 08:00 on Thursdays; it is 14:00. M at 14:00:05, the count
  // shows 2 at 14:00:07 and is over a second later.
  MenuRun run = RunMenu("at +5 key m\nat +2 screen\nat +5 screen\n", [](TelvigState& s) {
    s.config.abort = -1;
    s.config.abort_schedule[4].off = 8 * 60;
  });
  ASSERT_FALSE(run.exited);
  const auto screens = TranscriptScreens(run.sim->transcript());
  ASSERT_GE(screens.size(), 2u);
  std::vector<std::string> message = MenuRows(true);
  // The menu picture without its buttons, the message over the status line.
  for (int r : {7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19}) message[r] = "│" + Blanks(78) + "│";
  message[21] = "│" + Blanks(10) + "│" + Blanks(14) + "Past Abort Time [KEY] ( 2)" + Blanks(14) + "│" +
                Blanks(12) + "│";
  ExpectRows(screens[0], message);
  ExpectRows(screens[1], MenuRows(true));
}

TEST(MainMenu, AfterAColourChangeThePictureKeepsItsColoursAndNewDrawingUsesTheNewOnes) {
  // C, then 7 (foreground 1 -> 2) and Z (leave, changes kept in memory).
  const std::string change = "at +5 key c\nat +2 key 7\nat +2 key Z\n";
  MenuRun menu = RunMenu(change);
  ASSERT_FALSE(menu.exited);
  EXPECT_EQ(menu.state.config.foreground_color, 2);
  ExpectRows(ScreenRows(menu), MenuRows(true));
  EXPECT_EQ(RowAttrs(menu.screen(), 22, 14, 16), "71 71 71");
  EXPECT_EQ(RowAttrs(menu.screen(), 4, 16, 18), "71 71 71");
  EXPECT_EQ(RowAttrs(menu.screen(), 9, 35, 37), "71 7F 71");

  MenuRun monitoring = RunMenu(change + "at +2 key m\nat +5 screen\n");
  ASSERT_FALSE(monitoring.exited);
  EXPECT_EQ(RowText(monitoring.screen(), 3, 27, 53), "►   M O N I T O R I N G   ◄");
  EXPECT_EQ(RowAttrs(monitoring.screen(), 3, 27, 29), "72 72 72");
}

// However monitoring ends, the modem is back in result-code mode before the
// port closes: Find Modem in the same run hears its "OK" on COM1, and so
// does the software a batch file hands the line to.
TEST(MainMenu, MonitoringLeavesTheModemAnsweringSoFindModemFindsItOnComOne) {
  MenuRun run = RunMenu("at +5 key m\nat +30 key ALT-Q\nat +40 key c\nat +2 key j\nat +30 key Z\n",
                        [](TelvigState& s) { s.config.comport = 1; });
  ASSERT_FALSE(run.exited);
  EXPECT_EQ(run.state.config.comport, 1);
  const std::string& t = run.sim->transcript();
  const std::size_t restored = t.find("COM1 > ATE1Q0\n");
  const std::size_t closed = t.find("COM1 CLOSE\n");
  ASSERT_NE(restored, std::string::npos) << t;
  EXPECT_LT(restored, closed);
  EXPECT_LT(t.rfind("ATX4S0=0E0Q1", restored), restored);  // after the last quiet-mode command
  EXPECT_NE(t.find("COM1 < OK", closed), std::string::npos) << "Find Modem heard no OK";

  // The other ways out: an exit code (ring switch) and a stop from outside.
  struct Way {
    const char* name;
    const char* scenario;
    std::function<void(TelvigState&)> setup;
  };
  const Way ways[] = {
      {"ring switch", "at +20 ring LL 1\n", [](TelvigState& s) {
         s.config.ring_timing_table = {{{2, 4, 2, 4}, {0.8f, 0.4f, 0.8f, 4}, {0.4f, 0.2f, 0.8f, 0.2f}}};
         s.ring_switch_entries = {{1, 1, true}};
       }},
      {"SIGTERM", "at +20 signal TERM\n", {}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    MenuRun ended = RunMenu(std::string("at +5 key m\n") + way.scenario, way.setup);
    EXPECT_TRUE(ended.exited);
    const std::string& text = ended.sim->transcript();
    const std::size_t at = text.find("COM1 > ATE1Q0\n");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_LT(at, text.find("COM1 CLOSE\n"));
  }
}

TEST(MainMenu, PastAbortTimeWithGoMonitoringEndsWith255) {
  MenuRun run = RunMenu("limit 1996-07-04 14:10:00\n", [](TelvigState& s) {
    s.config.abort = -1;
    s.config.abort_schedule[4].off = 8 * 60;
    s.monitoring_start_up_request = true;
    s.line_settings.on_event = {"on-event"};
  });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(test::JournalLines(run.sim->transcript()),
            std::vector<std::string>{"14:00 abort exit_code=255 reason=\"configuration abort\""});
  // The event command hears of it too; no port was opened, so no ring source.
  EXPECT_EQ(test::LinesContaining(run.sim->transcript(), " EVENT "),
            std::vector<std::string>{"14:00:03.710 EVENT on-event TELVIGIL_EVENT=\"abort\" TELVIGIL_EXIT_CODE=\"255\" "
                                     "TELVIGIL_REASON=\"configuration abort\" TELVIGIL_TIME=\"1996-07-04 14:00:03\""});
}

}  // namespace
}  // namespace tv
