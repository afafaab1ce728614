// The text store: its records, the header fields, the instruction
// documents' layout and quoted lines, and a read past the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "scripto/text_store.h"

namespace tv::scripto {
namespace {

// Checks the text store by cutting it into records and testing their layout, both as stored text
// and as lines placed on a screen. A record is one header item followed by as many line items as
// the header's count field says, so a wrong count shifts the records after it. Records() reads a
// fresh store from its first item on every call, so the tests share no reading position. The first
// six records are display text with screen positions; the later ones are file texts, of which the
// instruction documents go through the parameterised suite, picked by a record number that starts
// at 1.
struct Record {
  std::string header;
  std::vector<std::string> lines;
};

// The store cut into records by the headers' own counts.
std::vector<Record> Records() {
  // Reading moves the store's position, so the cutting needs its own store that starts at the
  // first item.
  TextStore store = ScriptoTextStore();
  std::vector<Record> records;
  while (store.position() < store.size()) {
    // The header has to be taken first, since its count decides how many of the following items
    // belong to this record.
    Record r{store.Next(), {}};
    const int count = ui::ParseRecordHeader(r.header).count;
    // A count larger than the items left makes Next() throw, so a damaged store fails the test
    // instead of giving a short last record.
    for (int i = 0; i < count; ++i) r.lines.push_back(store.Next());
    records.push_back(r);
  }
  return records;
}

TEST(TextStore, ThirteenRecordsWithTheirHeadersAndLineCounts) {
  const struct {
    const char* header;
    std::size_t lines;
  } expected[] = {
      {"03030503", 5},  {"02031001", 10},  {"01012101", 21},  {"01012201", 22},
      {"03020503", 5},  {"01010101", 1},   {"99..59..INSTRUCT.TV", 59}, {"99..10..TV.BAT", 10},
      {"99..27..INSTRUCT.TV", 27}, {"99..14..TV.BAT", 14}, {"99..35..INSTRUCT.TV", 35},
      {"99..10..TV.BAT", 10}, {"99..42..INSTRUCT.TV", 42},
  };
  const std::vector<Record> records = Records();
  // The loop below indexes the expected table by record, so a different number of records has to
  // stop the test here.
  ASSERT_EQ(records.size(), std::size(expected));
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i + 1));
    EXPECT_EQ(records[i].header, expected[i].header);
    EXPECT_EQ(records[i].lines.size(), expected[i].lines);
  }
  EXPECT_EQ(records[0].lines[0], "    This program will assist you in producing an effective BATch file by");
  // Only the last 37 characters are compared, which is the length of the expected ending.
  EXPECT_EQ(records[0].lines[4].substr(records[0].lines[4].size() - 37), "through the more difficult decisions.");
  EXPECT_EQ(records[1].lines[9], "suggested option.  Consider these examples... ");
  EXPECT_EQ(records[4].lines[0], "     After you select a choice on the next page, Scripto will need to output");
  // A blank display line is an item of its own and is included in the header's count.
  EXPECT_EQ(records[4].lines[2], "");
  EXPECT_EQ(records[5].lines[0], "fax, modem, & answering machine TV.BAT written by SCRIPTO");
}

TEST(TextStore, DisplayLinesFitInsideTheFrameFromTheirColumn) {
  const std::vector<Record> records = Records();
  // Only the display records are placed on the screen. The headers from record 7 on start with 99,
  // which is no usable row.
  for (std::size_t i = 0; i < 6; ++i) {
    const RecordPlacement p = ui::ParseRecordHeader(records[i].header);
    for (int n = 0; n < p.count; ++n) {
      SCOPED_TRACE("record " + std::to_string(i + 1) + " line " + std::to_string(n + 1));
      // Window column c is screen column c + 1; the frame is column 80.
      EXPECT_LE(p.column + 1 + static_cast<int>(records[i].lines[n].size()) - 1, 79);
      // Line n sits at top + n * spacing. Header 03030503 puts its fifth line at 3 + 4 * 3 = 15;
      // header 01012201 reaches lowest, at 1 + 21 = 22.
      EXPECT_LE(p.top + n * p.spacing, 23);
    }
  }
  // The Continue buttons of pages 3 and 4 (row 22, columns 57 and 60) sit
  // beside the last lines.
  for (const auto& [record, column] : {std::pair{2, 57}, std::pair{3, 60}}) {
    const std::vector<std::string>& lines = records[record].lines;
    // Both records have 1 in their column field, so 1 + size is the screen column of a line's last
    // character. Starting at index 20 checks the last line of record 3 (21 lines) and the last two
    // of record 4 (22 lines).
    for (std::size_t n = 20; n < lines.size(); ++n) EXPECT_LT(1 + static_cast<int>(lines[n].size()), column) << n;
  }
}

