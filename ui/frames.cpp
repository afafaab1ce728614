/*
 * Draws box frames into the text screen, either flat in one attribute or with light and dark edges
 * that give a raised or sunken look. Both functions take their border characters from one table
 * and use the sign of the style to decide whether the inside is blanked: a negative style leaves
 * it as it was. A box with a height or width of 2 or less is not drawn at all.
 */
#include "ui/frames.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "ui/video.h"

namespace tv::ui {
namespace {

// top-left, top, top-right, left, right, bottom-left, bottom, bottom-right
using FrameChars = std::array<std::uint8_t, 8>;

// The index is the style number, and the order within a row is the one given for FrameChars, which
// both drawing functions rely on by position.
constexpr std::array<FrameChars, 21> kFrameStyles = {{
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},          // 0 (unused: blanked)
    {218, 196, 191, 179, 179, 192, 196, 217},          // 1 single
    {201, 205, 187, 186, 186, 200, 205, 188},          // 2 double
    {214, 196, 183, 186, 186, 211, 196, 189},          // 3 double sides
    {213, 205, 184, 179, 179, 212, 205, 190},          // 4 double top and bottom
    {'*', '*', '*', '*', '*', '*', '*', '*'},          // 5
    {'%', '%', '%', '%', '%', '%', '%', '%'},          // 6
    {'#', '#', '#', '#', '#', '#', '#', '#'},          // 7
    {176, 176, 176, 176, 176, 176, 176, 176},          // 8 light shade
    {'?', '?', '?', 168, 168, '?', '?', '?'},          // 9
    {'+', '-', '+', '|', '|', '+', '-', '+'},          // 10
    {'$', '$', '$', '$', '$', '$', '$', '$'},          // 11
    {155, 155, 155, 155, 155, 155, 155, 155},          // 12 cent
    {177, 177, 177, 177, 177, 177, 177, 177},          // 13 medium shade
    {178, 178, 178, 178, 178, 178, 178, 178},          // 14 dark shade
    {' ', 30, ' ', 17, 16, ' ', 31, ' '},              // 15 arrows
    {' ', 205, ' ', ' ', ' ', ' ', 205, ' '},          // 16
    {' ', 196, ' ', ' ', ' ', ' ', 196, ' '},          // 17
    {' ', ' ', ' ', 186, 186, ' ', ' ', ' '},          // 18
    {' ', ' ', ' ', 179, 179, ' ', ' ', ' '},          // 19
    {219, 223, 219, 219, 219, 219, 220, 219},          // 20 blocks
}};

void Put(Screen& screen, int row, int column, std::uint8_t ch, int attribute) {
  screen.Put(row, column, Cell{ch, static_cast<std::uint8_t>(attribute)});
}

}  // namespace

// Styles 1 and 2 are raised single and double frames, 3 and 4 the same frames sunken; any other
// style draws nothing.
void Frame3D(Screen& screen, int row, int column, int height, int width, int attribute,
             int style) {
  const bool clear = style > 0;
  style = std::abs(style);
  const int background = attribute / 16;
  // The light edge is bright white, except on a black background, where it is light grey.
  // Attribute 0x70 has background 7 and gets 15; attribute 0x07 has background 0 and gets 7.
  int light = ColorAttr(background == 0 ? 7 : 15, background);
  int dark = ColorAttr(8, background);
  if (style == 3 || style == 4) {
    // Sunken is the raised frame with its edge colours exchanged, so 3 and 4 become 1 and 2 and
    // share their characters.
    std::swap(light, dark);
    style -= 2;
  }
  if (style != 1 && style != 2) return;
  if (height <= 2 || width <= 2) return;
  const FrameChars& ch = kFrameStyles[style];
  const int bottom = row + height - 1;
  const int right = column + width - 1;

  // The left and top sides with their two corners take the first colour; the right and bottom
  // sides with the other two corners take the second, as if lit from the top left.
  Put(screen, bottom, column, ch[5], light);
  for (int r = row + 1; r < bottom; ++r) Put(screen, r, column, ch[3], light);
  Put(screen, row, column, ch[0], light);
  for (int c = column + 1; c < right; ++c) Put(screen, row, c, ch[1], light);

  Put(screen, row, right, ch[2], dark);
  for (int r = row + 1; r < bottom; ++r) Put(screen, r, right, ch[4], dark);
  Put(screen, bottom, right, ch[7], dark);
  for (int c = column + 1; c < right; ++c) Put(screen, bottom, c, ch[6], dark);

  if (clear) FillBox(screen, row + 1, column + 1, height - 2, width - 2, ' ', attribute);
}

// Returns the number of cells written. A box 5 high and 10 wide gives 5 * 10 = 50 when the inside
// is cleared, 2 * 10 + 2 * 3 = 26 for the border alone, and 0 when it is too small.
int DrawFrame(Screen& screen, int row, int column, int height, int width, int attribute,
              int style) {
  const bool clear = style >= 0;
  style = std::abs(style);
  if (height <= 2 || width <= 2) return 0;
  // Style 0, and 255 or more of either sign, blanks the whole box including the border area.
  if (style == 0 || style >= 255) {
    FillBox(screen, row, column, height, width, ' ', attribute);
    return height * width;
  }
  FrameChars ch;
  if (style <= 20) {
    ch = kFrameStyles[style];
  } else {
    // Styles 21 to 254 have no table row; the number itself is the character used for all eight
    // positions.
    ch.fill(static_cast<std::uint8_t>(style));
  }
  const int bottom = row + height - 1;
  const int right = column + width - 1;
  Put(screen, row, column, ch[0], attribute);
  for (int c = column + 1; c < right; ++c) Put(screen, row, c, ch[1], attribute);
  Put(screen, row, right, ch[2], attribute);
  for (int r = row + 1; r < bottom; ++r) {
    Put(screen, r, column, ch[3], attribute);
    Put(screen, r, right, ch[4], attribute);
  }
  Put(screen, bottom, column, ch[5], attribute);
  for (int c = column + 1; c < right; ++c) Put(screen, bottom, c, ch[6], attribute);
  Put(screen, bottom, right, ch[7], attribute);
  if (!clear) return 2 * width + 2 * (height - 2);
  FillBox(screen, row + 1, column + 1, height - 2, width - 2, ' ', attribute);
  return height * width;
}

}  // namespace tv::ui
