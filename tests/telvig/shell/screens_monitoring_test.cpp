// The monitoring screen as the main menu runs it ("/G:M"): the frame, the
// clock, the panels the configuration asks for, and the screen blanker.
// Expected rows are written out from the layout rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/screen_rows.h"
#include "tests/support/transcript.h"
#include "tests/telvig/shell/screens_menu_run.h"

namespace tv {
namespace {

using namespace tv::screens_testing;
using namespace tv::test;

constexpr int kThursday = 5;

// The monitoring screen without panels, with the clock showing `clock`.
std::vector<std::string> MonitoringRows(const std::string& clock) {
  const std::string title = "►   M O N I T O R I N G   ◄";
  std::vector<std::string> rows(25, "│" + Blanks(78) + "│");
  rows[0] = "┌" + Repeat("─", 78) + "┐";
  rows[1] = "│ ┌────┐ ┌" + Repeat("─", 58) + "┐ ┌──────┐ │";
  rows[2] = "│ │Alt?│ │" + Blanks(16) + title + Blanks(15) + "│ │" + clock + "│ │";
  rows[3] = "│ └────┘ └" + Repeat("─", 58) + "┘ └──────┘ │";
  rows[23] = "└" + Repeat("─", 78) + "┘";
  rows[24] = Blanks(80);
  return rows;
}

// A 22-column panel at `left` on rows 7-12 of the frame's rows.
void PutPanel(std::vector<std::string>& rows, int left, const std::vector<std::string>& box) {
  for (std::size_t k = 0; k < box.size(); ++k) {
    std::string& row = rows[6 + k];
    row = Columns(row, 1, left - 1) + box[k] + Columns(row, left + 22, 80);
  }
}

std::vector<std::string> RaisedPanel(const std::vector<std::string>& inner) {
  std::vector<std::string> box{"╔" + Repeat("═", 20) + "╗"};
  for (const std::string& line : inner) box.push_back("║" + line + "║");
  box.push_back("╚" + Repeat("═", 20) + "╝");
  return box;
}

void ExpectRows(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(actual[r], expected[r]) << "row " << r + 1;
}

void NotifyOnly(TelvigState& s) {
  s.config.notify = -1;
  s.config.notify_schedule[kThursday - 1] = {9 * 60, 17 * 60, "5551212"};
  s.monitoring_start_up_request = true;
}

TEST(MonitoringScreen, OnlyNotifyOnGivesOnePanelNumberOneAtRowSevenColumnFiftyFive) {
  MenuRun run = RunMenu("at +10 screen\n", NotifyOnly);
  const auto screens = TranscriptScreens(run.sim->transcript());
  ASSERT_GE(screens.size(), 1u);
  std::vector<std::string> expected = MonitoringRows("p 2:00");
  PutPanel(expected, 55,
           RaisedPanel({"   Notify  Status   ", Blanks(20), Blanks(20), Blanks(9) + "O N" + Blanks(8)}));
  ExpectRows(screens[0], expected);
  // The N of Notify is the highlighted hotkey.
  EXPECT_EQ(RowAttrs(run.screen(), 8, 58, 60), "71 7F 71");
}

TEST(MonitoringScreen, ThreeWayModeShowsThePrivatePanelAndNoForwardingPanel) {
  MenuRun run = RunMenu("at +10 screen\n", [](TelvigState& s) {
    s.config.forwarding = -1;
    s.config.forward_schedule[kThursday - 1] = {9 * 60, 17 * 60, "5551212"};
    s.three_way_mode = true;
    s.three_way_minute_limit = 3;
    s.monitoring_start_up_request = true;
  });
  const auto screens = TranscriptScreens(run.sim->transcript());
  ASSERT_GE(screens.size(), 1u);
  std::vector<std::string> expected = MonitoringRows("p 2:00");
  PutPanel(expected, 30,
           RaisedPanel({" P 3-W Forwarding   ", Blanks(7) + "Status" + Blanks(7), Blanks(20),
                        Blanks(9) + "O N" + Blanks(8)}));
  ExpectRows(screens[0], expected);
  EXPECT_EQ(RowAttrs(run.screen(), 8, 31, 33), "71 7F 71");
}

TEST(MonitoringScreen, BlankAfterThreeMinutesAndAKeyBothRestoresAndActs) {
  MenuRun run = RunMenu(
      "at 14:02:59 screen\n"
      "at 14:03:05 screen\n"
      "at 14:03:10 key ALT-N\n"
      "at 14:03:12 screen\n",
      NotifyOnly);
  const auto screens = TranscriptScreens(run.sim->transcript());
  ASSERT_GE(screens.size(), 3u);
  EXPECT_EQ(Columns(screens[0][2], 27, 53), "►   M O N I T O R I N G   ◄") << "not yet blank";
  for (int r = 0; r < 25; ++r) EXPECT_EQ(screens[1][r], Blanks(80)) << "blank row " << r + 1;

  // Restored, with the notify panel pressed down and notify switched off
  // by the pass the key made due.
  std::vector<std::string> expected = MonitoringRows("p 2:03");
  PutPanel(expected, 55,
           {"┌" + Repeat("─", 20) + "┐", "│   Notify  Status   │", "│" + Blanks(20) + "│",
            "│" + Blanks(20) + "│", "│" + Blanks(8) + "O F F" + Blanks(7) + "│", "└" + Repeat("─", 20) + "┘"});
  ExpectRows(screens[2], expected);
}

TEST(MonitoringScreen, WhatChangesWhileBlankedStaysOffTheBlankScreenAndShowsWhenRestored) {
  // Blank from 14:03; the passes of 14:04 and 14:05 move the clock on and
  // switch notify off when its window closes at 14:04.
  MenuRun run = RunMenu(
      "at 14:05:30 screen\n"
      "at 14:05:40 key x\n"
      "at 14:05:41 screen\n",
      [](TelvigState& s) {
        NotifyOnly(s);
        s.config.notify_schedule[kThursday - 1].off = 14 * 60 + 4;
      });
  const auto screens = TranscriptScreens(run.sim->transcript());
  ASSERT_GE(screens.size(), 2u);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(screens[0][r], Blanks(80)) << "blank row " << r + 1;
  std::vector<std::string> expected = MonitoringRows("p 2:05");
  PutPanel(expected, 55,
           RaisedPanel({"   Notify  Status   ", Blanks(20), Blanks(20), Blanks(8) + "O F F" + Blanks(7)}));
  ExpectRows(screens[1], expected);
}

TEST(MonitoringScreen, ClicksOnAPanelFrameActOnTheBlankAreaNothingOnTheTitleFrameEndMonitoring) {
  MenuRun run = RunMenu(
      "at +5 click 13 40\n"   // between the panels
      "at +1 click 9 62\n"    // the notify panel's text area
      "at +1 screen\n"
      "at +1 click 9 55\n"    // the notify panel's left border
      "at +1 screen\n"
      "at +1 click 3 69\n"    // the title bar's right edge
      "at +2 screen\n",
      NotifyOnly);
  ASSERT_FALSE(run.exited);
  const auto screens = TranscriptScreens(run.sim->transcript());
  ASSERT_GE(screens.size(), 3u);
  std::vector<std::string> untouched = MonitoringRows("p 2:00");
  PutPanel(untouched, 55,
           RaisedPanel({"   Notify  Status   ", Blanks(20), Blanks(20), Blanks(9) + "O N" + Blanks(8)}));
  ExpectRows(screens[0], untouched);
  EXPECT_EQ(Columns(screens[1][6], 55, 76), "┌" + Repeat("─", 20) + "┐") << "pressed down";
  EXPECT_EQ(Columns(screens[1][10], 55, 76), "│" + Blanks(8) + "O F F" + Blanks(7) + "│");
  EXPECT_EQ(Columns(screens[2][8], 34, 46), "║ Configure ║") << "back in the menu";
}

}  // namespace
}  // namespace tv