// The first eight characters are four fields of two: top, column, count and spacing. A field
// without a number, such as ".." or "xy", reads as 0, and so does one beyond the end of a short
// header. "05-11201" splits into 05, -1, 12 and 01.
TEST(TextStore, HeaderFieldsReadAsBasicReadsNumbers) {
  const struct {
    const char* header;
    RecordPlacement p;
    const char* name;
  } cases[] = {
      {"03030503", {3, 3, 5, 3}, ""},
      {"05-11201", {5, -1, 12, 1}, ""},
      {"99..59..INSTRUCT.TV", {99, 0, 59, 0}, "INSTRUCT.TV"},
      {"99..10..TV.BAT", {99, 0, 10, 0}, "TV.BAT"},
      {" 2xy 7 1", {2, 0, 7, 1}, ""},
      {"1", {1, 0, 0, 0}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    const RecordPlacement p = ui::ParseRecordHeader(c.header);
    EXPECT_EQ(p.top, c.p.top);
    EXPECT_EQ(p.column, c.p.column);
    EXPECT_EQ(p.count, c.p.count);
    EXPECT_EQ(p.spacing, c.p.spacing);
    // The file name is whatever follows the eight field characters, so a display header gives an
    // empty name.
    EXPECT_EQ(OutputFileName(c.header), c.name);
  }
}

TEST(TextStore, ReadingPastTheLastItemIsError62) {
  TextStore store({"one"}, kPlaceStoreRead);
  EXPECT_EQ(store.Next(), "one");
  try {
    store.Next();
    FAIL() << "read past the end";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), kInputPastEnd);
  }
  // The failed read must leave the position behind the last item, not move it further.
  EXPECT_EQ(store.position(), 1u);
}

struct Document {
  int record;  // 1-13
  int items;   // numbered steps
  std::vector<std::string> quoted;
};

// The test library finds this by argument lookup and uses it to name a failing parameter, instead
// of dumping the bytes of the struct.
void PrintTo(const Document& d, std::ostream* os) { *os << "record " << d.record; }

class InstructionDocuments : public ::testing::TestWithParam<Document> {};

TEST_P(InstructionDocuments, HeadingNumberingAndQuotedLines) {
  const Document& d = GetParam();
  const std::vector<Record> records = Records();
  const std::vector<std::string>& lines = records[d.record - 1].lines;
  EXPECT_EQ(lines[0], "        T E L V I G I L   SCRIPTO Instructions   TV.BAT");
  EXPECT_EQ(lines[1], "");
  // Steps are numbered in order, the closing parentheses in column 8.
  int next = 1;
  for (const std::string& line : lines) {
    // A step: blanks, "(", digits, ") ".
    const std::size_t open = line.find_first_not_of(' ');
    const std::size_t close = line.find(") ");
    // Only a parenthesis holding nothing but digits marks a step. In "    (13) Make sure" open is
    // 4, close is 7 and the first non-digit after open is also at 7. A line starting with other
    // text is skipped, even with parentheses later in it.
    if (open == std::string::npos || line[open] != '(' || close == std::string::npos || close == open + 1 ||
        line.find_first_not_of("0123456789", open + 1) != close) {
      continue;
    }
    const int n = std::stoi(line.substr(open + 1));
    EXPECT_EQ(n, next) << line;
    EXPECT_EQ(line.find(')'), 7u) << line;
    EXPECT_EQ(line.substr(0, n < 10 ? 5 : 4), std::string(n < 10 ? 5 : 4, ' ')) << line;
    // Counting goes on from the number found, so one gap in the numbering is reported once and not
    // again for each later step.
    next = n + 1;
  }
  // After the last step next is one too high: 26 steps leave it at 27.
  EXPECT_EQ(next - 1, d.items);
  for (const std::string& quoted : d.quoted) {
    // The whole line has to match, including leading and trailing blanks.
    EXPECT_NE(std::find(lines.begin(), lines.end(), quoted), lines.end()) << "missing: \"" << quoted << '"';
  }
}

