/*
 * Keeps the windows as a stack, each holding the screen cells it covered. OpenWindow saves those
 * cells, draws the frame and then the shadow; CloseWindow puts them back. Printing, clearing or
 * titling makes a window current, and the next window opened is numbered from the current one.
 * Calls with a number that is not open do nothing.
 */
#include "ui/windows.h"

#include <algorithm>

#include "ui/frames.h"
#include "ui/video.h"

namespace tv::ui {
namespace {

// The DOS drawing waited for one horizontal retrace per cell, which paced
// the exploding window; a VGA text screen gives about 28 000 a second.
constexpr double kSecondsPerCell = 1.0 / 28000.0;

struct Area {
  int row, column, rows, columns;
};

// Opening and closing both take the rectangle from here, so the saved cells go back where they
// came from. A shadow adds one row below and two columns on its side: top 5, left 10, height 4,
// width 20 with a left shadow gives row 5, column 8, 5 rows, 22 columns.
Area SavedArea(const Window& w) {
  switch (w.shadow) {
    case 1: return {w.top, w.left - 2, w.height + 1, w.width + 2};
    case 2: return {w.top, w.left, w.height + 1, w.width + 2};
    default: return {w.top, w.left, w.height, w.width};
  }
}

// The window by number, or null when it is not open.
Window* Find(Toolkit& tk, int window) {
  if (window < 1 || window > static_cast<int>(tk.windows.open.size())) return nullptr;
  // The pointer holds only until the list of open windows changes size.
  return &tk.windows.open[window - 1];
}

// Grows the frame from the middle, one row per side each step and up to four columns, so a wide
// window does not lag behind its height. r2 and c2 lie one past the last row and column. Height
// must not be 0 because of the division. The last step draws the full frame, so the caller draws
// none.
void Explode(Toolkit& tk, const Window& w) {
  const int row = w.top, column = w.left, height = w.height, width = w.width;
  int r1 = row + height / 2;
  int r2 = row + height - height / 2;
  int c1 = column + width / 2;
  int c2 = column + width - width / 2;
  const int step = std::min(width / height + 1, 4);
  do {
    if (r1 > row) --r1;
    if (r2 < row + height) ++r2;
    if (c1 > column) c1 = std::max(c1 - step, column);
    if (c2 < column + width) c2 = std::min(c2 + step, column + width);
    const int cells = DrawFrame(tk.m.screen, r1, c1, r2 - r1, c2 - c1, w.attribute, w.style);
    // The machine shows the step before it sleeps.
    if (cells > 0) tk.m.clock.Sleep(cells * kSecondsPerCell);
  } while (!(r1 == row && r2 == row + height && c1 == column && c2 == column + width));
}

}  // namespace

int OpenWindow(Toolkit& tk, int row, int column, int height, int width, int attribute, int style,
               int shadow, bool explode) {
  WindowTable& table = tk.windows;
  // Opening while an inner window is current reuses the places above it.
  table.open.resize(static_cast<std::size_t>(table.current));
  Window w{row, column, height, width, attribute, style, shadow, {}};
  const Area a = SavedArea(w);
  // Must come before any drawing, or the window would save its own frame.
  SaveBox(tk.m.screen, a.row, a.column, a.rows, a.columns, w.under);
  table.open.push_back(std::move(w));
  table.current = static_cast<int>(table.open.size());
  const Window& opened = table.open.back();

  if (explode && height > 0 && width > 0) {
    Explode(tk, opened);
  } else {
    DrawFrame(tk.m.screen, row, column, height, width, attribute, style);
  }
  // Only attributes change, so the text under the shadow stays readable. Both strips lie inside
  // SavedArea and vanish on closing.
  if (shadow == 1) {
    PaintBox(tk.m.screen, row + 1, column - 2, height - 1, 2, 8);
    PaintBox(tk.m.screen, row + height, column - 2, 1, width, 8);
  } else if (shadow == 2) {
    PaintBox(tk.m.screen, row + 1, column + width, height - 1, 2, 8);
    PaintBox(tk.m.screen, row + height, column + 2, 1, width, 8);
  }
  return table.current;
}

void WindowTitle(Toolkit& tk, int window, int place, const std::string& text) {
  const Window* w = Find(tk, window);
  if (w == nullptr) return;
  tk.windows.current = window;
  const int length = static_cast<int>(text.size());
  // Places 1 to 3 are on the top edge, 4 to 6 on the bottom, each running left, centre, right.
  const int row = place >= 4 ? w->top + w->height - 1 : w->top;
  switch (place) {
    case 1:
    case 4: PrintAt(tk.m.screen, row, w->left + 2, text, w->attribute); break;
    case 3:
    case 6: PrintAt(tk.m.screen, row, w->left + w->width - length - 2, text, w->attribute); break;
    case 2:
    case 5: PrintCentred(tk.m.screen, row, w->left, w->left + w->width, text, w->attribute); break;
    default: break;
  }
}

void ClearWindow(Toolkit& tk, int window) {
  const Window* w = Find(tk, window);
  if (w == nullptr) return;
  tk.windows.current = window;
  FillBox(tk.m.screen, w->top + 1, w->left + 1, w->height - 2, w->width - 2, ' ', w->attribute);
}

void WindowPrint(Toolkit& tk, int window, int row, int column, const std::string& text) {
  const Window* w = Find(tk, window);
  if (w == nullptr) return;
  tk.windows.current = window;
  // Row 0, column 0 is the frame's corner and 1, 1 the first cell inside. Long text is not cut at
  // the frame.
  PrintAt(tk.m.screen, w->top + row, w->left + column, text, w->attribute);
}

void WindowCentre(Toolkit& tk, int window, int row, const std::string& text) {
  const Window* w = Find(tk, window);
  if (w == nullptr) return;
  tk.windows.current = window;
  // The right bound is one past the window, which balances the halves: left 10, width 20 and 6
  // characters start at 17, with 7 cells free on each side.
  PrintCentred(tk.m.screen, w->top + row, w->left, w->left + w->width, text, w->attribute);
}

void CloseWindow(Toolkit& tk, int window) {
  const Window* w = Find(tk, window);
  if (w == nullptr) return;
  const Area a = SavedArea(*w);
  // Has to come before the resize, which destroys the window and its saved cells.
  RestoreBox(tk.m.screen, a.row, a.column, a.rows, a.columns, w->under);
  // Windows above this one go too, but only this one's area is put back, so close any that reach
  // beyond it first.
  tk.windows.open.resize(static_cast<std::size_t>(window - 1));
  tk.windows.current = window - 1;
}

}  // namespace tv::ui
