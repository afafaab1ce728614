#pragma once
// The program's texts: one ordered list of items read front to back, once.
// Each record is a header item and as many line items as the header says.
//
// Display header "AABBCCDD": window row of the first line, column ("-1":
// centred), line count, row spacing. Output header "99..NN..NAME": NN lines
// for the file NAME.

#include <cstddef>
#include <string>
#include <vector>

namespace tv::scripto {

struct TextStore {
  std::vector<std::string> items;
  std::size_t next = 0;  // the read pointer; it never goes back
};

// The next item; DosError 62 past the last one.
std::string ReadTextItem(TextStore& store);

// AA, BB, CC and DD of the last header read.
struct RecordPlacement {
  int aa = 0;
  int bb = 0;
  int cc = 0;
  int dd = 0;
};

inline constexpr int kOutputRecord = 99;

// A two-character field as BASIC's VAL reads it: blanks, a sign, digits;
// anything else ends it, nothing reads as 0.
int HeaderField(const std::string& header, std::size_t first);
RecordPlacement ParseRecordHeader(const std::string& header);
// The file name of an output header (character 9 on).
std::string OutputFileName(const std::string& header);

// This program's 13 records, in order.
TextStore ScriptoTextStore();

}  // namespace tv::scripto
