/*
 * Writes text, boxes and colours straight into screen cells, and copies rectangles out and back.
 * Positions are passed on unchecked, since the screen itself deals with cells outside it. SaveBox
 * and RestoreBox work as a pair and must be given the same size and first entry.
 */
#include "ui/video.h"

#include <cstdint>

namespace tv::ui {
namespace {

Cell MakeCell(int character, int attribute) {
  return Cell{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(attribute)};
}

}  // namespace

int ColorAttr(int foreground, int background) {
  // Foreground 20 on background 1 gives 16 + 20 - 16 + 128 = 148: colour 4 on 1 with the blink bit
  // set.
  if (foreground >= 16 && foreground <= 31) return background * 16 + foreground - 16 + 128;
  return background * 16 + foreground;
}

void PrintAt(Screen& screen, int row, int column, const std::string& text, int attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    screen.Put(row, column + static_cast<int>(i),
               MakeCell(static_cast<unsigned char>(text[i]), attribute));
  }
}

void PrintCentred(Screen& screen, int row, int left, int right, const std::string& text,
                  int attribute) {
  const int length = static_cast<int>(text.size());
  // Both halves round down: 1 to 80 with 5 characters starts at 40 - 2 = 38.
  PrintAt(screen, row, (left + right) / 2 - length / 2, text, attribute);
}

void FillBox(Screen& screen, int row, int column, int rows, int columns, int character,
             int attribute) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) screen.Put(row + r, column + c, MakeCell(character, attribute));
  }
}

void PaintBox(Screen& screen, int row, int column, int rows, int columns, int attribute) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      screen.PutAttr(row + r, column + c, static_cast<std::uint8_t>(attribute));
    }
  }
}

void SaveBox(const Screen& screen, int row, int column, int rows, int columns, CellBuffer& buffer,
             std::size_t first) {
  // A negative size would turn into a huge unsigned number in the sum below.
  if (rows <= 0 || columns <= 0) return;
  const std::size_t needed = first + static_cast<std::size_t>(rows) * columns;
  // The buffer never shrinks, so several areas can share it at different first entries.
  if (buffer.size() < needed) buffer.resize(needed);
  std::size_t k = first;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) buffer[k++] = screen.Get(row + r, column + c);
  }
}

void RestoreBox(Screen& screen, int row, int column, int rows, int columns,
                const CellBuffer& buffer, std::size_t first) {
  std::size_t k = first;
  for (int r = 0; r < rows; ++r) {
    // The index moves on for off-screen cells too, in step with SaveBox, so the visible ones keep
    // their places.
    for (int c = 0; c < columns; ++c, ++k) {
      if (k >= buffer.size()) return;
      screen.Put(row + r, column + c, buffer[k]);
    }
  }
}

void ReplaceColour(Screen& screen, int old_attribute, int new_attribute) {
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kColumns; ++c) {
      // Cut to a byte first, as the cell holds one; a larger number would never match.
      if (screen.Get(r, c).attr == static_cast<std::uint8_t>(old_attribute)) {
        screen.PutAttr(r, c, static_cast<std::uint8_t>(new_attribute));
      }
    }
  }
}

}  // namespace tv::ui
