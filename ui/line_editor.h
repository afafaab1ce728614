#pragma once
// The one-line editor for typed values.

#include <string>
#include <vector>

#include "ui/toolkit.h"

namespace tv::ui {

// The characters that end a word.
inline constexpr const char* kWordBreaks = " (.{[:;,\\]}()*^`'";

// A starting cursor of the editor: after the end of the text, where End puts
// it (the field shows the text's end).
inline constexpr int kCursorAfterEnd = -1;

// position > 0: the start of the next word; position < 0: the start of the
// current or previous word of -position; 0 stays 0. Positions count from 1.
int WordJump(int position, const std::string& text);

// Where and how a line is edited.
struct LineField {
  // Where the prompt starts; row or column 0: at the text cursor. Like the
  // field after it, a prompt that passes column 80 runs on into the next row.
  int row = 0;
  int column = 0;
  std::string prompt;
  int prompt_colour = 7;
  int maximum = 1;  // caps the length and the field width
  int width = 1;
  int field_colour = 7;
  int fill = ' ';  // the character of the field's empty cells
  // exit_keys end the edit with the text; return_keys end it with the key
  // itself (KeyText). Both are strings of key characters, an extended key
  // written as character 0 and its scan code.
  std::string exit_keys = "\r";
  std::string return_keys;
  std::string allowed;  // the characters accepted in upper case, "" for every printable one
  bool masked = false;  // stars shown; starts in insert mode
};

// What a key did to the editor.
enum class EditStep {
  kEdited,       // the text, the cursor or the mode may have changed
  kRefused,      // nothing changed; the caller beeps
  kDone,         // an exit key: the edit ends with text()
  kKeyReturned,  // a return key: the edit ends with the key's KeyText
};

// The editor without the screen: the text, the cursor and the part of the
// text the field shows, changed one key at a time.
class LineEditor {
 public:
  // cursor: the starting place, 1 to the length of text, or kCursorAfterEnd;
  // any other value starts on the first character (an empty text always
  // starts after its end). field_in_column_one: the field's first cell is
  // screen column 1 (Del there shows the word before, see Apply).
  LineEditor(const std::string& text, int cursor, const LineField& field,
             bool field_in_column_one = false);

  EditStep Apply(int code);

  const std::string& text() const { return text_; }
  bool insert() const { return insert_; }
  int width() const { return width_; }
  // The field's cells as shown: the text (or stars) from the first shown
  // character, then the fill.
  std::string Shown() const;
  // The field cell of the text cursor, from 0.
  int CursorCell() const;

 private:
  void Scroll();
  EditStep Type(int code);

  std::string text_;
  int cursor_ = 0;  // 1..length (or one past it); 0 after the end
  int first_ = 1;   // first shown character
  bool insert_ = false;
  int width_;
  int maximum_;
  int fill_;
  bool masked_;
  bool field_in_column_one_;
  std::vector<int> exits_;
  std::vector<int> returns_;
  std::string allowed_upper_;
};

// Edits text in the field: draws the prompt, then shows the editor after
// each key. A left click (when the mouse is used) ends the edit as an exit
// key does. The text cursor and its shape are put back afterwards.
std::string EditLine(Toolkit& tk, const std::string& text, int cursor, const LineField& field);

}  // namespace tv::ui
