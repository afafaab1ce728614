#pragma once
// Readers of screen rows for expected screens written out cell by cell:
// a row's glyphs as UTF-8, its attributes as hex, and the pieces expected
// rows are built from.

#include <string>
#include <vector>

#include "platform/screen.h"

namespace tv::test {

// Columns first..last of a row, each glyph in UTF-8.
std::string RowText(const Screen& screen, int row, int first = 1, int last = 80);

// Attributes of columns first..last as two hex digits each, blank-separated:
// "1F 1F 18".
std::string RowAttrs(const Screen& screen, int row, int first, int last);

// The attribute n times in the form of RowAttrs.
std::string SameAttrs(int attr, int n);

// A glyph (or any text) n times.
std::string Repeat(const std::string& glyph, int n);
inline std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The glyphs of a UTF-8 text, one code point each.
std::vector<std::string> Glyphs(const std::string& utf8);

// Glyphs first..last (columns from 1) of a UTF-8 row.
std::string Columns(const std::string& utf8_row, int first, int last);

}  // namespace tv::test
