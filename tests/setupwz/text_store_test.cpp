// The page texts: the records' headers and line counts, the lines the
// pages quote, lines that fit their frame, and the reading operations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/sim/sim.h"
#include "setupwz/text_store.h"
#include "tests/setupwz/setupwz_test_util.h"
#include "ui/toolkit.h"
#include "ui/windows.h"

namespace tv::setupwz {
namespace {

// Headers of the 33 records in order, as the page engine expects them.
const char* const kHeaders[kTextRecords] = {
    "02031002", "02010901", "02030802", "02031002", "02-10102", "03011301", "02-10302",
    "02030202", "01022301", "02030202", "02030602", "02-10602", "02030302", "02030302",
    "02020402", "02-10203", "03-10502", "03-10702", "03030802", "02010703", "02011002",
    "02011001", "03010603", "03010702", "03010503", "03020403", "03010303", "03011003",
    "03010403", "03010703", "03010503", "03011603", "00003100",
};

// The store cut into records: records[r][0] is the header.
std::vector<std::vector<std::string>> Records() {
  // Walks the store as its reader does: a header, then as many lines as it announces. A wrong
  // count in one record shifts where the next header is read.
  TextStore store = MakeTextStore(SetupwzTextItems());
  std::vector<std::vector<std::string>> records;
  for (int r = 0; r < kTextRecords; ++r) {
    // Taken before NextHeader moves on: the header's own text is picked from the raw items by this
    // index.
    const std::size_t at = store.position();
    const RecordPlacement p = store.NextHeader();
    std::vector<std::string> record = {SetupwzTextItems()[at]};
    for (int i = 0; i < p.count; ++i) record.push_back(store.Next());
    records.push_back(record);
  }
  // Nothing may be left after the last record. This is an EXPECT because a fatal assertion cannot
  // stand in a function that returns a value.
  EXPECT_THROW(store.Next(), DosError);
  return records;
}

TEST(TextStore, ThirtyThreeRecordsWithTheirHeaders) {
  const auto records = Records();
  ASSERT_EQ(records.size(), 33u);
  for (int r = 0; r < kTextRecords; ++r) EXPECT_EQ(records[static_cast<std::size_t>(r)][0], kHeaders[r]) << r + 1;
}

TEST(TextStore, QuotedLinesAreWordForWord) {
  const auto records = Records();
  struct Quote {
    int record;
    int line;  // from 1; 0 for the last
    const char* text;
  };
  const Quote quotes[] = {
      {5, 1, "Search for your modem on COM ports..."},
      {7, 1, "We have configured your modem for low volume and"},
      {7, 2, "for its speaker to remain on during dialing."},
      {7, 3, "Do you wish to add or change this?"},
      {10, 1, "   What is the maximum number of rings that you just set on your answering"},
      {10, 2, "machine or stand-alone fax machine to answer on?"},
      {11, 0, "Maintain a log file..."},
      {12, 2, ""},
      {12, 3, "What color would you prefer the background to be? "},
      {12, 4, ""},
      {12, 5, ""},
      {12, 6, "What color would you prefer the characters to be?"},
      {15, 0, "In which area do you reside..."},
      {16, 1, "    Is there more than one telephone line"},
      {16, 2, "available where Telvigil<tm> will be installed?"},
      {27, 0, " [Key] or Click and we will.."},
      {28, 2, ""},
      {28, 0, ""},
      {29, 0, ""},
      {30, 0, ""},
      {31, 0, ""},
      {33, 1, "COMPORT="},
      {33, 6, "LOG FILE NAME$=LINEX.LOG"},
      {33, 7, "RESET LOG FILE= 3 "},
      {33, 20, "DELAY ADJUST= .1 "},
      {33, 25, " "},
      {33, 0, "FALLBACK="},
  };
  for (const Quote& q : quotes) {
    const auto& record = records[static_cast<std::size_t>(q.record - 1)];
    // Index 0 of a record is its header, so a quoted line number is the index as it stands: {7, 3}
    // reads records[6][3], and {33, 0} reads records[32][31], the last of the 31 lines that header
    // 00003100 gives.
    const std::size_t line = q.line == 0 ? record.size() - 1 : static_cast<std::size_t>(q.line);
    EXPECT_EQ(record[line], q.text) << "record " << q.record << " line " << line;
  }
  const std::string& examples = records[1].back();
  EXPECT_EQ(examples.substr(examples.size() - 26), "Consider these examples.. ");
  const std::string& hint = records[25].back();
  EXPECT_EQ(hint.substr(hint.size() - 27), "used and altered phrase)...");
}

TEST(TextStore, EveryLineFitsInsideTheFrame) {
  const auto records = Records();
  // Records 28 to 33 are left out: they are the notes and the configuration labels, which go to
  // files or the printer and not into a frame.
  for (int r = 1; r <= 27; ++r) {
    const auto& record = records[static_cast<std::size_t>(r - 1)];
    const int column = std::stoi(record[0].substr(2, 2));
    for (std::size_t i = 1; i < record.size(); ++i) {
      // Characters 3 and 4 of the header are the column, -1 for centred. The frame takes screen
      // columns 1 and 80, which leaves 78; text from column 3 has 79 - 3 = 76.
      const int room = column == -1 ? 78 : 79 - column;
      EXPECT_LE(static_cast<int>(record[i].size()), room) << "record " << r << " line " << i;
    }
  }
  for (const auto& record : records) {
    for (const auto& line : record) EXPECT_LE(line.size(), 80u);
  }
}

TEST(TextStore, ShowPrintsOrPassesOverAndCentredReadsForty) {
  sim::SimMachine sim("start 1996-07-04 14:00:00\n");
  ui::Toolkit tk(sim.machine());
  const int w = ui::OpenWindow(tk, 1, 1, 25, 80, 0x71, 1, 0, false);
  // First header: top row 2, column -1 (centred), 2 lines, 3 rows apart. Second header: row 2,
  // column 5, 1 line.
  TextStore store = MakeTextStore({"02-10203", "one", "two", "02050101", "left"});
  ui::WindowPrint(tk, w, 10, 1, "old text");
  const RecordPlacement centred = ShowTextRecord(tk, w, store, 1);
  EXPECT_EQ(centred.column, 40);
  // Two lines from row 2 at a step of 3 take rows 2 and 5, so the end is 2 + 2 * 3 = 8.
  EXPECT_EQ(centred.EndRow(), 8);
  EXPECT_EQ(sim.Row(3), testing::CentredRow("one"));  // window row 2
  EXPECT_EQ(sim.Row(6), testing::CentredRow("two"));  // window row 5
  // Window row 10 is screen row 11, one lower because of the frame's top line. The text put there
  // beforehand must be gone once a record is shown.
  EXPECT_EQ(sim.Row(11).find("old text"), std::string::npos);

  // Passing a record over with 0 still reads its placement and its line and clears the window, but
  // prints nothing.
  const RecordPlacement passed = ShowTextRecord(tk, w, store, 0);
  EXPECT_EQ(passed.top, 2);
  EXPECT_EQ(passed.column, 5);
  EXPECT_EQ(sim.Row(3).find("one"), std::string::npos);  // cleared
  EXPECT_EQ(sim.Row(3).find("left"), std::string::npos);
  try {
    // This read throws because the line of the passed-over record was taken from the store as
    // well.
    store.Next();
    ADD_FAILURE() << "read past the end";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), kInputPastEnd);
    EXPECT_EQ(e.place(), kPlaceTextStore);
  }
}

TEST(TextStore, PrintWritesLinesWithLineEnds) {
  sim::SimMachine sim("start 1996-07-04 14:00:00\n");
  ui::Toolkit tk(sim.machine());
  const int w = ui::OpenWindow(tk, 1, 1, 25, 80, 0x71, 1, 0, false);
  TextStore store = MakeTextStore({"03010203", "a", "", "03010103", "skipped"});
  std::string out;
  PrintTextRecord(tk, w, store, 1, out);
  PrintTextRecord(tk, w, store, 0, out);
  // The empty second line still gets its line end, and the record passed over with 0 adds nothing.
  EXPECT_EQ(out, "a\r\n\r\n");
  EXPECT_THROW(store.Next(), DosError);
}

}  // namespace
}  // namespace tv::setupwz
