#pragma once
// The toolkit's state, one per program: the window stack, the button table
// and whether the mouse is used. The program owns it and passes it down.
//
//   ui/video.h        ColorAttr, PrintAt, PrintCentred, boxes, ReplaceColour
//   ui/frames.h       Frame3D, DrawFrame
//   ui/windows.h      OpenWindow ... CloseWindow
//   ui/buttons.h      AddButton, WaitButton, press animations, RemoveButton
//   ui/input.h        mouse driver, ReadKeyCode, ErrorBeep, StopRequest
//   ui/line_editor.h  EditLine, WordJump

#include <array>
#include <vector>

#include "platform/machine.h"
#include "ui/video.h"

namespace tv::ui {

struct Window {
  int top = 0;
  int left = 0;
  int height = 0;  // frame included
  int width = 0;
  int attribute = 0;
  int style = 0;
  int shadow = 0;     // 0 none, 1 left, 2 right
  CellBuffer under;   // the screen under the window and its shadow
};

struct WindowTable {
  std::vector<Window> open;  // open[w - 1] is window w
  int current = 0;           // CurrentWindow: 0 when none
};

inline constexpr int kMaxButtons = 20;
inline constexpr int kNoHotkey = 255;

struct Button {
  int top = 0;
  int left = 0;
  int height = 0;  // 0: the entry was never used
  int width = 0;
  int colour = 0;  // the surface under the button
  int hotkey = kNoHotkey;  // upper case
};

struct ButtonTable {
  // 1-20; 0 unused. Entries stay as they were drawn until a new button
  // takes the number: removing one only lowers the count.
  std::array<Button, kMaxButtons + 1> entries{};
  int count = 0;  // ButtonCount
};

struct Toolkit {
  explicit Toolkit(Machine& machine, bool mouse = false) : m(machine), mouse_present(mouse) {}
  Machine& m;
  bool mouse_present = false;  // MousePresent, set once from MouseStart
  ButtonTable buttons;
  WindowTable windows;
};

}  // namespace tv::ui
