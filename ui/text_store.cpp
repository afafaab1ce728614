/*
 * Hands out the page texts in order and prints a record's lines into a window. A caller takes a
 * header with NextHeader, then its count of lines with NextLines, then calls ShowRecordLines;
 * skipping a step puts later reads out of place.
 */
#include "ui/text_store.h"

#include <algorithm>

#include "platform/basic_numbers.h"
#include "platform/failure.h"
#include "ui/windows.h"

namespace tv::ui {

int HeaderField(const std::string& header, std::size_t first) {
  // The start is clamped because substr throws past the end; a short header reads empty fields
  // instead. " 5-1 302" gives 5, -1, 3 and 2.
  return BasicRoundToInteger(BasicNumberValue(header.substr(std::min(first, header.size()), 2)));
}

RecordPlacement ParseRecordHeader(const std::string& header) {
  return {HeaderField(header, 0), HeaderField(header, 2), HeaderField(header, 4), HeaderField(header, 6)};
}

const std::string& TextStore::Next() {
  if (next_ >= items_.size()) {
    throw DosError(kInputPastEnd, place_, "the page texts have no item " + std::to_string(next_ + 1));
  }
  return items_[next_++];
}

RecordPlacement TextStore::NextHeader() { return ParseRecordHeader(Next()); }

std::vector<std::string> TextStore::NextLines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(Next());
  return lines;
}

RecordPlacement ShowRecordLines(Toolkit& tk, int window, RecordPlacement p, const std::vector<std::string>& lines,
                                bool show) {
  // Only the printing uses the raised spacing; the returned placement keeps the header's own.
  const int spacing = std::max(p.spacing, 1);
  for (std::size_t i = 0; show && i < lines.size(); ++i) {
    const int row = p.top + static_cast<int>(i) * spacing;
    if (p.column == -1) {
      WindowCentre(tk, window, row, lines[i]);
    } else {
      WindowPrint(tk, window, row, p.column, lines[i]);
    }
  }
  if (p.column == -1) p.column = 40;
  return p;
}

}  // namespace tv::ui
