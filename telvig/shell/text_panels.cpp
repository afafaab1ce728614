/*
 * Lays out, opens and closes framed text panels. A panel is built from its marked lines, which fix
 * its size; drawing the frame saves the covered cells in the panel itself, and removal gives them
 * back. So the same TextPanel object must be kept from showing to removing. The column rule is
 * shared by the plain printing and the animated reveal, so both end with the same picture.
 */
#include "telvig/shell/text_panels.h"

#include <algorithm>

#include "telvig/shell/shell_screen.h"
#include "ui/frames.h"

namespace tv::shell {
namespace {

constexpr double kRevealStepSeconds = 0.015;
constexpr int kRevealColumnsPerStep = 2;
constexpr double kCloseStepSeconds = 0.03;

bool IsMark(char c) { return c == '|' || c == '\\' || c == '/'; }

}  // namespace

// Only the first character counts as a mark and only one is dropped: "||A" becomes "|A".
std::string PanelLineText(const std::string& line) {
  if (!line.empty() && IsMark(line[0])) return line.substr(1);
  return line;
}

int PanelLineColumn(const TextPanel& panel, const std::string& line) {
  const int inner = panel.width - 2;
  const int length = static_cast<int>(PanelLineText(line).size());
  const char mark = line.empty() ? '\\' : line[0];
  // With left 20 and width 12 the inside is 10 wide. A centred text of 3 starts at 20 + 1 + 7 / 2
  // = 24, the odd blank falling on its right; a right-aligned one starts at 28 and ends at 30.
  if (mark == '|') return panel.left + 1 + (inner - length) / 2;
  if (mark == '/') return panel.left + 1 + inner - length;
  return panel.left + 1;
}

TextPanel MakeTextPanel(int top, int left, std::vector<std::string> lines, int attribute) {
  TextPanel panel;
  panel.top = top;
  panel.left = left;
  panel.attribute = attribute;
  std::size_t longest = 0;
  // Measured without the marks, since they are not printed. No lines at all give a 2 by 2 panel.
  for (const std::string& line : lines) longest = std::max(longest, PanelLineText(line).size());
  panel.height = static_cast<int>(lines.size()) + 2;
  panel.width = static_cast<int>(longest) + 2;
  panel.lines = std::move(lines);
  return panel;
}

void DrawPanelFrame(Screen& screen, TextPanel& panel) {
  // Must come before the frame is drawn, and once per showing: a repeat would save the panel as
  // its own background.
  ui::SaveBox(screen, panel.top, panel.left, panel.height, panel.width, panel.under);
  ui::DrawFrame(screen, panel.top, panel.left, panel.height, panel.width, panel.attribute, 1);
}

void PrintPanelLines(Screen& screen, const TextPanel& panel) {
  for (std::size_t i = 0; i < panel.lines.size(); ++i) {
    const std::string& line = panel.lines[i];
    ui::PrintAt(screen, panel.top + 1 + static_cast<int>(i), PanelLineColumn(panel, line),
                PanelLineText(line), panel.attribute);
  }
}

void RevealPanelLines(Machine& m, const TextPanel& panel) {
  // Each line padded to the inner width, so the opening is one straight
  // band through all lines.
  const int inner = panel.width - 2;
  std::vector<std::string> rows;
  for (const std::string& line : panel.lines) {
    std::string row(static_cast<std::size_t>(inner), ' ');
    const std::string text = PanelLineText(line);
    const int offset = PanelLineColumn(panel, line) - panel.left - 1;
    // Needs a width at least as large as the longest text, as MakeTextPanel sets it; the
    // replacement then keeps the row at the inner width.
    row.replace(static_cast<std::size_t>(offset), text.size(), text);
    rows.push_back(row);
  }
  const int middle = inner / 2;
  // For an inner width of 10 the bands are 3 to 7, 1 to 9 and 0 to 10, the end being exclusive.
  // The clamping lets both sides reach the edge exactly, which ends the loop even for odd widths.
  for (int half = kRevealColumnsPerStep;; half += kRevealColumnsPerStep) {
    const int from = std::max(middle - half, 0);
    const int to = std::min(middle + half, inner);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ui::PrintAt(m.screen, panel.top + 1 + static_cast<int>(i), panel.left + 1 + from,
                  rows[i].substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)),
                  panel.attribute);
    }
    if (from == 0 && to == inner) break;
    HoldScreen(m, kRevealStepSeconds);
  }
  m.screen.Present();
}

void ShowTextPanel(Machine& m, TextPanel& panel) {
  DrawPanelFrame(m.screen, panel);
  RevealPanelLines(m, panel);
}

void RemoveTextPanel(Machine& m, TextPanel& panel) {
  // Empty means the frame was never drawn or the panel is already removed.
  if (panel.under.empty()) return;
  int upper = 0, lower = panel.height - 1;
  const auto put_back_row = [&](int r) {
    // The saved cells lie row after row: with width 12, row 2 starts at cell 24.
    const std::size_t first = static_cast<std::size_t>(r) * panel.width;
    ui::CellBuffer row(panel.under.begin() + static_cast<long>(first),
                       panel.under.begin() + static_cast<long>(first + panel.width));
    ui::RestoreBox(m.screen, panel.top + r, panel.left, 1, panel.width, row);
  };
  while (upper <= lower) {
    put_back_row(upper);
    if (lower != upper) put_back_row(lower);
    ++upper;
    --lower;
    // Pauses only while rows remain. Height 5 puts back rows 0 and 4, then 1 and 3, then 2, with
    // two pauses; the last row is shown by the final Present.
    if (upper <= lower) HoldScreen(m, kCloseStepSeconds);
  }
  panel.under.clear();
  m.screen.Present();
}

}  // namespace tv::shell
