#pragma once
// Push buttons: raised 3-D boxes with a hotkey letter, chosen by key or click.
//
// Label: the hotkey character (a blank for none), then lines, each starting
// with its alignment mark: "\" left, "|" centred, "/" right.

#include <string>
#include <vector>

#include "ui/toolkit.h"

namespace tv::ui {

struct LabelLine {
  int alignment = 1;  // 1 left, 2 centred, 3 right
  std::string text;
};

struct ButtonLabel {
  int hotkey = kNoHotkey;  // upper case
  std::vector<LabelLine> lines;
  int hotkey_line = 0;  // first line holding the hotkey, 0 for none
  int height = 2;       // lines + 2
  int width = 4;        // longest line + 4
};

ButtonLabel ParseLabel(const std::string& label);

// alignment 1 left border at column, 2 centred on the screen, 3 ending just
// left of column. Returns the button's number, or 0 (nothing drawn) when
// kMaxButtons are present already.
int AddButton(Toolkit& tk, int row, int column, const std::string& label, int alignment,
              bool show_number);
// line 1 is the row under the top border; alignment 1 left, 2 centred, 3 right.
void SetButtonLine(Toolkit& tk, int button, int line, int alignment, const std::string& text);
// Blocks until a hotkey is typed or a button clicked; returns its number.
int WaitButton(Toolkit& tk);
// The button under the mouse pointer, 0 for none (read back from the screen).
int ButtonAtMouse(Toolkit& tk);
void PressAndRelease(Toolkit& tk, int button, bool show_number);
void PressDown(Toolkit& tk, int button, bool show_number);
void ReleaseButton(Toolkit& tk, int button, bool show_number);
void BlankButton(Toolkit& tk, int button);
// Erases the button and lowers ButtonCount by one; its entry stays, so the
// page may still play the press of a removed button.
void RemoveButton(Toolkit& tk, int button);
// ButtonCount to 0; the screen is left as it is.
void ClearButtons(Toolkit& tk);

}  // namespace tv::ui
