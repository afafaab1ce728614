#pragma once
// The one-line editor for typed values.

#include <string>

#include "ui/toolkit.h"

namespace tv::ui {

// The characters that end a word.
inline constexpr const char* kWordBreaks = " (.{[:;,\\]}()*^`'";

// A starting cursor of EditLine: after the end of the text, where End puts
// it (the field shows the text's end).
inline constexpr int kCursorAfterEnd = -1;

// position > 0: the start of the next word; position < 0: the start of the
// current or previous word of -position; 0 stays 0. Positions count from 1.
int WordJump(int position, const std::string& text);

// Edits text in a field after the prompt (row or column 0: at the text
// cursor). cursor: the starting place, 1 to the length of text, or
// kCursorAfterEnd; any other value starts on the first character (an empty
// text always starts after its end). maximum caps the length and the field
// width. exit_keys end the edit with the text; return_keys end it with the
// key itself (KeyText). Both are strings of key characters, an extended key
// written as character 0 and its scan code. allowed: the characters accepted
// in upper case, "" for every printable one. masked shows stars and starts in
// insert mode. A left click (when the mouse is used) ends the edit as an exit
// key does.
std::string EditLine(Toolkit& tk, const std::string& text, int cursor, int row, int column,
                     const std::string& prompt, int prompt_colour, int maximum, int width,
                     int field_colour, int fill, const std::string& exit_keys,
                     const std::string& return_keys, const std::string& allowed, bool masked);

}  // namespace tv::ui
