#pragma once
// The two frame drawers: a 3-D frame with light and dark sides (panels,
// buttons) and a one-colour frame of character styles (windows).

#include "platform/screen.h"

namespace tv::ui {

// style 1 raised single, 2 raised double, 3 sunken single, 4 sunken double;
// negative keeps the inside, positive clears it. Other styles and frames of
// height or width 2 or less draw nothing.
void Frame3D(Screen& screen, int row, int column, int height, int width, int attribute, int style);

// style 0 or 255 and up: the rectangle blanked; 1-20 the table styles; 21-254
// the character of that code all round; negative keeps the inside. Returns
// the number of cells written (the pace of the exploding window).
int DrawFrame(Screen& screen, int row, int column, int height, int width, int attribute, int style);

}  // namespace tv::ui
