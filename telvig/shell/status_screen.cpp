/*
 * Shows the monitoring screen and turns clicks on it into hotkey codes. A panel starts as an entry
 * of the place table; adding it makes a toolkit button whose number is kept under the panel's
 * value, and later calls find the button through that number. Panel text, clock and notice go
 * through one drawing helper, which updates the saved cells instead of the visible screen while it
 * is blanked. Clicks take the opposite way, from a cell through the button rectangles to the code
 * in the table.
 */
#include "telvig/shell/status_screen.h"

#include "ui/buttons.h"
#include "ui/frames.h"
#include "ui/input.h"

namespace tv::shell {
namespace {

using namespace monitor;  // the panel codes

// In the order of the Panel enum (index = value - 1).
constexpr std::array<PanelPlace, kPanelCount> kPlaces = {{
    {7, 5, "W|  Wake Up Status  / / / ", kCodeAltW},
    {7, 55, "N|  Notify  Status  / / / ", kCodeAltN},
    {15, 5, "H\\Answer Beep Hangup|Status/ / ", kCodeAltH},
    {15, 30, " \\Configuration Abort|Status/ / ", 0},
    {15, 55, "A|   Abort Status   / / / ", kCodeAltA},
    {7, 30, "F|    Forwarding    |Status/ / ", kCodeAltF},
    {7, 30, "P|P                 / / / ", kCodeAltP},
}};

constexpr double kClickFlashSeconds = 0.25;
constexpr int kClickFlashAttribute = 8;  // dark grey on black
constexpr int kTitleRow = 3;

int Index(Panel panel) { return static_cast<int>(panel); }

}  // namespace

// The value must lie between 1 and kPanelCount, as nothing checks it here: value 1 reads entry 0,
// value 7 reads entry 6.
const PanelPlace& PanelPlaceOf(Panel panel) { return kPlaces[Index(panel) - 1]; }

void DrawMonitoringScreen(Screen& screen, int normal_attribute) {
  // The outer frame is filled, so it has to come first; drawn later it would wipe out the title
  // and the boxes.
  ui::Frame3D(screen, 1, 1, 24, 80, normal_attribute, 3);
  const std::string title = std::string(1, '\x10') + "   M O N I T O R I N G   " + '\x11';
  ui::PrintCentred(screen, kTitleRow, 1, 80, title, normal_attribute);
  ui::Frame3D(screen, 2, 10, 3, 60, normal_attribute, -3);
  ui::Frame3D(screen, 2, 3, 3, 6, normal_attribute, -3);
  ui::PrintAt(screen, 3, 4, "Alt?", normal_attribute);
  screen.cursor_visible = false;
}

void DrawClockBox(Screen& screen, int normal_attribute, const std::string& text) {
  ui::Frame3D(screen, 2, 71, 3, 8, normal_attribute, 3);
  ui::PrintAt(screen, 3, 72, text, normal_attribute);
}

StatusScreen::StatusScreen(ui::Toolkit& tk, int normal_attribute)
    : tk_(tk), normal_attribute_(normal_attribute) {}

void StatusScreen::ClearPanels() {
  // The panels are the only buttons while monitoring runs; whatever the menu
  // left in the table (it does not remove its buttons under "/G:M") goes, so
  // the panels number from 1.
  ui::ClearButtons(tk_);
  // Numbers kept from the old table would point at whichever buttons are added next, so both are
  // emptied together.
  numbers_.fill(0);
}

void StatusScreen::AddPanel(Panel panel) {
  const PanelPlace& place = PanelPlaceOf(panel);
  numbers_[Index(panel)] = ui::AddButton(tk_, place.row, place.column, place.label, 1, false);
}

int StatusScreen::PanelNumber(Panel panel) const { return numbers_[Index(panel)]; }

void StatusScreen::DrawOnPanelScreen(const std::function<void()>& draw) {
  if (!blanked_) {
    draw();
    return;
  }
  // Nothing presents the screen in between: the user sees only black.
  Screen& screen = tk_.m.screen;
  // The order matters: the saved screen comes back, the drawing lands on it, the result is saved
  // again, and only then is the screen blackened. Saving before draw() would lose the change when
  // the screen is restored.
  ui::RestoreBox(screen, 1, 1, Screen::kRows, Screen::kColumns, blanked_cells_);
  draw();
  ui::SaveBox(screen, 1, 1, Screen::kRows, Screen::kColumns, blanked_cells_);
  ui::FillBox(screen, 1, 1, Screen::kRows, Screen::kColumns, ' ', 0);
}

void StatusScreen::SetPanelLine(Panel panel, int line, const std::string& text) {
  const int number = PanelNumber(panel);
  // A panel that is not shown has number 0, and the update is dropped without an error.
  if (number != 0) DrawOnPanelScreen([&] { ui::SetButtonLine(tk_, number, line, 2, text); });
}

void StatusScreen::PressAndRelease(Panel panel) {
  const int number = PanelNumber(panel);
  if (number != 0) ui::PressAndRelease(tk_, number, false);
}

void StatusScreen::PressDown(Panel panel) {
  const int number = PanelNumber(panel);
  if (number != 0) ui::PressDown(tk_, number, false);
}

void StatusScreen::ShowNotice(const std::string& text) {
  // Row 22 lies inside the frame, below the lowest panels.
  constexpr int kNoticeRow = 22;
  DrawOnPanelScreen([&] {
    // The whole row is cleared first, so a short notice leaves no rest of a longer one and an
    // empty text simply erases it. With 80 columns this covers 2 to 79 and spares the frame at
    // both edges.
    ui::FillBox(tk_.m.screen, kNoticeRow, 2, 1, Screen::kColumns - 2, ' ', normal_attribute_);
    if (!text.empty()) ui::PrintCentred(tk_.m.screen, kNoticeRow, 1, Screen::kColumns, text, normal_attribute_);
  });
}

void StatusScreen::ShowClock(const std::string& text) {
  DrawOnPanelScreen([&] { DrawClockBox(tk_.m.screen, normal_attribute_, text); });
}

int StatusScreen::CodeAtCell(int row, int column) {
  Screen& screen = tk_.m.screen;
  // The attribute is tested before anything is painted, and this test also applies to the title
  // row.
  if (screen.Get(row, column).attr == normal_attribute_) return 0;
  int code = 0;
  if (tk_.mouse_present) ui::MouseHide(tk_.m);
  // Entries 6 and 7 share row 7, column 30; should both have a number, the lower panel value wins.
  for (int p = 1; p <= kPanelCount; ++p) {
    const int number = numbers_[p];
    const PanelPlace& place = kPlaces[p - 1];
    if (number == 0 || place.code == 0) continue;
    const ui::Button& b = tk_.buttons.entries[number];
    // The far edges are exclusive: top 7 with height 5 covers rows 7 to 11, and row 12 misses.
    if (row < b.top || row >= b.top + b.height || column < b.left || column >= b.left + b.width)
      continue;
    code = place.code;
    // The panel mixes several attributes, so its cells are saved and put back rather than
    // repainted. The call blocks while the flash stands.
    ui::CellBuffer own;
    ui::SaveBox(screen, b.top, b.left, b.height, b.width, own);
    ui::PaintBox(screen, b.top, b.left, b.height, b.width, kClickFlashAttribute);
    screen.Present();
    tk_.m.clock.Sleep(kClickFlashSeconds);
    ui::RestoreBox(screen, b.top, b.left, b.height, b.width, own);
    break;
  }
  // The break above leaves only the loop, so each hide is matched by this show.
  if (tk_.mouse_present) ui::MouseShow(tk_.m);
  // Set after the loop, so row 3 gives this code whatever the search found.
  if (row == kTitleRow) code = kCodeAltQ;
  return code;
}

void StatusScreen::BlankScreen() {
  // A second save would replace the kept panels with the black screen.
  if (blanked_) return;
  Screen& screen = tk_.m.screen;
  ui::SaveBox(screen, 1, 1, Screen::kRows, Screen::kColumns, blanked_cells_);
  ui::FillBox(screen, 1, 1, Screen::kRows, Screen::kColumns, ' ', 0);
  blanked_ = true;
}

void StatusScreen::RestoreScreen() {
  if (!blanked_) return;
  ui::RestoreBox(tk_.m.screen, 1, 1, Screen::kRows, Screen::kColumns, blanked_cells_);
  blanked_ = false;
}

// The cell is the one under the pointer at the time of this call, not where an earlier press
// happened.
int PanelAtPointer(ui::Toolkit& tk, StatusScreen& screen) {
  int row = 0, column = 0, buttons = 0;
  ui::MouseState(tk.m, row, column, buttons);
  return screen.CodeAtCell(row, column);
}

}  // namespace tv::shell
