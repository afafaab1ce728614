/*
 * Checks the wording side of the call log with plain values, needing no simulated machine or
 * files: which kind of line a call earns, how that line reads, and what name an archived log gets.
 * The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "telvig/monitor/call_log.h"

namespace tv::monitor {
namespace {

TEST(CallLogText, TheThreeLineFormats) {
  // An A-B-H line leaves out the ring count, and seconds are cut, not rounded: 23:15:07 gives
  // 23:15.
  EXPECT_EQ(CallLogText(CallLogKind::kAnswerBeepHangup, 2, 1, "07-04-1996", "23:15:07"),
            "A-B-H Call SS on 07-04-1996 at 23:15");
  EXPECT_EQ(CallLogText(CallLogKind::kIncoming, 1, 3, "07-04-1996", "14:05"),
            "Incoming Call LL 3 rings on 07-04-1996 at 14:05");
  EXPECT_EQ(CallLogText(CallLogKind::kIncoming, 1, 1, "07-04-1996", "00:00:30"),
            "Incoming Call LL 1 rings on 07-04-1996 at 00:00");
  EXPECT_EQ(CallLogText(CallLogKind::kAnsweringMachine, 1, 4, "07-04-1996", "14:05"),
            "Answering Machine Call LL 4 rings on 07-04-1996 at 14:05");
  // Kind none must give empty text, even with a valid call.
  EXPECT_EQ(CallLogText(CallLogKind::kNone, 1, 4, "07-04-1996", "14:05"), "");
}

TEST(CallLogKindOf, FirstRuleThatHolds) {
  struct Case {
    bool all, machine;
    int machine_rings;
    bool abh;
    int rings;
    CallLogKind expected;
  };
  // A-B-H with one burst wins over both settings but needs at least one of them on; log-all then
  // outranks the answering-machine match, which needs exactly the set number of rings.
  const Case cases[] = {
      {true, false, 4, true, 1, CallLogKind::kAnswerBeepHangup},
      {false, true, 4, true, 1, CallLogKind::kAnswerBeepHangup},
      {false, false, 4, true, 1, CallLogKind::kNone},
      {true, true, 4, true, 2, CallLogKind::kIncoming},  // A-B-H needs one burst
      {true, true, 4, false, 4, CallLogKind::kIncoming},
      {false, true, 4, false, 4, CallLogKind::kAnsweringMachine},
      {false, true, 4, false, 3, CallLogKind::kNone},
      {false, true, 0, false, 0, CallLogKind::kNone},  // 0 matches no call
  };
  for (const Case& c : cases) {
    CallLogSettings s;
    s.log_all_calls = c.all;
    s.log_answering_machine_calls = c.machine;
    s.answering_machine_rings = c.machine_rings;
    EXPECT_EQ(CallLogKindOf(s, c.abh, c.rings), c.expected)
        << c.all << c.machine << c.machine_rings << c.abh << c.rings;
  }
}

TEST(ArchiveName, PrefixYearMonthLetterDay) {
  EXPECT_EQ(ArchiveName("LINEX.LOG", " 7/04/1996"), "LIN96704.LOG");
  EXPECT_EQ(ArchiveName("LINEX.LOG", "12/25/1996"), "LIN96D25.LOG");
  // October to December become O, N and D so the month stays one character; the prefix keeps its
  // case.
  EXPECT_EQ(ArchiveName("calls.log", "10/01/2026"), "cal26O01.LOG");
  // A name shorter than three characters is used whole, without padding.
  EXPECT_EQ(ArchiveName("AB", "11/30/1999"), "AB99N30.LOG");
}

}  // namespace
}  // namespace tv::monitor
