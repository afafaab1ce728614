#pragma once
// Framed text panels of the introduction and the main menu's heading: a
// single-line frame around lines in label syntax ("|" centred, "\" left,
// "/" right; a line without a mark is left-aligned). A panel appears with
// its frame, then its lines open from the middle outwards; it leaves by
// closing from top and bottom, giving back what lay under it.

#include <string>
#include <vector>

#include "platform/machine.h"
#include "ui/video.h"

namespace tv::shell {

struct TextPanel {
  int top = 1;
  int left = 1;
  int height = 2;  // lines + 2
  int width = 2;   // longest line + 2
  int attribute = 7;
  std::vector<std::string> lines;  // with their marks
  ui::CellBuffer under;            // the screen the panel covers
};

// Height and width follow from the lines.
TextPanel MakeTextPanel(int top, int left, std::vector<std::string> lines, int attribute);
// The text of a line and the column it starts at inside the panel.
std::string PanelLineText(const std::string& line);
int PanelLineColumn(const TextPanel& panel, const std::string& line);

// Saves what lies under the panel and draws its frame, the inside blank.
void DrawPanelFrame(Screen& screen, TextPanel& panel);
// Writes the lines at once.
void PrintPanelLines(Screen& screen, const TextPanel& panel);
// The lines opening from the middle column outwards (about 0.3 s).
void RevealPanelLines(Machine& m, const TextPanel& panel);
// Frame, then the reveal.
void ShowTextPanel(Machine& m, TextPanel& panel);
// Closes the panel row by row from top and bottom and puts back what was
// under it.
void RemoveTextPanel(Machine& m, TextPanel& panel);

}  // namespace tv::shell
