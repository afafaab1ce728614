// The call log read back: every line the log writes (old runs', with the
// caller ID some runs append), lines it never writes, and the three forms
// printed from them.

#include <gtest/gtest.h>

#include <string>

#include "telvig/history/call_history.h"
#include "telvig/monitor/call_log.h"
#include "tests/support/case_names.h"

namespace tv::history {
namespace {

// One log line and the fields expected from it. When read is false the remaining fields are never
// compared, so the table leaves them empty or 0.
struct LineCase {
  const char* line;
  bool read;
  std::string iso, kind, pattern;
  int rings;
  std::string number, name;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase.
void PrintTo(const LineCase& c, std::ostream* os) { *os << testing_names::CaseText(c.line); }

class LogLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogLines, ReadAsTheLogWroteThem) {
  const LineCase& c = GetParam();
  const auto call = ReadCallLogLine(c.line);
  // Stops the test on a mismatch, so the dereferences below are reached only with a call present.
  ASSERT_EQ(call.has_value(), c.read);
  if (!c.read) return;
  EXPECT_EQ(IsoTime(*call), c.iso);
  EXPECT_EQ(call->kind, c.kind);
  EXPECT_EQ(call->pattern, c.pattern);
  EXPECT_EQ(call->rings, c.rings);
  EXPECT_EQ(call->number, c.number);
  EXPECT_EQ(call->name, c.name);
}

// Lines with and without the CR at the end must both read. A-B-H lines carry no ring count and are
// expected as 1 ring, blocked ones as 0. February 29 passes in the leap year 2024, while February
// 30 is refused. The index in the generated name is needed because CaseText stops at 40
// characters: cases 0 and 5 both give "Incoming_Call_LL_3_rings_on_07_04_1996_a", and GoogleTest
// requires distinct names. The last case, an empty line, becomes "empty_24".
INSTANTIATE_TEST_SUITE_P(
    Table, LogLines,
    ::testing::Values(
        LineCase{"Incoming Call LL 3 rings on 07-04-1996 at 14:05\r", true, "1996-07-04T14:05", "incoming", "LL", 3,
                 "", ""},
        LineCase{"Incoming Call LL 1 rings on 07-04-1996 at 00:00", true, "1996-07-04T00:00", "incoming", "LL", 1,
                 "", ""},
        LineCase{"Answering Machine Call SS 4 rings on 12-31-1999 at 23:59", true, "1999-12-31T23:59",
                 "answering-machine", "SS", 4, "", ""},
        LineCase{"Incoming Call SL 12 rings on 02-29-2024 at 08:00", true, "2024-02-29T08:00", "incoming", "SL", 12,
                 "", ""},
        LineCase{"A-B-H Call SS on 07-04-1996 at 23:15", true, "1996-07-04T23:15", "answer-beep-hangup", "SS", 1, "",
                 ""},
        LineCase{"Incoming Call LL 3 rings on 07-04-1996 at 14:05 from 5551212 \"SMITH JOHN\"", true,
                 "1996-07-04T14:05", "incoming", "LL", 3, "5551212", "SMITH JOHN"},
        LineCase{"Incoming Call LL 3 rings on 07-04-1996 at 14:05 from 5551212", true, "1996-07-04T14:05",
                 "incoming", "LL", 3, "5551212", ""},
        LineCase{"A-B-H Call LL on 07-04-1996 at 02:00 from private", true, "1996-07-04T02:00",
                 "answer-beep-hangup", "LL", 1, "private", ""},
        LineCase{"Blocked Call LL on 07-04-1996 at 14:05 from 5551212 \"Aunt Jo\"", true, "1996-07-04T14:05",
                 "blocked", "LL", 0, "5551212", "Aunt Jo"},
        LineCase{"Blocked Call SS on 07-04-1996 at 14:05", true, "1996-07-04T14:05", "blocked", "SS", 0, "", ""},
        LineCase{"Incoming Call SS 2 rings on 07-04-1996 at 14:05 from out of area", true, "1996-07-04T14:05",
                 "incoming", "SS", 2, "out of area", ""},
        // A name may hold quotes and commas; it runs to the last quote.
        LineCase{"Incoming Call LL 3 rings on 07-04-1996 at 14:05 from 5551212 \"O\"BRIEN, \"PAT\"\"", true,
                 "1996-07-04T14:05", "incoming", "LL", 3, "5551212", "O\"BRIEN, \"PAT\""},
        // A number with blanks, a name alone, as modems send them.
        LineCase{"Incoming Call LL 3 rings on 07-04-1996 at 14:05 from +1 418 555 1234 \"GAGNON\"", true,
                 "1996-07-04T14:05", "incoming", "LL", 3, "+1 418 555 1234", "GAGNON"},
        LineCase{"Incoming Call LL 3 rings on 07-04-1996 at 14:05 from \"SMITH JOHN\"", true, "1996-07-04T14:05",
                 "incoming", "LL", 3, "", "SMITH JOHN"},
        // Lines the log never writes: cut by a power failure, another
        // file's text, impossible dates and times, unknown patterns.
        LineCase{"Incoming Call LL 3 rings on 07-0", false, "", "", "", 0, "", ""},
        LineCase{"Incoming Call LL 3 rings on 07-04-1996 at 14:0", false, "", "", "", 0, "", ""},
        LineCase{"Incoming Call XX 3 rings on 07-04-1996 at 14:05", false, "", "", "", 0, "", ""},
        LineCase{"Incoming Call LL rings on 07-04-1996 at 14:05", false, "", "", "", 0, "", ""},
        LineCase{"Incoming Call LL 3 rings on 02-30-1996 at 14:05", false, "", "", "", 0, "", ""},
        LineCase{"Incoming Call LL 3 rings on 07-04-1996 at 24:05", false, "", "", "", 0, "", ""},
        LineCase{"Incoming Call LL 3 rings on 07-04-1996 at 14:05 extra", false, "", "", "", 0, "", ""},
        LineCase{"Incoming Call LL 3 rings on 07-04-1996 at 14:05 from 5551212 \"SMITH", false, "", "", "", 0, "",
                 ""},
        LineCase{"Incoming Call LL 3 rings on 07-04-1996 at 14:05 from ", false, "", "", "", 0, "", ""},
        LineCase{"COMPORT= 1 ", false, "", "", "", 0, "", ""},
        LineCase{"", false, "", "", "", 0, "", ""}),
    [](const auto& info) { return testing_names::CaseName(info.param.line, info.index); });

// What the monitor writes is what the reader reads, for every kind of line
// and every form of caller ID.
TEST(CallLog, EveryLineTheMonitorWritesReadsBack) {
  using monitor::CallLogKind;
  // Pairs the kind given to the writer with the word the reader must return for it.
  const struct {
    CallLogKind kind;
    const char* name;
  } kinds[] = {{CallLogKind::kIncoming, "incoming"},
               {CallLogKind::kAnsweringMachine, "answering-machine"},
               {CallLogKind::kAnswerBeepHangup, "answer-beep-hangup"}};
  // In order: no caller ID, number with name, number alone, private and out of area. The last two
  // carry their letter in both number and name.
  const line::CallerId callers[] = {{}, {"5551212", "SMITH JOHN", 0}, {"5551212", "", 0}, {"P", "P", 0},
                                    {"O", "O", 0}};
  for (const auto& k : kinds) {
    for (int pattern = 1; pattern <= 3; ++pattern) {
      for (const line::CallerId& caller : callers) {
        // An A-B-H line reads back as 1 ring, so 1 is the only count that can match. The other
        // kinds get 3, 5 and 7 for patterns 1 to 3, which makes a count taken from the wrong
        // pattern show.
        const int rings = k.kind == CallLogKind::kAnswerBeepHangup ? 1 : 2 * pattern + 1;
        const std::string text = monitor::CallLogText(k.kind, pattern, rings, "07-04-1996", "14:05") +
                                 monitor::CallerIdLogText(caller);
        // The CR stands for what is left of a CR LF line end once the text is split at LF.
        const auto call = ReadCallLogLine(text + "\r");
        // Ends the whole test at the first line that can't be read, since the checks below
        // dereference the result; the text in the message tells which combination it was.
        ASSERT_TRUE(call.has_value()) << text;
        EXPECT_EQ(call->kind, k.name) << text;
        // The blank in front shifts the pairs so that pattern 1 starts at 1 (LL), pattern 2 at 3
        // (SS) and pattern 3 at 5 (SL).
        EXPECT_EQ(call->pattern, std::string(" LLSSSL").substr(2 * pattern - 1, 2)) << text;
        EXPECT_EQ(call->rings, rings) << text;
        // The log holds the number as CallerIdText words it, so the expectation goes through the
        // same function and not through the raw "P" or "O".
        EXPECT_EQ(call->number, caller.known() ? line::CallerIdText(caller.number) : "") << text;
        // A name that is only the letter P or O is not a caller's name, and must read back as
        // empty.
        EXPECT_EQ(call->name, caller.name == "P" || caller.name == "O" ? "" : caller.name) << text;
        EXPECT_EQ(IsoTime(*call), "1996-07-04T14:05");
      }
    }
  }
}

TEST(CallLog, LinesThatCannotBeReadAreNamedAndPassedOver) {
  // Five lines: the first and fourth are calls, the second is blank, the third is foreign text and
  // the fifth is cut short with no line end. The blank one is no problem to report but still
  // counts, which is why the numbers expected below are 3 and 5.
  const CallLogReading reading = ReadCallLog("LINEX.LOG",
                                             "Incoming Call LL 3 rings on 07-04-1996 at 14:05\r\n"
                                             "\r\n"
                                             "garbage\r\n"
                                             "A-B-H Call SS on 07-04-1996 at 23:15\r\n"
                                             "Incoming Call LL 3 rings on 07-0");
  // The sizes are asserted before the elements are indexed, since a shorter vector would be read
  // past its end.
  ASSERT_EQ(reading.calls.size(), 2u);
  EXPECT_EQ(reading.calls[1].kind, "answer-beep-hangup");
  ASSERT_EQ(reading.problems.size(), 2u);
  EXPECT_EQ(reading.problems[0], "LINEX.LOG:3: not a call log line: garbage");
  EXPECT_EQ(reading.problems[1], "LINEX.LOG:5: not a call log line: Incoming Call LL 3 rings on 07-0");
}

// Keeps the calls and drops the problems, so a sample line that fails to read shows up as a
// missing row in the output compared. The file name plays no part in that output.
std::vector<LoggedCall> Calls(const std::string& text) { return ReadCallLog("X.LOG", text).calls; }

TEST(CallLog, CsvQuotesWhatNeedsItAndKeepsANameFromBeingAFormula) {
  // The second name is SMITH, "J" because the reader takes everything up to the last quote. In the
  // literal, \x82 ends before the L, which is no hexadecimal digit.
  const std::string csv = CallsAsCsv(Calls(
      "Incoming Call LL 3 rings on 07-04-1996 at 14:05\r\n"
      "Incoming Call SS 4 rings on 07-04-1996 at 14:06 from 5551212 \"SMITH, \"J\"\"\r\n"
      "Incoming Call SL 2 rings on 07-04-1996 at 14:07 from 5551213 \"=CMD()\"\r\n"
      // Code page 437 in a name: 130 is e acute.
      "Incoming Call LL 1 rings on 07-04-1996 at 14:08 from 4185551234 \"GAGNON H\x82LENE\"\r\n"));
  // The comma and quotes in the second name put the field in quotes, with each inner quote
  // doubled. The name that starts with "=" gets an apostrophe in front and no quotes. Byte 0x82
  // comes out as the UTF-8 pair C3 A9, and a call without caller ID keeps its two empty fields, so
  // the column count stays at six.
  EXPECT_EQ(csv,
            "time,kind,pattern,rings,number,name\r\n"
            "1996-07-04T14:05,incoming,LL,3,,\r\n"
            "1996-07-04T14:06,incoming,SS,4,5551212,\"SMITH, \"\"J\"\"\"\r\n"
            "1996-07-04T14:07,incoming,SL,2,5551213,'=CMD()\r\n"
            "1996-07-04T14:08,incoming,LL,1,4185551234,GAGNON H\xC3\xA9LENE\r\n");
}

TEST(CallLog, JsonLinesEscapeTheNameAndGiveNullForWhatIsUnknown) {
  // After C++ unescaping, the second name is A, a backslash, a quote and B, the two characters
  // that JSON has to escape.
  const std::string json = CallsAsJsonLines(Calls(
      "Answering Machine Call LL 4 rings on 07-04-1996 at 14:05\r\n"
      "Incoming Call SS 4 rings on 07-04-1996 at 14:06 from 5551212 \"A\\\"B\"\r\n"));
  // Backslash and quote each gain a backslash. Rings is a bare number, an absent number or name is
  // null and not an empty string, and every object ends in LF alone, unlike the CSV rows.
  EXPECT_EQ(json,
            "{\"time\":\"1996-07-04T14:05\",\"kind\":\"answering-machine\",\"pattern\":\"LL\",\"rings\":4,"
            "\"number\":null,\"name\":null}\n"
            "{\"time\":\"1996-07-04T14:06\",\"kind\":\"incoming\",\"pattern\":\"SS\",\"rings\":4,"
            "\"number\":\"5551212\",\"name\":\"A\\\\\\\"B\"}\n");
}

TEST(CallLog, SummaryCountsTheSevenDaysUpToTodayOnly) {
  // Both ends of the range count: June 28 and July 4 are in, June 27 and July 5 are out, which
  // leaves four of the six calls.
  const std::vector<LoggedCall> calls = Calls(
      "Incoming Call LL 3 rings on 06-27-1996 at 14:05\r\n"    // the day before the seven
      "Incoming Call LL 3 rings on 06-28-1996 at 14:05\r\n"    // the first of them (a Friday)
      "Incoming Call SS 4 rings on 07-04-1996 at 09:00\r\n"    // answering machine by its rings
      "Answering Machine Call SL 4 rings on 07-04-1996 at 10:00\r\n"
      "A-B-H Call LL on 07-04-1996 at 23:15\r\n"
      "Incoming Call LL 1 rings on 07-05-1996 at 08:00\r\n");  // after today
  // The third argument is the answering machine's ring count. With 4, the incoming SS call of 4
  // rings counts as taken, as does the call logged as the machine's own: 2 of 4. The A-B-H call
  // and the LL call of 3 rings don't. With 0, used further down, only the logged one remains: 1 of
  // 4.
  const std::string summary = WeekSummary(calls, {1996, 7, 4, 5}, 4, "LINEX.LOG");
  // Days without calls keep their row of zeros, so the table has seven day rows whatever the log
  // holds. The comparison is of the whole text, so column widths and blank lines matter too.
  EXPECT_EQ(summary,
            "Calls of the 7 days 1996-06-28 to 1996-07-04 in LINEX.LOG\n"
            "\n"
            "Day              LL    SS    SL   All   Answering machine\n"
            "Fri 1996-06-28    1     0     0     1      0\n"
            "Sat 1996-06-29    0     0     0     0      0\n"
            "Sun 1996-06-30    0     0     0     0      0\n"
            "Mon 1996-07-01    0     0     0     0      0\n"
            "Tue 1996-07-02    0     0     0     0      0\n"
            "Wed 1996-07-03    0     0     0     0      0\n"
            "Thu 1996-07-04    1     1     1     3      2\n"
            "All               2     1     1     4      2\n"
            "\n"
            "The answering machine took 2 of 4 calls (50 %).\n");
  // Ring count 0: the answering machine never answers by its rings.
  EXPECT_NE(WeekSummary(calls, {1996, 7, 4, 5}, 0, "LINEX.LOG").find("took 1 of 4"), std::string::npos);
  // An empty list must give this sentence, where there is no total to take a percentage of.
  EXPECT_NE(WeekSummary({}, {1996, 7, 4, 5}, 4, "LINEX.LOG").find("No calls in these 7 days."), std::string::npos);
}

}  // namespace
}  // namespace tv::history
