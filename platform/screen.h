#pragma once
// The 80 x 25 text screen: a cell buffer the programs write, presented by the
// machine whenever it waits, plus the DOS console that lies under it.

#include <array>
#include <cstdint>
#include <string>

namespace tv {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  virtual ~Screen() = default;

  // Rows and columns count from 1; cells outside the screen read as a blank
  // in attribute 7 and writes to them are dropped.
  Cell Get(int row, int column) const;
  void Put(int row, int column, Cell cell);
  void PutChar(int row, int column, std::uint8_t ch);
  void PutAttr(int row, int column, std::uint8_t attr);

  // Text cursor (BIOS): position, visibility and shape in scan lines 0-7.
  int cursor_row = 1;
  int cursor_column = 1;
  bool cursor_visible = true;
  int cursor_first_line = 6;
  int cursor_last_line = 7;
  // Overscan colour 0-15.
  int border = 0;

  // Shows the buffer now (the machine also does it before every wait).
  virtual void Present() = 0;

  // Puts the DOS screen back as the program found it: on a terminal the
  // shell's own screen and cursor return.
  virtual void RestoreDosScreen() = 0;
  // Console output on the DOS screen (teletype, CR LF, in the attribute),
  // after RestoreDosScreen or before the program screen was ever shown. It
  // stays visible after the program ends.
  virtual void DosPrint(const std::string& cp437_text, int attr) = 0;
  // CLS on the DOS screen in the attribute.
  virtual void DosClear(int attr) = 0;

 protected:
  std::array<Cell, kRows * kColumns> cells_{};
};

// The upper-case rule of the toolkit: a-z and seven code page 437 letters.
int UpperCase(int ch);
std::string UpperCase(const std::string& text);

// Code page 437 to UTF-8: one glyph per code, codes 1-31 and 127 as the PC
// showed them (16 -> U+25BA, 254 -> U+25A0, ...); code 0 is a blank.
const char* Cp437Glyph(std::uint8_t code);
// The Unicode code point of that glyph.
char32_t Cp437CodePoint(std::uint8_t code);
std::string Cp437ToUtf8(const std::string& cp437);
// The same for running text (printer, console): bell, backspace, tab, line
// feed, form feed and carriage return stay control characters.
std::string Cp437TextToUtf8(const std::string& cp437);
// The reverse, for text typed on a UTF-8 terminal; unknown characters give '?'.
std::string Utf8ToCp437(const std::string& utf8);

}  // namespace tv
