#pragma once
// What the shell's screens share: the configured colours, a pause on the
// screen as drawn, and the wait for a key or a left click.

#include "platform/machine.h"
#include "telvig/telvig_state.h"
#include "ui/input.h"
#include "ui/line_editor.h"
#include "ui/video.h"

namespace tv::shell {

// FOREGROUND COLOR on BACKGROUND COLOR, and the two swapped.
inline int NormalAttribute(const TelvigState& state) {
  return ui::ColorAttr(state.config.foreground_color, state.config.background_color);
}
inline int InvertedAttribute(const TelvigState& state) {
  return ui::ColorAttr(state.config.background_color, state.config.foreground_color);
}

// An edit field of the configuration screens: no prompt, in the normal
// colours, blank fill, Enter ends it.
inline ui::LineField PlainField(const TelvigState& state, int row, int column, int maximum,
                                int width) {
  ui::LineField field;
  field.row = row;
  field.column = column;
  field.prompt_colour = field.field_colour = NormalAttribute(state);
  field.maximum = maximum;
  field.width = width;
  return field;
}

// Shows what is drawn so far and lets it stand for a while.
inline void HoldScreen(Machine& m, double seconds) {
  m.screen.Present();
  m.clock.Sleep(seconds);
}

// Blocks until a key (returned upper-cased when it is a character) or, with
// a mouse, a left press (returned as key_of_click() makes of it).
template <typename KeyOfClick>
int NextKeyOrClick(Machine& m, bool mouse_present, KeyOfClick&& key_of_click) {
  for (;;) {
    if (m.keyboard.KeyWaiting()) {
      const int code = m.keyboard.ReadKey();
      return code < 256 ? UpperCase(code) : code;
    }
    if (mouse_present && ui::MousePressed(m, 0)) return key_of_click();
    ui::WaitForInput(m);
  }
}

}  // namespace tv::shell
