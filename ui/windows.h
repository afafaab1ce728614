#pragma once
// A stack of framed windows that save and restore the screen under them.
// Windows are numbered from 1 in opening order and closed in reverse order.

#include <string>

#include "ui/toolkit.h"

namespace tv::ui {

// shadow 0 none, 1 to the left, 2 to the right; explode = true grows the frame
// from the middle, pacing each step by the cells it writes. Returns the new
// window's number (also windows.current). There is no fixed limit on the
// number of windows or the size of what they save.
int OpenWindow(Toolkit& tk, int row, int column, int height, int width, int attribute, int style,
               int shadow, bool explode);
// place 1-3 top left, centred, right; 4-6 the same on the bottom border.
void WindowTitle(Toolkit& tk, int window, int place, const std::string& text);
void ClearWindow(Toolkit& tk, int window);
void WindowPrint(Toolkit& tk, int window, int row, int column, const std::string& text);
void WindowCentre(Toolkit& tk, int window, int row, const std::string& text);
// Puts back the screen under the window; windows.current becomes window - 1.
// A number that is not open is ignored.
void CloseWindow(Toolkit& tk, int window);

}  // namespace tv::ui