const std::vector<std::string> kScheduleSteps = {
    "     (2) You MUST set the Telvigil<tm> to automatically abort. ",
    "         So when SETUPWZ asks about this answer `Y' or click the `Yes' box.",
    "`AM.CFG' (yes that's AM). The DOS command would be `REN PRIVATE.CFG AM.CFG'",
    "`PM.CFG' (yes that's PM). The DOS command would be `REN PRIVATE.CFG PM.CFG'",
};

// The list is taken by value, so the shared schedule steps stay unchanged for the next document.
std::vector<std::string> With(std::vector<std::string> lines, std::initializer_list<const char*> more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// The odd records from 7 to 13 are the INSTRUCT.TV texts. Their numbers differ, which keeps the
// generated test names unique.
INSTANTIATE_TEST_SUITE_P(
    Records, InstructionDocuments,
    ::testing::Values(
        Document{7, 9,
                 {"     To finalize your fax, modem, answering machine BATch file perform the", "following steps:",
                  "     (5) Change the first `#' to the COM port number your wrote down in step 2.",
                  "         There are two places to change. Both are well marked.",
                  "     (6) Replace the `: * host program replacement line *' with the command ",
                  "     PCPLUS /FHOST-PCP",
                  "     (7) Change the second `#' to a number OTHER THAN the number your wrote ",
                  "down in step 2.", "     FAXIT /MONITOR /ANSWER:1",
                  "                   Instructions for You and/or Your Callers",
                  "     If you have TWO DISTINCTIVE RING LINES then:",
                  "     If you have ONE DISTINCTIVE RING LINE then :",
                  "     If you do NOT HAVE DISTINCTIVE RING service or are a `EURO' style ring ", "cadence:",
                  "     *All waiting times depend on the speed at which your system can get the "}},
        Document{9, 13,
                 With(kScheduleSteps,
                      {"     To finalize your morning and afternoon schedules perform the following ", "steps:"})},
        Document{11, 19,
                 With(kScheduleSteps,
                      {"     To finalize your morning, afternoon, and evening schedules perform the ",
                       "following steps: ",
                       "`EVENING.CFG'.  The DOS command would be `REN PRIVATE.CFG EVENING.CFG'"})},
        Document{13, 26,
                 {"     To finalize your forwarding and private forwarding schedules perform the ",
                  "following steps: ", "     (4) Set the `End Time' to 12:01 a.m. ",
                  "     (5) If needed select `Sat & Sun' and set `End Time' to 12:01 a.m.",
                  "     (7) Answer `N'o to Private Forwarding (you'll see why later)",
                  "     After SETUPWZ writes file and exits...",
                  "         the DOS command would be `COPY PRIVATE.CFG FWD.CFG'",
                  "         the DOS command would be `COPY PRIVATE.CFG PFWD.CFG'", "         TELVIG /C:FWD.CFG",
                  "    (13) Make sure that [9] is set to `Y'es (press `9' to switch on and off)",
                  "    (14) Press (or click) `P' Abort Schedule ",
                  "    (15) Select each day you want FORWARDING [A]-[G] then press [ESC]",
                  "         This cancels aborting on those days chosen  ", "         TELVIG /C:PFWD.CFG ",
                  "    (21) Make sure that [R] is set to `Y'es (press `R' to switch on and off)",
                  "    (23) Select each day you want PRIVATE FORWARDING [A]-[G] then press [ESC]",
                  "         This cancels aborting on those days chosen "}}),
    [](const ::testing::TestParamInfo<Document>& info) { return "Record" + std::to_string(info.param.record); });

}  // namespace
}  // namespace tv::scripto
