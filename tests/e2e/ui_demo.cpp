// A toolkit screen for the terminal test: frames, a window with a shadow,
// three buttons, a line editor. It prints what was chosen and typed, waits
// for a key and ends with the chosen button's number as exit code.

#include <string>

#include "platform/machine.h"
#include "ui/buttons.h"
#include "ui/frames.h"
#include "ui/input.h"
#include "ui/line_editor.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace {

using namespace tv::ui;

int DemoMain(tv::Machine& m, const std::string& /*command_tail*/) {
  Toolkit tk(m);
  tk.mouse_present = MouseStart(m, 1, 1, 25, 80);
  tv::Screen& screen = m.screen;
  const int normal = ColorAttr(1, 7);
  FillBox(screen, 1, 1, 25, 80, ' ', normal);
  Frame3D(screen, 1, 1, 24, 80, normal, 3);
  PrintCentred(screen, 3, 1, 80, "\x10   T O O L K I T   \x11", normal);
  DrawFrame(screen, 5, 4, 4, 16, ColorAttr(14, 1), 42);
  PrintAt(screen, 6, 6, "Stars 42", ColorAttr(14, 1));
  OpenWindow(tk, 5, 58, 5, 18, ColorAttr(15, 4), 2, 2, false);
  WindowTitle(tk, 1, 2, " Window ");
  WindowCentre(tk, 1, 2, "Shadow 2");
  AddButton(tk, 12, 10, "C|Continue", 1, false);
  AddButton(tk, 12, 0, "M|Begin|Monitoring", 2, false);
  AddButton(tk, 12, 60, "D|Return|To DOS", 1, false);
  PrintCentred(screen, 22, 1, 80, "Press High-Lighted Key or Click on Button with Mouse", normal);
  screen.cursor_visible = false;

  const int chosen = WaitButton(tk);
  PressAndRelease(tk, chosen, false);
  PrintAt(screen, 18, 10, "Chose " + std::to_string(chosen), normal);
  LineField field;
  field.row = 20;
  field.column = 10;
  field.prompt = "Name: ";
  field.prompt_colour = normal;
  field.maximum = field.width = 10;
  field.field_colour = ColorAttr(15, 1);
  field.fill = '.';
  const std::string name = EditLine(tk, "", 0, field);
  PrintAt(screen, 18, 30, "Name=" + name, normal);
  screen.cursor_visible = false;
  ReadKeyCode(m);
  return chosen;
}

}  // namespace

int main(int argc, char** argv) { return tv::RunProgram(argc, argv, DemoMain); }
