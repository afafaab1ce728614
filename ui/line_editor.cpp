/*
 * Edits one line of text in a field that may be narrower than the text. EditLine owns the screen
 * and the waiting: each round it draws what LineEditor shows, waits for a key or click, and passes
 * the key to Apply. Apply changes the text and cursor, then Scroll picks the first shown
 * character, so Shown and CursorCell agree at the next draw. Positions count from 1, with cursor 0
 * meaning after the end, while field cells count from 0.
 */
#include "ui/line_editor.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/input.h"

namespace tv::ui {
namespace {

// Positions outside the text count as no break, so callers may probe next to either end.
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
    // Character 0 takes the next one with it: characters 13, 0, 72 give the codes 13 and 328. A
    // character 0 at the very end stands alone as code 0.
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
  // Row 5, column 78, index 5 gives 320 + 77 + 5 = 402, which is row 6, column 3.
  const int linear = (row - 1) * Screen::kColumns + (column - 1) + index;
  cell_row = linear / Screen::kColumns + 1;
  cell_column = linear % Screen::kColumns + 1;
}

void SetCursorShape(Screen& screen, bool insert) {
  // The tall cursor marks insert mode, the low one overwriting.
  screen.cursor_first_line = insert ? 1 : 5;
  screen.cursor_last_line = 7;
  screen.cursor_visible = true;
}

}  // namespace

// In "ab cd ef", 1 gives 4 and -4 gives 1. Going right from the last word gives the last
// character, 8 here. When the text ends in a single break the result can be one past the end: "ab
// " from 1 gives 4.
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
    // With a break just before it, the position is already a word's start, so the whole run of
    // breaks is crossed to reach the word before. When only breaks lie there, the answer is 1.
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

// The width is held between 1 and the maximum, so the field has at least one cell. A starting text
// longer than the maximum is kept whole. The allowed characters are stored in upper case because
// Type raises the typed key before looking it up.
LineEditor::LineEditor(const std::string& text, int cursor, const LineField& field,
                       bool field_in_column_one)
    : text_(text),
      insert_(field.masked),
      width_(std::max(std::min(field.width, field.maximum), 1)),
      maximum_(field.maximum),
      fill_(field.fill),
      masked_(field.masked),
      field_in_column_one_(field_in_column_one),
      exits_(KeyCodes(field.exit_keys)),
      returns_(KeyCodes(field.return_keys)),
      allowed_upper_(UpperCase(field.allowed)) {
  const int length = static_cast<int>(text_.size());
  if (length == 0 || cursor == kCursorAfterEnd) {
    cursor_ = 0;
  } else {
    cursor_ = (cursor >= 1 && cursor <= length) ? cursor : 1;
  }
  Scroll();
}

// Scrolling keeps the cursor in the field. After the end (cursor 0) the
// first shown character follows from the length alone; only Del moves it on
// its own.
void LineEditor::Scroll() {
  const int length = static_cast<int>(text_.size());
  if (cursor_ > 0 && cursor_ < first_) first_ = cursor_;
  // With width 10, a cursor moving to 12 makes 3 the first shown character, so the cursor sits in
  // the last cell.
  if (cursor_ > 0 && cursor_ > first_ + width_ - 1) first_ = cursor_ - width_ + 1;
  // A text of 25 in a width of 10 starts at 16 and shows its last ten characters.
  if (cursor_ == 0 && length > width_) first_ = length + 1 - width_;
  // A text that fits is shown from its start when the cursor is after it.
  if (cursor_ == 0 && length <= width_) first_ = 1;
}

std::string LineEditor::Shown() const {
  const int length = static_cast<int>(text_.size());
  std::string cells;
  // The result has exactly width_ characters whatever the text's length; EditLine indexes it on
  // that promise.
  for (int i = 0; i < width_; ++i) {
    const int k = first_ - 1 + i;
    if (k >= length) {
      cells += static_cast<char>(fill_);
    } else {
      cells += masked_ ? '*' : text_[static_cast<std::size_t>(k)];
    }
  }
  return cells;
}

int LineEditor::CursorCell() const {
  const int length = static_cast<int>(text_.size());
  if (cursor_ > 0) return cursor_ - first_;
  // A text that fills the field leaves no free cell after it, so the cursor stands on the last
  // one. A shorter text puts it on the first fill cell: length 3 gives cell 3.
  if (length >= width_) return width_ - 1;
  return length - first_ + 1;
}

