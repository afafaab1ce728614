#pragma once
// What the int 33h driver keeps between calls, the same on both machines:
// the position in the 640 x 200 grid held within the limits, the press
// counts, the motion flag, the show count and the text pointer. The
// machines differ only in where presses and motion come from.

#include <algorithm>
#include <array>

#include "platform/input.h"

namespace tv {

struct MouseDriver {
  int x = 320, y = 96;
  int buttons = 0;  // held now: bit 0 left, bit 1 right, bit 2 middle
  std::array<int, 3> presses{};
  bool moved = false;
  int hide_count = -1;  // shown while 0
  int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
  bool hardware_pointer = false;
  int screen_mask = 0xFFFF, cursor_mask = 0x7700;
  int first_line = 6, last_line = 7;  // the hardware pointer's scan lines

  // Function 0: centred, hidden, nothing counted, the whole grid, the
  // software pointer. The hardware pointer's lines stay as they were.
  void Reset() {
    const int first = first_line, last = last_line;
    *this = MouseDriver{};
    first_line = first;
    last_line = last;
  }
  void Show() {
    if (hide_count < 0) ++hide_count;
  }
  void Hide() { --hide_count; }
  bool Shown() const { return hide_count >= 0; }
  MouseState State() const { return MouseState{x, y, buttons}; }
  bool Within(int at_x, int at_y) const { return at_x >= min_x && at_x <= max_x && at_y >= min_y && at_y <= max_y; }
  // The pointing device reports the pointer at (to_x, to_y). On the PC the
  // pointer could never leave the limits; a terminal's pointer can, and a
  // report from outside them is one the driver never gave: false, and
  // nothing changes. A change of place is motion.
  bool Reach(int to_x, int to_y) {
    if (!Within(to_x, to_y)) return false;
    if (to_x != x || to_y != y) moved = true;
    x = to_x;
    y = to_y;
    return true;
  }
  // A click reported there: counted only where the pointer could be. The
  // release is never lost, so no button stays held.
  bool Click(int to_x, int to_y, int button) {
    const bool inside = Reach(to_x, to_y);
    if (inside) Press(button);
    Release(button);
    return inside;
  }
  // Function 4: the program places the pointer; that is no motion.
  void MoveTo(int to_x, int to_y) {
    x = std::clamp(to_x, min_x, max_x);
    y = std::clamp(to_y, min_y, max_y);
  }
  void Press(int button) {
    if (button < 0 || button > 2) return;
    ++presses[button];
    buttons |= 1 << button;
  }
  // A release; -1 lets every button go.
  void Release(int button) { buttons = button < 0 ? 0 : buttons & ~(1 << button); }
  int TakePressCount(int button) {
    if (button < 0 || button > 2) return 0;
    const int count = presses[button];
    presses[button] = 0;
    return count;
  }
  bool TakeMotion() {
    const bool was = moved;
    moved = false;
    return was;
  }
  void SetHorizontalLimits(int min, int max) {
    min_x = std::clamp(std::min(min, max), 0, 639);
    max_x = std::clamp(std::max(min, max), 0, 639);
    MoveTo(x, y);
  }
  void SetVerticalLimits(int min, int max) {
    min_y = std::clamp(std::min(min, max), 0, 199);
    max_y = std::clamp(std::max(min, max), 0, 199);
    MoveTo(x, y);
  }
  // Function 10: hardware = true points with the text cursor from scan
  // line a to b; false with a software pointer of screen mask a and
  // cursor mask b.
  void SetTextPointer(bool hardware, int a, int b) {
    hardware_pointer = hardware;
    if (hardware) {
      first_line = a;
      last_line = b;
    } else {
      screen_mask = a;
      cursor_mask = b;
    }
  }
};

}  // namespace tv
