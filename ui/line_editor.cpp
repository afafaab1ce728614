#include "ui/line_editor.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/input.h"

namespace tv::ui {
namespace {

bool IsBreak(const std::string& text, int position) {
  if (position < 1 || position > static_cast<int>(text.size())) return false;
  return std::string_view(kWordBreaks).find(text[position - 1]) != std::string_view::npos;
}

// The key codes of a key string: one character each, or character 0 and a
// scan code for an extended key.
std::vector<int> KeyCodes(const std::string& keys) {
  std::vector<int> codes;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(keys[i]);
    if (ch == 0 && i + 1 < keys.size()) {
      codes.push_back(256 + static_cast<unsigned char>(keys[++i]));
    } else {
      codes.push_back(ch);
    }
  }
  return codes;
}

bool Contains(const std::vector<int>& codes, int code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The screen place of cell `index` (from 0) of a field that starts at
// (row, column) and runs on into the next rows past column 80.
void FieldCell(int row, int column, int index, int& cell_row, int& cell_column) {
  const int linear = (row - 1) * Screen::kColumns + (column - 1) + index;
  cell_row = linear / Screen::kColumns + 1;
  cell_column = linear % Screen::kColumns + 1;
}

struct Editor {
  std::string text;
  int c = 0;  // cursor: 1..length (or one past it); 0 after the end
  int f = 1;  // first shown character
  bool insert = false;
};

void SetCursorShape(Screen& screen, bool insert) {
  screen.cursor_first_line = insert ? 1 : 5;
  screen.cursor_last_line = 7;
  screen.cursor_visible = true;
}

}  // namespace

int WordJump(int position, const std::string& text) {
  const int length = static_cast<int>(text.size());
  if (position > 0) {
    int q = position;
    while (q <= length && !IsBreak(text, q)) ++q;
    if (q > length) return length;
    ++q;
    bool break_follows = false;
    for (int k = q; k <= length; ++k) break_follows = break_follows || IsBreak(text, k);
    if (break_follows) {
      while (q <= length && IsBreak(text, q)) ++q;
    }
    return q;
  }
  if (position < 0) {
    int p = -position;
    if (p > 1 && IsBreak(text, p - 1)) {
      --p;
      while (p >= 1 && IsBreak(text, p)) --p;
      if (p < 1) return 1;
    }
    // Look left of p, not at p: a cursor on the blank after a word goes to
    // that word's start, never on to the next one.
    while (p > 1 && !IsBreak(text, p - 1)) --p;
    return std::max(p, 1);
  }
  return 0;
}

std::string EditLine(Toolkit& tk, const std::string& text, int cursor, int row, int column,
                     const std::string& prompt, int prompt_colour, int maximum, int width,
                     int field_colour, int fill, const std::string& exit_keys,
                     const std::string& return_keys, const std::string& allowed, bool masked) {
  Machine& m = tk.m;
  Screen& screen = m.screen;
  const int saved_row = screen.cursor_row;
  const int saved_column = screen.cursor_column;
  const int saved_first = screen.cursor_first_line;
  const int saved_last = screen.cursor_last_line;

  width = std::max(std::min(width, maximum), 1);
  Editor e;
  e.text = text;
  e.insert = masked;
  SetCursorShape(screen, e.insert);

  if (row == 0 || column == 0) {
    row = screen.cursor_row;
    column = screen.cursor_column;
  }
  // Like the field, a prompt that passes column 80 runs on into the next row.
  for (std::size_t i = 0; i < prompt.size(); ++i) {
    int r = 0, col = 0;
    FieldCell(row, column, static_cast<int>(i), r, col);
    screen.Put(r, col, Cell{static_cast<std::uint8_t>(prompt[i]), static_cast<std::uint8_t>(prompt_colour)});
  }
  int field_row = 0, field_column = 0;
  FieldCell(row, column, static_cast<int>(prompt.size()), field_row, field_column);

  const int start_length = static_cast<int>(e.text.size());
  if (start_length == 0 || cursor == kCursorAfterEnd) {
    e.c = 0;
  } else {
    e.c = (cursor >= 1 && cursor <= start_length) ? cursor : 1;
  }
  m.keyboard.DiscardTypeAhead();

  const std::vector<int> exits = KeyCodes(exit_keys);
  const std::vector<int> returns = KeyCodes(return_keys);
  const std::string allowed_upper = UpperCase(allowed);
  std::string result;

  for (;;) {
    int length = static_cast<int>(e.text.size());
    // Scrolling keeps the cursor in the field. After the end (c = 0) the
    // first shown character follows from the length alone; only Del moves
    // it on its own.
    if (e.c > 0 && e.c < e.f) e.f = e.c;
    if (e.c > 0 && e.c > e.f + width - 1) e.f = e.c - width + 1;
    if (e.c == 0 && length > width) e.f = length + 1 - width;
    // A text that fits is shown from its start when the cursor is after it.
    if (e.c == 0 && length <= width) e.f = 1;

    const std::string shown = masked ? std::string(static_cast<std::size_t>(length), '*') : e.text;
    for (int i = 0; i < width; ++i) {
      const int k = e.f - 1 + i;
      const std::uint8_t ch = k < length ? static_cast<std::uint8_t>(shown[k])
                                         : static_cast<std::uint8_t>(fill);
      int r = 0, col = 0;
      FieldCell(field_row, field_column, i, r, col);
      screen.Put(r, col, Cell{ch, static_cast<std::uint8_t>(field_colour)});
    }
    int cursor_index;
    if (e.c > 0) {
      cursor_index = e.c - e.f;
    } else if (length >= width) {
      cursor_index = width - 1;
    } else {
      cursor_index = length - e.f + 1;
    }
    FieldCell(field_row, field_column, cursor_index, screen.cursor_row, screen.cursor_column);
    screen.cursor_visible = true;

    bool clicked = false;
    while (!m.keyboard.KeyWaiting()) {
      if (tk.mouse_present && MousePressed(m, 0)) {
        clicked = true;
        break;
      }
      WaitForInput(m);
    }
    if (clicked) {
      result = e.text;
      break;
    }
    const int code = m.keyboard.ReadKey();
    if (Contains(returns, code)) {
      result = KeyText(code);
      break;
    }
    if (Contains(exits, code)) {
      result = e.text;
      break;
    }

    switch (code) {
      case kKeyEsc:
        e.text.clear();
        e.c = 0;
        break;
      case kKeyLeft:
        if (e.c > 1) {
          --e.c;
        } else if (e.c == 0) {
          e.c = length;
        } else {
          ErrorBeep(m);
        }
        break;
      case kKeyRight:
        if (e.c == 0) {
          ErrorBeep(m);
        } else if (++e.c > length) {
          e.c = 0;
        }
        break;
      case kKeyHome:
        e.c = length == 0 ? 0 : 1;
        break;
      case kKeyEnd:
        e.c = 0;
        break;
      case kKeyCtrlHome:
        if (e.c == 0) {
          e.text.clear();
        } else {
          e.text = e.c <= length ? e.text.substr(static_cast<std::size_t>(e.c - 1)) : "";
          e.c = 1;
        }
        break;
      case kKeyCtrlEnd:
        if (e.c == 1) {
          e.text.clear();
          e.c = 0;
        } else if (e.c > 1) {
          e.text = e.text.substr(0, static_cast<std::size_t>(std::min(e.c - 1, length)));
          e.c = 0;
        }
        break;
      case kKeyTab:
      case kKeyCtrlF:
      case kKeyCtrlRight:
        e.c = WordJump(e.c, e.text);
        break;
      case kKeyShiftTab:
      case kKeyCtrlA:
      case kKeyCtrlLeft:
        if (e.c == 0) e.c = length;
        e.c = WordJump(-e.c, e.text);
        break;
      case kKeyBackspace:
        if (e.c == 0) {
          if (length == 0) {
            ErrorBeep(m);
          } else {
            e.text.pop_back();
          }
        } else if (e.c > 1) {
          --e.c;
          if (e.c <= length) e.text.erase(static_cast<std::size_t>(e.c - 1), 1);
        }
        break;
      case kKeyCtrlG:
      case kKeyDel:
        if (e.c == 0) {
          ErrorBeep(m);
        } else if (e.c <= length) {
          const bool at_screen_start = screen.cursor_column == 1 && screen.cursor_row == field_row;
          e.text.erase(static_cast<std::size_t>(e.c - 1), 1);
          if (at_screen_start) e.f = std::max(WordJump(-e.f, e.text), 1);
        }
        break;
      case kKeyIns:
      case kKeyCtrlV:
        e.insert = !e.insert;
        SetCursorShape(screen, e.insert);
        break;
      default:
        if (code < 32 || code > 126) {
          ErrorBeep(m);
          break;
        }
        {
          const char k = static_cast<char>(code);
          const bool after_end = e.c == 0 || e.c > length;
          const bool full = length >= maximum;
          const bool refused =
              (e.insert && full) ||
              (!allowed_upper.empty() &&
               allowed_upper.find(static_cast<char>(UpperCase(code))) == std::string::npos) ||
              (after_end && full);
          if (refused) {
            ErrorBeep(m);
          } else if (after_end) {
            e.text += k;
            if (e.c != 0) ++e.c;
          } else if (!e.insert) {
            e.text[static_cast<std::size_t>(e.c - 1)] = k;
            if (e.c < maximum) ++e.c;
          } else {
            e.text.insert(static_cast<std::size_t>(e.c - 1), 1, k);
            ++e.c;
          }
        }
        break;
    }
  }

  screen.cursor_row = saved_row;
  screen.cursor_column = saved_column;
  screen.cursor_first_line = saved_first;
  screen.cursor_last_line = saved_last;
  screen.cursor_visible = true;
  return result;
}

}  // namespace tv::ui