// Return keys are tested before exit keys, so a key in both lists gives its own text. Both come
// before the switch, so a listed key loses its editing meaning. These two results leave the text
// and cursor untouched and need no scrolling.
EditStep LineEditor::Apply(int code) {
  if (Contains(returns_, code)) return EditStep::kKeyReturned;
  if (Contains(exits_, code)) return EditStep::kDone;
  const int length = static_cast<int>(text_.size());
  EditStep step = EditStep::kEdited;
  switch (code) {
    case kKeyEsc:
      text_.clear();
      cursor_ = 0;
      break;
    case kKeyLeft:
      if (cursor_ > 1) {
        --cursor_;
      } else if (cursor_ == 0) {
        // From after the end, Left steps onto the last character; in an empty text that is 0
        // again, and nothing moves.
        cursor_ = length;
      } else {
        step = EditStep::kRefused;
      }
      break;
    case kKeyRight:
      if (cursor_ == 0) {
        step = EditStep::kRefused;
      } else if (++cursor_ > length) {
        // Stepping off the last character becomes 0, the one form of "after the end" that Right
        // refuses.
        cursor_ = 0;
      }
      break;
    case kKeyHome:
      cursor_ = length == 0 ? 0 : 1;
      break;
    case kKeyEnd:
      cursor_ = 0;
      break;
    case kKeyCtrlHome:
      if (cursor_ == 0) {
        text_.clear();
      } else {
        // Drops what lies before the cursor: "abcdef" with the cursor on 4 becomes "def", with the
        // cursor on its first character.
        text_ = cursor_ <= length ? text_.substr(static_cast<std::size_t>(cursor_ - 1)) : "";
        cursor_ = 1;
      }
      break;
    case kKeyCtrlEnd:
      if (cursor_ == 1) {
        text_.clear();
        cursor_ = 0;
      } else if (cursor_ > 1) {
        // Drops the cursor's character and all after it: "abcdef" at 4 becomes "abc". After the
        // end there is nothing to drop, and the key passes without a beep.
        text_ = text_.substr(0, static_cast<std::size_t>(std::min(cursor_ - 1, length)));
        cursor_ = 0;
      }
      break;
    case kKeyTab:
    case kKeyCtrlF:
    case kKeyCtrlRight:
      cursor_ = WordJump(cursor_, text_);
      break;
    case kKeyShiftTab:
    case kKeyCtrlA:
    case kKeyCtrlLeft:
      // WordJump leaves 0 alone, so the search has to start from the last character. An empty text
      // keeps 0.
      if (cursor_ == 0) cursor_ = length;
      cursor_ = WordJump(-cursor_, text_);
      break;
    case kKeyBackspace:
      if (cursor_ == 0) {
        if (length == 0) {
          step = EditStep::kRefused;
        } else {
          text_.pop_back();
        }
      } else if (cursor_ > 1) {
        // The cursor moves first and then marks the character to erase: "abcd" at 3 becomes "acd"
        // at 2. On the first character the key does nothing and does not beep.
        --cursor_;
        if (cursor_ <= length) text_.erase(static_cast<std::size_t>(cursor_ - 1), 1);
      }
      break;
    case kKeyCtrlG:
    case kKeyDel:
      if (cursor_ == 0) {
        step = EditStep::kRefused;
      } else if (cursor_ <= length) {
        // The cursor in screen column 1: the field shows the word before
        // the cursor, so that the text the Del pulls in is seen in context.
        const bool at_screen_start = field_in_column_one_ && CursorCell() == 0;
        text_.erase(static_cast<std::size_t>(cursor_ - 1), 1);
        // With "alpha beta" shown from 7 and the cursor there, Del leaves "alpha eta" and the view
        // moves back to 1. If the cursor then falls outside the field, the Scroll below brings the
        // view forward again.
        if (at_screen_start) first_ = std::max(WordJump(-first_, text_), 1);
      }
      break;
    case kKeyIns:
    case kKeyCtrlV:
      insert_ = !insert_;
      break;
    default:
      step = Type(code);
      break;
  }
  // Needed after every edit, since Shown and CursorCell trust first_ to fit the new text and
  // cursor.
  Scroll();
  return step;
}

