#pragma once
// Mouse driver operations, key codes and the error beep.

#include <string>

#include "platform/machine.h"

namespace tv::ui {

// Thrown out of the toolkit's waits once the user asked the program to end
// from outside (Events::StopRequested); the program's main catches it.
struct StopRequest {};

// Resets the driver; when one answers, keeps the pointer inside the rectangle.
// Returns whether a mouse is present.
bool MouseStart(Machine& m, int top, int left, int rows, int columns);
void MouseLimit(Machine& m, int top, int left, int rows, int columns);
void MouseShow(Machine& m);
void MouseHide(Machine& m);
void MouseState(Machine& m, int& row, int& column, int& buttons);
void MouseMoveTo(Machine& m, int row, int column);
// Pressed since the last look (the driver's count is reset).
bool MousePressed(Machine& m, int button);
// Presses of the left, right and middle buttons since the last look, all
// three counts reset.
int TakeAllPresses(Machine& m);
// Pressed during a wait of the given seconds.
bool MouseClickWithin(Machine& m, double seconds, int button);
void MouseBlockCursor(Machine& m, int first_line, int last_line);
void MouseColourCursor(Machine& m);
bool MouseMoved(Machine& m);
// Returns when a mouse button was pressed or a key is waiting. The key stays
// waiting; the press counts are reset.
void WaitAnyInput(Machine& m);

// Waits for a key and returns its code (a character, or 256 + scan code).
int ReadKeyCode(Machine& m);
// A key as the characters BASIC's INKEY$ gave: one character, or character 0
// and the scan code for an extended key.
std::string KeyText(int code);
void ErrorBeep(Machine& m);

// One blocking wait for input (the clock runs on); throws StopRequest.
void WaitForInput(Machine& m);

}  // namespace tv::ui
