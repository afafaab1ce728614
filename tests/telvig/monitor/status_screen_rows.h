#pragma once
// Screen readers for the golden screens of the status screen and the shell:
// rows as UTF-8, attributes as hex, and the screens a transcript recorded.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "tests/ui/ui_test_util.h"

namespace tv::screens_testing {

// Columns first..last of a row, each glyph in UTF-8.
inline std::string RowText(const Screen& screen, int row, int first = 1, int last = 80) {
  return ui::testing::TextOf(screen, row, first, last);
}

// A glyph (or any text) n times.
inline std::string Rep(const std::string& glyph, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += glyph;
  return out;
}
inline std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Attributes of columns first..last as two hex digits each, blank-separated.
inline std::string RowAttrs(const Screen& screen, int row, int first, int last) {
  return ui::testing::Attrs(screen, row, first, last);
}

// The attribute n times in the form of RowAttrs.
inline std::string SameAttrs(int attr, int n) { return ui::testing::Same(attr, n); }

// Every SCREEN of a transcript: 25 rows of 80 UTF-8 glyphs each (the "|"
// in front of each row dropped).
inline std::vector<std::vector<std::string>> TranscriptScreens(const std::string& transcript) {
  std::vector<std::vector<std::string>> screens;
  std::size_t at = 0;
  std::vector<std::string> lines;
  while (at < transcript.size()) {
    std::size_t end = transcript.find('\n', at);
    if (end == std::string::npos) end = transcript.size();
    std::string line = transcript.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() < 6 || lines[i].compare(lines[i].size() - 6, 6, "SCREEN") != 0) continue;
    std::vector<std::string> rows;
    for (std::size_t k = i + 1; k < lines.size() && rows.size() < 25; ++k) {
      if (lines[k].empty() || lines[k][0] != '|') break;
      rows.push_back(lines[k].substr(1));
    }
    if (rows.size() == 25) screens.push_back(rows);
  }
  return screens;
}

// Glyphs first..last (columns from 1) of a UTF-8 row of 80 glyphs.
inline std::string Columns(const std::string& utf8_row, int first, int last) {
  std::string out;
  int column = 1;
  for (std::size_t i = 0; i < utf8_row.size();) {
    std::size_t length = 1;
    const unsigned char lead = static_cast<unsigned char>(utf8_row[i]);
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    if (column >= first && column <= last) out += utf8_row.substr(i, length);
    i += length;
    ++column;
  }
  return out;
}

}  // namespace tv::screens_testing
