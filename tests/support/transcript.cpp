/*
 * Splits recorded text into lines and picks out what a test asks about. TextLines is the base for
 * the searches by part or word, the screen reader and, through LinesContaining, the journal
 * reader. The stamp functions work on lines already split, and rely on the fixed stamp width.
 */
#include "tests/support/transcript.h"

#include <sstream>

namespace tv::test {

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> LinesContaining(const std::string& text, const std::string& part) {
  std::vector<std::string> out;
  for (const std::string& line : TextLines(text)) {
    if (line.find(part) != std::string::npos) out.push_back(line);
  }
  return out;
}

bool HasWord(const std::string& text, const std::string& word) {
  for (const std::string& line : TextLines(text)) {
    std::istringstream words(line);
    for (std::string w; words >> w;) {
      if (w == word) return true;
    }
  }
  return false;
}

std::vector<std::vector<std::string>> TranscriptScreens(const std::string& transcript) {
  std::vector<std::vector<std::string>> screens;
  const std::vector<std::string> lines = TextLines(transcript);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A screen's heading is a line that ends in SCREEN, whatever stands before it.
    if (lines[i].size() < 6 || lines[i].compare(lines[i].size() - 6, 6, "SCREEN") != 0) continue;
    std::vector<std::string> rows;
    for (std::size_t k = i + 1; k < lines.size() && rows.size() < 25; ++k) {
      if (lines[k].empty() || lines[k][0] != '|') break;
      rows.push_back(lines[k].substr(1));
    }
    // A screen cut short by the transcript's end or by a line without "|" is left out.
    if (rows.size() == 25) screens.push_back(rows);
  }
  return screens;
}

double StampSeconds(const std::string& stamped) {
  // "01:02:03.500" gives 3600 + 120 + 3.5 = 3723.5.
  return std::stoi(stamped.substr(0, 2)) * 3600.0 + std::stoi(stamped.substr(3, 2)) * 60.0 +
         std::stod(stamped.substr(6, 6));
}

std::vector<std::string> StampedStartingWith(const std::vector<std::string>& stamped,
                                             const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : stamped) {
    // The size check comes first because compare throws when its start lies past the end.
    if (line.size() >= kStampWidth && line.compare(kStampWidth, prefix.size(), prefix) == 0) {
      out.push_back(line);
    }
  }
  return out;
}

std::vector<std::string> WithoutStamps(const std::vector<std::string>& stamped) {
  std::vector<std::string> out;
  for (const std::string& line : stamped) {
    // A line with nothing after its stamp still gives an entry, so indexes match those of the
    // input.
    out.push_back(line.size() > kStampWidth ? line.substr(kStampWidth) : "");
  }
  return out;
}

std::vector<std::string> JournalLines(const std::string& transcript) {
  std::vector<std::string> out;
  for (const std::string& line : LinesContaining(transcript, " JOURNAL ")) {
    const std::size_t at = line.find(" JOURNAL ");
    // The twelve stamp characters must stand directly before " JOURNAL "; a line with fewer is
    // skipped, which also keeps the subtraction below from wrapping.
    if (at < kStampWidth - 1) continue;
    // "14:05:09.250 JOURNAL started" has the part at 12, so five characters from 0 and the text
    // from 12 + 9 give "14:05 started".
    out.push_back(line.substr(at - (kStampWidth - 1), 5) + " " + line.substr(at + 9));
  }
  return out;
}

}  // namespace tv::test
