/*
 * Turns screen cells and UTF-8 text into strings that tests compare directly. RowText and RowAttrs
 * read the screen, while SameAttrs, Repeat and Columns build the expected side in the same form.
 */
#include "tests/support/screen_rows.h"

#include <cstdio>

namespace tv::test {
namespace {

std::string Hex(int attr) {
  // Two digits and the terminating zero fit because the mask keeps the value within 00 to FF.
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", attr & 0xFF);
  return hex;
}

}  // namespace

std::string RowText(const Screen& screen, int row, int first, int last) {
  std::string text;
  for (int c = first; c <= last; ++c) text += Cp437Glyph(screen.Get(row, c).ch);
  return text;
}

std::string RowAttrs(const Screen& screen, int row, int first, int last) {
  std::string out;
  for (int c = first; c <= last; ++c) {
    if (!out.empty()) out += ' ';
    out += Hex(screen.Get(row, c).attr);
  }
  return out;
}

std::string SameAttrs(int attr, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += ' ';
    out += Hex(attr);
  }
  return out;
}

std::string Repeat(const std::string& glyph, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += glyph;
  return out;
}

std::vector<std::string> Glyphs(const std::string& utf8) {
  std::vector<std::string> glyphs;
  for (std::size_t i = 0; i < utf8.size();) {
    // The lead byte alone gives the length: 0xC3 means two bytes, 0xE2 three. A sequence cut off
    // at the end yields the bytes that remain, since substr stops there.
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = 1;
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    glyphs.push_back(utf8.substr(i, length));
    i += length;
  }
  return glyphs;
}

std::string Columns(const std::string& utf8_row, int first, int last) {
  std::string out;
  // Counts glyphs, not bytes, so a three-byte box character takes one column.
  int column = 1;
  for (const std::string& glyph : Glyphs(utf8_row)) {
    if (column >= first && column <= last) out += glyph;
    ++column;
  }
  return out;
}

}  // namespace tv::test
