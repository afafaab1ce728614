#pragma once
// The page texts of SETUPWZ: one ordered store of text items, read strictly
// front to back. Each record is a header item ("ttcccnss": top, column,
// count, spacing, two decimal places each) and `count` line items.

#include <cstddef>
#include <string>
#include <vector>

namespace tv::ui {
struct Toolkit;
}

namespace tv::setupwz {

// Reading past the last item (a fatal failure, error 62 at this place).
inline constexpr int kPlaceTextStore = 5101;

inline constexpr int kTextRecords = 33;

struct RecordPlacement {
  int top = 0;
  int column = 0;  // 40 after a centred record
  int count = 0;
  int spacing = 0;
  // The row right under the record's text.
  int EndRow() const { return top + count * spacing; }
};

class TextStore {
 public:
  explicit TextStore(std::vector<std::string> items) : items_(std::move(items)) {}
  // The next item; past the end throws DosError 62.
  const std::string& Next();
  // Reads a header item into the placement (column -1 stays -1 here).
  RecordPlacement NextHeader();
  std::size_t position() const { return next_; }

 private:
  std::vector<std::string> items_;
  std::size_t next_ = 0;
};

// The program's own 33 records, in order.
std::vector<std::string> SetupwzTextItems();

// Clears the inside of the window, reads the next record and, when show is
// 1, prints its lines into the window (centred for column -1, which then
// reads 40). Any other show passes over the record.
RecordPlacement ShowTextRecord(ui::Toolkit& tk, int window, TextStore& store, int show);

// Clears the inside of the window, reads the next record and, when print is
// 1, hands each line (CR LF ended) to `out`; otherwise passes over it.
RecordPlacement PrintTextRecord(ui::Toolkit& tk, int window, TextStore& store, int print,
                                std::string& out);

}  // namespace tv::setupwz