EditStep LineEditor::Type(int code) {
  if (code < 32 || code > 126) return EditStep::kRefused;
  const int length = static_cast<int>(text_.size());
  const char k = static_cast<char>(code);
  // The cursor may be 0 or one past the last character, for instance after Del removed the last
  // one; both append.
  const bool after_end = cursor_ == 0 || cursor_ > length;
  const bool full = length >= maximum_;
  // A full text refuses whatever would lengthen it, but typing over a character inside it still
  // works.
  const bool refused =
      (insert_ && full) ||
      (!allowed_upper_.empty() &&
       allowed_upper_.find(static_cast<char>(UpperCase(code))) == std::string::npos) ||
      (after_end && full);
  if (refused) return EditStep::kRefused;
  if (after_end) {
    text_ += k;
    // A cursor one past the end moves along with the text; 0 already means after the end and
    // stays.
    if (cursor_ != 0) ++cursor_;
  } else if (!insert_) {
    text_[static_cast<std::size_t>(cursor_ - 1)] = k;
    // At the maximum the cursor stays put: with maximum 3 and "abc" at 3, x gives "abx", and the
    // next key replaces the x.
    if (cursor_ < maximum_) ++cursor_;
  } else {
    text_.insert(static_cast<std::size_t>(cursor_ - 1), 1, k);
    ++cursor_;
  }
  return EditStep::kEdited;
}

std::string EditLine(Toolkit& tk, const std::string& text, int cursor, const LineField& field) {
  Machine& m = tk.m;
  Screen& screen = m.screen;
  const int saved_row = screen.cursor_row;
  const int saved_column = screen.cursor_column;
  const int saved_first = screen.cursor_first_line;
  const int saved_last = screen.cursor_last_line;

  int row = field.row;
  int column = field.column;
  // One zero is enough to take both row and column from the text cursor.
  if (row == 0 || column == 0) {
    row = screen.cursor_row;
    column = screen.cursor_column;
  }
  const std::string& prompt = field.prompt;
  for (std::size_t i = 0; i < prompt.size(); ++i) {
    int r = 0, col = 0;
    FieldCell(row, column, static_cast<int>(i), r, col);
    screen.Put(r, col, Cell{static_cast<std::uint8_t>(prompt[i]),
                            static_cast<std::uint8_t>(field.prompt_colour)});
  }
  int field_row = 0, field_column = 0;
  // The field starts right after the prompt, perhaps on a later row, so its column must be worked
  // out before the editor is told whether it is column 1.
  FieldCell(row, column, static_cast<int>(prompt.size()), field_row, field_column);

  LineEditor editor(text, cursor, field, field_column == 1);
  m.keyboard.DiscardTypeAhead();

  std::string result;
  for (;;) {
    // Shape, cells and cursor are set afresh each round, as any key may have changed the mode,
    // text or view.
    SetCursorShape(screen, editor.insert());
    const std::string shown = editor.Shown();
    for (int i = 0; i < editor.width(); ++i) {
      int r = 0, col = 0;
      FieldCell(field_row, field_column, i, r, col);
      screen.Put(r, col, Cell{static_cast<std::uint8_t>(shown[static_cast<std::size_t>(i)]),
                              static_cast<std::uint8_t>(field.field_colour)});
    }
    FieldCell(field_row, field_column, editor.CursorCell(), screen.cursor_row,
              screen.cursor_column);

    bool clicked = false;
    // A waiting key goes first: the button is looked at only while no key waits.
    while (!m.keyboard.KeyWaiting()) {
      if (tk.mouse_present && MousePressed(m, 0)) {
        clicked = true;
        break;
      }
      WaitForInput(m);
    }
    if (clicked) {
      result = editor.text();
      break;
    }
    const int code = m.keyboard.ReadKey();
    const EditStep step = editor.Apply(code);
    if (step == EditStep::kRefused) ErrorBeep(m);
    if (step == EditStep::kKeyReturned) {
      result = KeyText(code);
      break;
    }
    if (step == EditStep::kDone) {
      result = editor.text();
      break;
    }
  }

  screen.cursor_row = saved_row;
  screen.cursor_column = saved_column;
  screen.cursor_first_line = saved_first;
  screen.cursor_last_line = saved_last;
  // Visibility is not saved: the cursor is left visible even if it was hidden before.
  screen.cursor_visible = true;
  return result;
}

}  // namespace tv::ui
