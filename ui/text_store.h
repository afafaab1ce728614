#pragma once
// The page texts of the wizard programs: one ordered list of text items,
// read strictly front to back and never again. Each record is a header item
// and as many line items as the header says. A header "AABBCCDD" holds four
// two-character numbers, read as BASIC's VAL reads them: the window row of
// the first line, its column (-1: centred), the line count and the row
// spacing. A program may give the first number meanings of its own (an
// output record, say).

#include <cstddef>
#include <string>
#include <vector>

namespace tv::ui {

struct Toolkit;

struct RecordPlacement {
  int top = 0;      // AA
  int column = 0;   // BB: -1 centred; 40 once a centred record was shown
  int count = 0;    // CC
  int spacing = 0;  // DD
  // The row right under the record's text.
  int EndRow() const { return top + count * spacing; }
};

// Two characters of a header from `first`, as VAL reads them: blanks, a
// sign, digits; anything else ends the number, nothing readable gives 0.
int HeaderField(const std::string& header, std::size_t first);
RecordPlacement ParseRecordHeader(const std::string& header);

class TextStore {
 public:
  // `place`: the place number a read past the end fails with (DosError 62).
  TextStore(std::vector<std::string> items, int place) : items_(std::move(items)), place_(place) {}
  // The next item; past the last one DosError 62.
  const std::string& Next();
  // The next item, read as a record header.
  RecordPlacement NextHeader();
  // The next `count` items.
  std::vector<std::string> NextLines(int count);
  std::size_t position() const { return next_; }
  std::size_t size() const { return items_.size(); }
  // Drops items from the end: a store that ends early, for tests.
  void DropLast(std::size_t count) { items_.resize(count < items_.size() ? items_.size() - count : 0); }

 private:
  std::vector<std::string> items_;
  int place_ = 0;
  std::size_t next_ = 0;
};

// With `show`, prints a record's lines into the window from its placement,
// centred for column -1 (a spacing below 1 counts as 1, so that no two
// lines share a row); without it passes over them. Either way returns the
// placement with column 40 for a centred record.
RecordPlacement ShowRecordLines(Toolkit& tk, int window, RecordPlacement placement,
                                const std::vector<std::string>& lines, bool show);

}  // namespace tv::ui
