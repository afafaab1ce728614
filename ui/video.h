#pragma once
// Direct screen output: text, boxes, saved areas. Every primitive writes the
// cells at once (there is no retrace to wait for on this machine) and never
// moves the text cursor. Cells off the 80 x 25 screen are dropped on write
// and read as a blank in attribute 7.

#include <string>
#include <vector>

#include "platform/screen.h"

namespace tv::ui {

// background x 16 + foreground; a foreground of 16-31 is the blinking form of
// foreground - 16.
int ColorAttr(int foreground, int background);

// A saved rectangle, row by row.
using CellBuffer = std::vector<Cell>;

void PrintAt(Screen& screen, int row, int column, const std::string& text, int attribute);
// Starts at column (left + right) / 2 - length / 2.
void PrintCentred(Screen& screen, int row, int left, int right, const std::string& text,
                  int attribute);
void FillBox(Screen& screen, int row, int column, int rows, int columns, int character,
             int attribute);
// Attributes only; the characters stay.
void PaintBox(Screen& screen, int row, int column, int rows, int columns, int attribute);
// Copies the rectangle into buffer from entry `first` on (the buffer grows to fit).
void SaveBox(const Screen& screen, int row, int column, int rows, int columns, CellBuffer& buffer,
             std::size_t first = 0);
// Puts the cells back; entries missing from the buffer leave their cells alone.
void RestoreBox(Screen& screen, int row, int column, int rows, int columns,
                const CellBuffer& buffer, std::size_t first = 0);
void ReplaceColour(Screen& screen, int old_attribute, int new_attribute);

}  // namespace tv::ui
