/*
 * Plays a timed sequence of text panels and speaker rings, then waits for a key. PanelIn measures
 * each panel and places it in one of four quarters, and ShowIntroduction shows, holds and removes
 * the panels in a fixed order. A quarter is emptied before the next panel goes into it, so each
 * panel variable must live until its own removal.
 */
#include "telvig/shell/introduction.h"

#include <string>
#include <vector>

#include "telvig/telvig_state.h"
#include "telvig/monitor/ring_speaker.h"
#include "telvig/shell/shell_screen.h"
#include "telvig/shell/text_panels.h"
#include "ui/frames.h"
#include "ui/input.h"
#include "ui/video.h"

namespace tv {
namespace {

using shell::TextPanel;

// The quarters of the screen inside the frame: rows 2-12 and 13-23,
// columns 2-40 and 41-79. A panel sits in the middle of its quarter.
constexpr int kQuarterRows = 11;
constexpr int kQuarterColumns = 39;
// Both tables are indexed by quarter: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
constexpr int kQuarterTop[4] = {2, 2, 13, 13};
constexpr int kQuarterLeft[4] = {2, 41, 2, 41};

// One ring, then its pause (the speaker's mode for n rings is 100 + n).
constexpr int kOneRing = 101;

// A line of the panels' common width with the text in its middle.
std::string Centred(const std::string& text) {
  // The text may have at most 37 characters, as the subtraction is unsigned. An odd blank goes to
  // the right: 8 characters get 14 blanks before and 15 after. The leading mark is not counted in
  // the width.
  constexpr std::size_t kWidth = 37;
  const std::size_t before = (kWidth - text.size()) / 2;
  return "|" + std::string(before, ' ') + text + std::string(kWidth - before - text.size(), ' ');
}

TextPanel PanelIn(int quarter, std::vector<std::string> lines, int attribute) {
  // The position 1, 1 is provisional, because the height and width are known only once the panel
  // is made. A panel 5 rows high in quarter 2 then gets top 13 + (11 - 5) / 2 = 16.
  TextPanel panel = shell::MakeTextPanel(1, 1, std::move(lines), attribute);
  panel.top = kQuarterTop[quarter] + (kQuarterRows - panel.height) / 2;
  panel.left = kQuarterLeft[quarter] + (kQuarterColumns - panel.width) / 2;
  return panel;
}

}  // namespace

void ShowIntroduction(Machine& m, TelvigState& state) {
  const int attribute = shell::NormalAttribute(state);
  ui::Frame3D(m.screen, 1, 1, 24, 80, attribute, 3);
  m.screen.cursor_visible = false;

  TextPanel presenting =
      PanelIn(0, {"| ", "|         P R E S E N T I N G         ", "| "}, attribute);
  shell::ShowTextPanel(m, presenting);
  shell::HoldScreen(m, 1.0);

  TextPanel name_spread =
      PanelIn(1, {"| ", Centred("T E L"), Centred("V I G I L"), "| "}, attribute);
  shell::ShowTextPanel(m, name_spread);
  shell::HoldScreen(m, 1.0);
  // The spread name has one line more than the closed-up name that follows in the same quarter, so
  // it is removed and not just drawn over.
  shell::RemoveTextPanel(m, name_spread);
  TextPanel name = PanelIn(1, {"| ", Centred("T E L V I G I L"), "| "}, attribute);
  shell::ShowTextPanel(m, name);
  shell::HoldScreen(m, 1.0);

  TextPanel modem = PanelIn(2,
                            {"| ", "|         Y O U R   M O D E M         ",
                             "|               W I L L               ",
                             "|              N E V E R              ",
                             "|        B E   T H E   S A M E        ", "| "},
                            attribute);
  shell::ShowTextPanel(m, modem);
  // The ring with its pause stands here in place of the one-second hold.
  monitor::RingSpeaker(m, kOneRing);

  // The box characters take several bytes in UTF-8 but one in code page 437, where a byte is a
  // column.
  TextPanel again = PanelIn(3,
                            {"| ", Utf8ToCp437("|        ┌──┐ ┌──┐ ┌──┐ ┬ ┬┐ ┬        "),
                             Utf8ToCp437("|        ├──┤ │ ─┐ ├──┤ │ │└┐│        "),
                             Utf8ToCp437("|        ┴  ┴ └──┘ ┴  ┴ ┴ ┴ └┴        "), "| "},
                            attribute);
  shell::ShowTextPanel(m, again);
  monitor::RingSpeaker(m, kOneRing);
  shell::HoldScreen(m, 1.0);
  // Empties quarters 0 and 1 for the note and the key prompt; the panel in quarter 3 stays.
  shell::RemoveTextPanel(m, presenting);
  shell::RemoveTextPanel(m, name);
  shell::RemoveTextPanel(m, modem);

  TextPanel note = PanelIn(0,
                           {"| ", "\\This introduction is only", "|presented the first time",
                            "/Telvigil is run", "|To run again later type `TELVIG /INTRO"},
                           attribute);
  shell::ShowTextPanel(m, note);
  TextPanel key = PanelIn(1, {" ", " ", "|Press any key to Continue", " ", " "}, attribute);
  shell::ShowTextPanel(m, key);
  shell::HoldScreen(m, 2.0);
  ui::ReadKeyCode(m);

  shell::RemoveTextPanel(m, key);
  shell::RemoveTextPanel(m, note);
  shell::RemoveTextPanel(m, again);
  // The outer frame belongs to no panel, so it goes only with this fill.
  ui::FillBox(m.screen, 1, 1, Screen::kRows, Screen::kColumns, ' ', attribute);
  m.screen.Present();
}

}  // namespace tv
