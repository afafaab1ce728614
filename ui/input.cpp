/*
 * Puts the mouse driver and keyboard into the toolkit's terms, with text cells counted from 1 and
 * driver points at 8 to a cell. The blocking waits rest on WaitForInput, which may return with
 * nothing to read, so a caller tests its own condition again after it. Looking at a button uses up
 * its count, so a press taken by one function is not seen by another.
 */
#include "ui/input.h"

namespace tv::ui {
namespace {

// How long one blocking wait may last before the loop looks again; input
// and the stop request end it early.
constexpr double kWaitSlice = 60.0;

// Cell 1 gives 0 and cell 80 gives 632; MouseState does the reverse.
int Grid(int cell) { return (cell - 1) * 8; }

}  // namespace

void WaitForInput(Machine& m) {
  // Tested before the wait so that a request already made does not block, and after it so that the
  // caller never goes on once one has come.
  if (m.events.StopRequested()) throw StopRequest{};
  m.events.WaitInput(m.clock.Now() + kWaitSlice, 0);
  if (m.events.StopRequested()) throw StopRequest{};
}

bool MouseStart(Machine& m, int top, int left, int rows, int columns) {
  if (!m.mouse.Reset()) return false;
  MouseLimit(m, top, left, rows, columns);
  return true;
}

void MouseLimit(Machine& m, int top, int left, int rows, int columns) {
  m.mouse.SetHorizontalLimits(Grid(left), Grid(left + columns - 1));
  m.mouse.SetVerticalLimits(Grid(top), Grid(top + rows - 1));
}

void MouseShow(Machine& m) { m.mouse.Show(); }
void MouseHide(Machine& m) { m.mouse.Hide(); }

void MouseState(Machine& m, int& row, int& column, int& buttons) {
  // The tv:: is needed because this function hides the driver's type of the same name.
  const tv::MouseState s = m.mouse.State();
  row = s.y / 8 + 1;
  column = s.x / 8 + 1;
  buttons = s.buttons;
}

void MouseMoveTo(Machine& m, int row, int column) { m.mouse.MoveTo(Grid(column), Grid(row)); }

bool MousePressed(Machine& m, int button) { return m.mouse.TakePressCount(button) > 0; }

int TakeAllPresses(Machine& m) {
  int presses = 0;
  for (int button = 0; button < 3; ++button) presses += m.mouse.TakePressCount(button);
  return presses;
}

bool MouseClickWithin(Machine& m, double seconds, int button) {
  // Presses from before the wait are dropped here; otherwise an old click would count.
  m.mouse.TakePressCount(button);
  m.clock.SleepUntil(m.clock.Now() + seconds);
  return m.mouse.TakePressCount(button) > 0;
}

void MouseBlockCursor(Machine& m, int first_line, int last_line) {
  m.mouse.SetTextPointer(true, first_line, last_line);
}

// Screen mask FFFFh keeps the cell, cursor mask 7700h inverts its colours.
void MouseColourCursor(Machine& m) { m.mouse.SetTextPointer(false, 0xFFFF, 0x7700); }

bool MouseMoved(Machine& m) { return m.mouse.TakeMotion(); }

void WaitAnyInput(Machine& m) {
  while (TakeAllPresses(m) == 0 && !m.keyboard.KeyWaiting()) WaitForInput(m);
}

int ReadKeyCode(Machine& m) {
  while (!m.keyboard.KeyWaiting()) WaitForInput(m);
  return m.keyboard.ReadKey();
}

std::string KeyText(int code) {
  // Code 328 becomes character 0 and character 72.
  if (code >= 256) return std::string{'\0', static_cast<char>(code - 256)};
  return std::string(1, static_cast<char>(code));
}

void ErrorBeep(Machine& m) {
  Sound(m.speaker, 380, 0.3);
  Sound(m.speaker, 540, 0.3);
}

}  // namespace tv::ui
