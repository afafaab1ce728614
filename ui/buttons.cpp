/*
 * Draws push buttons as framed boxes on the text screen and finds out which one the user chose.
 * AddButton parses the label, takes the next entry in tk.buttons, then draws the frame, the lines
 * and the highlighted hotkey; WaitButton loops until a typed hotkey or ButtonAtMouse yields a
 * number. The mouse test reads the border characters back from the screen, so drawing over a
 * border breaks clicking. Numbers start at 1, and lowering the count leaves the entries filled:
 * the drawing functions still accept such a number, while the key and mouse searches stop at the
 * count.
 */
#include "ui/buttons.h"

#include <algorithm>
#include <cstdint>

#include "platform/speaker.h"
#include "ui/frames.h"
#include "ui/input.h"
#include "ui/video.h"

namespace tv::ui {
namespace {

constexpr const char* kPressNote = "T150L64MSO3A";
constexpr const char* kReleaseNote = "T150L64MSO4C";
constexpr double kPressPause = 0.05;

// The 0 also means "not a mark", which is how ParseLabel tells text from the start of a new line;
// a mark can therefore never be part of a line's text.
int MarkAlignment(char mark) {
  switch (mark) {
    case '\\': return 1;
    case '|': return 2;
    case '/': return 3;
    default: return 0;
  }
}

// The button by number, or null when the entry was never used. A removed
// button keeps its entry: a page may still play its press after removing it.
Button* Find(Toolkit& tk, int button) {
  // Entry 0 is not used. A height of 0 marks an entry that was never filled, since a parsed label
  // is at least 2 high.
  if (button < 1 || button > kMaxButtons) return nullptr;
  Button& b = tk.buttons.entries[button];
  return b.height > 0 ? &b : nullptr;
}

// Style 3 swaps the light and dark edges, which makes the box look sunken; the minus sign keeps
// the inside, so the label stays.
void DrawPressed(Toolkit& tk, const Button& b) {
  Frame3D(tk.m.screen, b.top, b.left, b.height, b.width, b.colour, -3);
}

void DrawRaised(Toolkit& tk, const Button& b) {
  Frame3D(tk.m.screen, b.top, b.left, b.height, b.width, b.colour, -2);
}

// The number sits on the top border, from the button's third column, so each redraw of the frame
// wipes it and it has to be printed again afterwards.
void PrintNumber(Toolkit& tk, const Button& b, int button) {
  PrintAt(tk.m.screen, b.top, b.left + 2, std::to_string(button), b.colour);
}

// 186 and 179 also serve as right sides, so a scan that starts on or beyond a button's right edge
// stops there and not at its left border.
bool IsLeftBorder(std::uint8_t ch) {
  return ch == 201 || ch == 186 || ch == 214 || ch == 213 || ch == 179 || ch == 218;
}

bool IsTopLeft(std::uint8_t ch) { return ch == 201 || ch == 218; }

}  // namespace

// For example, "Y|Yes" gives hotkey 'Y' and one centred line "Yes", with hotkey_line 1, width 3 +
// 4 = 7 and height 1 + 2 = 3.
ButtonLabel ParseLabel(const std::string& label) {
  ButtonLabel parsed;
  if (!label.empty() && label[0] != ' ') {
    parsed.hotkey = UpperCase(static_cast<unsigned char>(label[0]));
  }
  // Text before the first mark belongs to no line.
  std::vector<std::string> marked;  // each line with its mark
  // The scan starts at 1 because the first character is the hotkey, even when it is one of the
  // marks.
  for (std::size_t i = 1; i < label.size(); ++i) {
    const int alignment = MarkAlignment(label[i]);
    if (alignment != 0) {
      parsed.lines.push_back({alignment, ""});
      marked.emplace_back(1, label[i]);
    } else if (!parsed.lines.empty()) {
      parsed.lines.back().text += label[i];
      marked.back() += label[i];
    }
  }
  for (std::size_t k = 0; k < marked.size(); ++k) {
    if (UpperCase(marked[k]).find(static_cast<char>(parsed.hotkey)) != std::string::npos) {
      parsed.hotkey_line = static_cast<int>(k) + 1;
      break;
    }
  }
  std::size_t longest = 0;
  for (const LabelLine& line : parsed.lines) longest = std::max(longest, line.text.size());
  // The 4 is two borders and a blank on either side of the longest line.
  parsed.width = static_cast<int>(longest) + 4;
  parsed.height = static_cast<int>(parsed.lines.size()) + 2;
  return parsed;
}

int AddButton(Toolkit& tk, int row, int column, const std::string& label, int alignment,
              bool show_number) {
  // A program never needs more; a 21st button is refused rather than
  // overwriting one the user may still choose.
  if (tk.buttons.count >= kMaxButtons) return 0;
  const ButtonLabel parsed = ParseLabel(label);
  const int width = parsed.width;
  const int height = parsed.height;

  int left = column;
  if (alignment == 2) {
    // A width of 7 gives 40 - 3 = 37, so the button covers columns 37 to 43.
    left = 40 - width / 2;
  } else if (alignment == 3) {
    // With column 30 and width 7 the button starts at 23 and ends at 29, just before the column;
    // it never starts left of column 1.
    left = std::max(column - width, 1);
  } else if (left + width - 1 > Screen::kColumns) {
    // The button is moved left until its right border falls on the last column; the row below is
    // treated the same way.
    left = Screen::kColumns + 1 - width;
  }
  int top = row;
  if (top + height - 1 > Screen::kRows) top = Screen::kRows + 1 - height;

  const int number = ++tk.buttons.count;
  Button& b = tk.buttons.entries[number];
  // The button takes its colour from the screen cell under its top-left corner, so this has to run
  // before the frame is drawn over it.
  b = Button{top, left, height, width, tk.m.screen.Get(top, left).attr, parsed.hotkey};

  Frame3D(tk.m.screen, top, left, height, width, b.colour, 2);
  if (show_number) PrintNumber(tk, b, number);
  // The lines come after the frame because style 2 clears the inside.
  for (std::size_t k = 0; k < parsed.lines.size(); ++k) {
    SetButtonLine(tk, number, static_cast<int>(k) + 1, parsed.lines[k].alignment,
                  parsed.lines[k].text);
  }

  if (parsed.hotkey_line > 0) {
    const int hot_row = top + parsed.hotkey_line;
    for (int c = left + 1; c <= left + width - 2; ++c) {
      const Cell cell = tk.m.screen.Get(hot_row, c);
      if (UpperCase(cell.ch) != parsed.hotkey) continue;
      // The hotkey becomes bright white, or dark grey where the text is bright white already, and
      // the background is kept: 0x17 turns into 0x1F, and 0x1F into 0x18.
      const int foreground = (cell.attr & 0x0F) == 15 ? 8 : 15;
      tk.m.screen.PutAttr(hot_row, c, static_cast<std::uint8_t>((cell.attr & 0xF0) | foreground));
      break;
    }
  }
  return number;
}

// With left 20, width 10 and the text "Yes", the text starts at column 22 when left aligned, at 50
// / 2 - 1 = 24 when centred and at 20 + 10 - 2 - 3 = 25 when right aligned. Cells beside the text
// keep what they held.
void SetButtonLine(Toolkit& tk, int button, int line, int alignment, const std::string& text) {
  const Button* b = Find(tk, button);
  if (b == nullptr) return;
  const std::string t = text.substr(0, static_cast<std::size_t>(std::max(b->width - 2, 0)));
  const int length = static_cast<int>(t.size());
  int first;
  if (alignment == 3) {
    first = b->left + b->width - 2 - length;
  } else if (alignment == 2) {
    first = (2 * b->left + b->width) / 2 - length / 2;
  } else {
    first = b->left + 2;
  }
  // Only the inside: a long text never overwrites the borders the hit test reads.
  const int inside_left = b->left + 1;
  const int inside_right = b->left + b->width - 2;
  for (int i = 0; i < length; ++i) {
    const int c = first + i;
    if (c < inside_left || c > inside_right) continue;
    tk.m.screen.Put(b->top + line,
                    c, Cell{static_cast<std::uint8_t>(t[i]), static_cast<std::uint8_t>(b->colour)});
  }
}

int WaitButton(Toolkit& tk) {
  Machine& m = tk.m;
  if (tk.mouse_present) MouseShow(m);
  int result = 0;
  while (result == 0) {
    const int pending = tk.mouse_present ? TakeAllPresses(m) : 0;
    const bool key = m.keyboard.KeyWaiting();
    if (!key && pending == 0) {
      WaitForInput(m);
      continue;
    }
    // When a key and a click are both pending, the key is handled and the click is not looked up
    // in this pass.
    if (key) {
      const int code = m.keyboard.ReadKey();
      if (code >= 256) continue;  // extended keys never match
      const int upper = UpperCase(code);
      if (upper == kNoHotkey) continue;  // a button without hotkey is only clicked
      // Hotkeys are stored in upper case, hence the converted code. If two buttons share a hotkey,
      // the lower number wins.
      for (int n = 1; n <= tk.buttons.count; ++n) {
        const Button* b = Find(tk, n);
        if (b != nullptr && b->hotkey == upper) {
          result = n;
          break;
        }
      }
    } else {
      // A click outside the buttons gives 0, and the loop goes on waiting.
      result = ButtonAtMouse(tk);
    }
  }
  if (tk.mouse_present) MouseHide(m);
  return result;
}

// Walks left from the pointer to a border character, then up to a corner, and looks for a button
// with exactly that corner. For a button at row 5, column 20, a click at row 7, column 25 leads to
// column 20 and then to row 5.
int ButtonAtMouse(Toolkit& tk) {
  int row = 0, column = 0, buttons = 0;
  MouseState(tk.m, row, column, buttons);
  const Screen& screen = tk.m.screen;
  int left = column;
  while (left >= 1 && !IsLeftBorder(screen.Get(row, left).ch)) --left;
  if (left < 1) return 0;
  int top = row;
  while (top >= 1 && !IsTopLeft(screen.Get(top, left).ch)) --top;
  if (top < 1) return 0;
  for (int n = 1; n <= tk.buttons.count; ++n) {
    const Button* b = Find(tk, n);
    if (b == nullptr || b->top != top || b->left != left) continue;
    // The top and bottom border rows do not count as the button.
    if (row == b->top || row == b->top + b->height - 1) return 0;
    return n;
  }
  return 0;
}

void PressAndRelease(Toolkit& tk, int button, bool show_number) {
  const Button* b = Find(tk, button);
  if (b == nullptr) return;
  // Each click is a wait, and the machine shows the screen before it waits.
  DrawPressed(tk, *b);
  PlayMacro(tk.m.speaker, kPressNote);
  tk.m.clock.Sleep(kPressPause);
  DrawRaised(tk, *b);
  PlayMacro(tk.m.speaker, kReleaseNote);
  if (show_number) PrintNumber(tk, *b, button);
}

void PressDown(Toolkit& tk, int button, bool show_number) {
  const Button* b = Find(tk, button);
  if (b == nullptr) return;
  DrawPressed(tk, *b);
  PlayMacro(tk.m.speaker, kPressNote);
  if (show_number) PrintNumber(tk, *b, button);
}

void ReleaseButton(Toolkit& tk, int button, bool show_number) {
  const Button* b = Find(tk, button);
  if (b == nullptr) return;
  DrawRaised(tk, *b);
  if (show_number) PrintNumber(tk, *b, button);
  PlayMacro(tk.m.speaker, kReleaseNote);
}

// The positive style clears the inside, so the label goes, but the entry and its hotkey stay and
// the button can still be chosen.
void BlankButton(Toolkit& tk, int button) {
  const Button* b = Find(tk, button);
  if (b == nullptr) return;
  Frame3D(tk.m.screen, b->top, b->left, b->height, b->width, b->colour, 2);
}

void RemoveButton(Toolkit& tk, int button) {
  Button* b = Find(tk, button);
  if (b == nullptr) return;
  FillBox(tk.m.screen, b->top, b->left, b->height, b->width, ' ', b->colour);
  // Only the count goes down; no entry is wiped or moved.
  if (tk.buttons.count > 0) --tk.buttons.count;
}

void ClearButtons(Toolkit& tk) { tk.buttons.count = 0; }

}  // namespace tv::ui
