// The scenario parser: statements, times, key names and the messages of bad
// scenarios.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/input.h"
#include "platform/sim/scenario.h"
#include "platform/sim/sim.h"
#include "tests/support/case_names.h"

namespace tv::sim {
namespace {

// The smallest text the parser takes: a scenario has to begin with a start statement, as the first
// cases of the error table show. Parsing it alone leaves all other settings at their defaults.
const char kStart[] = "start 1996-07-04 14:00:00\n";

// Parses one scenario that uses nearly the whole statement language, then checks the settings and
// the events in the order of their "at" lines. The indexes below count those lines from 0, so a
// new "at" line in the middle shifts the checks after it.
TEST(ScenarioParse, DocumentedExampleGivesItsTimesAndSettings) {
  const std::string text =
      "start 1996-07-04 14:00:00        # virtual date and time\n"
      "limit 1996-07-05 14:00:00\n"
      "transcript run.log\n"
      "mouse no\n"
      "firstrun yes\n"
      "ports 1 2 3\n"
      "modem 3\n"
      "printer notready 2\n"
      "cadence LL 2.0 4.0\n"
      "cadence XY 1 1 2 3\n"
      "at 14:00:30 ring LL 4\n"
      "at +90 ring SS 2\n"
      "at 1996-07-05 00:01:00 ring XY 1\n"
      "at 14:01:00 key ALT-Q\n"
      "at 14:01:00 type \"415-555 1212 # not a comment\"\n"
      "at 14:01:00 click 7 30\n"
      "at 14:01:00 click 7 30 right\n"
      "at 14:01:00 move 7 30\n"
      "at 14:02:00 screen\n"
      "at 14:02:00 dialtone off\n"
      "at 14:02:00 carrier on\n"
      "at 14:02:00 busy 2\n"
      "at +0.5 signal TERM\n";
  // The second argument is a name for messages; the error tests below expect it in front of the
  // line number.
  const Scenario s = ParseScenario(text, "x.scn");
  EXPECT_EQ(s.start_date.year, 1996);
  // Weekdays count from Sunday as 1, which makes Thursday 5.
  EXPECT_EQ(s.start_date.weekday, 5);  // a Thursday
  // Times are seconds since midnight of the start date, not since the start itself, so 14:00:00 is
  // 50400.
  EXPECT_DOUBLE_EQ(s.start_time, 14 * 3600.0);
  ASSERT_TRUE(s.has_limit);
  // The limit falls on the next day and gets one full day added: 86400 + 50400 = 136800.
  EXPECT_DOUBLE_EQ(s.limit, 86400.0 + 14 * 3600.0);
  EXPECT_EQ(s.transcript, "run.log");
  EXPECT_FALSE(s.mouse);
  EXPECT_TRUE(s.firstrun);
  EXPECT_EQ(s.ports, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(s.modem_port, 3);
  EXPECT_EQ(s.printer_refusals, 2);
  // One event for each "at" line; settings and cadence statements add none. The ASSERT stops the
  // test here on a wrong count, since the indexing below would otherwise read past the end.
  ASSERT_EQ(s.events.size(), 13u);
  EXPECT_DOUBLE_EQ(s.events[0].time, 14 * 3600.0 + 30);
  // The ring holds the burst and gap lengths themselves, taken from the cadence its name stands
  // for. LL has the values that the scenario gives it.
  EXPECT_EQ(s.events[0].pattern, (std::vector<double>{2.0, 4.0}));
  // "+90" counts from the previous "at", not from the start: 14:00:30 plus 90 seconds is 14:02:00,
  // which is 120 seconds after the start.
  EXPECT_DOUBLE_EQ(s.events[1].time, 14 * 3600.0 + 120);
  // The text has no cadence statement for SS, so this is the built-in pattern.
  EXPECT_EQ(s.events[1].pattern, (std::vector<double>{0.8, 0.4, 0.8, 4.0}));
  EXPECT_EQ(s.events[1].count, 2);
  // With a date the time may move to another day: one minute past midnight on the 5th is 86400 +
  // 60.
  EXPECT_DOUBLE_EQ(s.events[2].time, 86400.0 + 60);
  EXPECT_EQ(s.events[2].pattern, (std::vector<double>{1, 1, 2, 3}));
  // A time without a date stays on the day of the previous "at".
  EXPECT_DOUBLE_EQ(s.events[3].time, 86400.0 + 14 * 3600.0 + 60);
  // Keys without a character are 256 plus their BIOS scan code; Q has scan code 16, so ALT-Q is
  // 272.
  EXPECT_EQ(s.events[3].key, 256 + 16);
  // A # inside double quotes is text, while the one behind the start statement opens a comment.
  // The quotes themselves are not kept.
  EXPECT_EQ(s.events[4].text, "415-555 1212 # not a comment");
  EXPECT_EQ(s.events[5].kind, EventKind::kClick);
  EXPECT_EQ(s.events[5].row, 7);
  EXPECT_EQ(s.events[5].column, 30);
  // Without a button word a click is button 0; "right" in the next event gives 1.
  EXPECT_EQ(s.events[5].button, 0);
  EXPECT_EQ(s.events[6].button, 1);
  EXPECT_EQ(s.events[7].kind, EventKind::kMove);
  EXPECT_EQ(s.events[8].kind, EventKind::kScreen);
  EXPECT_FALSE(s.events[9].on);
  EXPECT_TRUE(s.events[10].on);
  EXPECT_EQ(s.events[11].count, 2);
  EXPECT_EQ(s.events[12].kind, EventKind::kSignal);
  // The fraction is kept and added to the previous event at 14:02:00 on the second day: 86400 +
  // 50400 + 120 + 0.5.
  EXPECT_DOUBLE_EQ(s.events[12].time, 86400.0 + 14 * 3600.0 + 120.5);
}

// Covers the optional words after a ring count: the number, a quoted name, and then broken, before
// and raw. Each event leaves out different ones, so both the set and the unset state of the fields
// are seen.
TEST(ScenarioParse, RingsCarryTheirCallerIdAndPortsMayLackStatusLines) {
  const Scenario s = ParseScenario(
      "start 1996-07-04 14:00:00\nstatuslines no\n"
      "at 14:01:00 ring LL 4 from 5551212 \"SMITH JOHN\"\n"
      "at +60 ring SS 2 from p\n"
      "at +60 ring SL 1 from 555-0100 broken\n"
      "at +60 ring LL 1\n"
      "at +60 ring LL 1 from 5551212 RAW before 12.5 broken\n"
      "at +60 ring LL 1 from 5551212 \"H\u00c9L\u00c8NE\" before\n",
      "cid.scn");
  EXPECT_FALSE(s.status_lines);
  ASSERT_EQ(s.events.size(), 6u);
  EXPECT_EQ(s.events[0].number, "5551212");
  EXPECT_EQ(s.events[0].name, "SMITH JOHN");
  EXPECT_EQ(s.events[0].count, 4);
  // The letter is written in lower case in the scenario and stored in upper case. Digits and
  // hyphens, as in the next event, are kept as written.
  EXPECT_EQ(s.events[1].number, "P");
  EXPECT_EQ(s.events[2].number, "555-0100");
  EXPECT_TRUE(s.events[2].broken);
  EXPECT_FALSE(s.events[0].broken);
  // A ring without "from" is valid and has an empty number.
  EXPECT_EQ(s.events[3].number, "");
  // The flags stay off unless their words are given; event 0 has a number and a name but none of
  // them.
  EXPECT_FALSE(s.events[0].caller_id_before || s.events[0].caller_id_raw);
  // This line writes RAW in upper case and puts it before the other two, so neither the case nor
  // the order of these words matters.
  EXPECT_TRUE(s.events[4].caller_id_raw && s.events[4].caller_id_before && s.events[4].broken);
  // The number after "before" is the lead in seconds and may have a fraction; the error table sets
  // its upper bound at 60.
  EXPECT_EQ(s.events[4].caller_id_lead, 12.5);
  // A name is kept in UTF-8 (the modem sends it in Latin-1) and counted in characters.
  EXPECT_EQ(s.events[5].name, "H\u00c9L\u00c8NE");
  // "before" as the last word, with no number behind it, gives a lead of 2 seconds.
  EXPECT_EQ(s.events[5].caller_id_lead, 2.0);
}

// Pins the value each setting has when a scenario does not mention it. Other tests lean on these,
// for example on ports 1 and 2 being there without a ports statement.
TEST(ScenarioParse, DefaultsWithoutStatements) {
  const Scenario s = ParseScenario(kStart, "x.scn");
  EXPECT_FALSE(s.has_limit);
  EXPECT_TRUE(s.mouse);
  EXPECT_FALSE(s.firstrun);
  EXPECT_EQ(s.ports, (std::vector<int>{1, 2}));
  EXPECT_EQ(s.modem_port, 1);
  EXPECT_EQ(s.printer_refusals, 0);
  // Stops the test when the cadence is missing, because the next line dereferences the pointer.
  ASSERT_NE(s.FindCadence("SL"), nullptr);
  EXPECT_EQ(s.FindCadence("SL")->pattern, (std::vector<double>{0.4, 0.2, 0.8, 0.2, 0.4, 4.0}));
  // A cycle is the sum of all bursts and gaps of the pattern: 0.8 + 0.4 + 0.8 + 4.0 = 6.0 seconds.
  EXPECT_DOUBLE_EQ(s.FindCadence("SS")->Cycle(), 6.0);
}

// With line_only set, the text needs no start statement: the date and the time come from the
// options, and the first "at" may be the first line.
TEST(ScenarioParse, LineOnlyUseTakesTheGivenStart) {
  ParseOptions options;
  options.line_only = true;
  // Year, month, day and weekday; 1 March 2024 was a Friday, which is 6 when Sunday is 1.
  options.start_date = {2024, 3, 1, 6};
  options.start_time = 10 * 3600.0;
  const Scenario s = ParseScenario("at +5 ring LL 1\nat 12:00:00 dialtone off\n", "line.scn", options);
  ASSERT_EQ(s.events.size(), 2u);
  // There is no earlier event, so "+5" counts from the given start: 36000 + 5. The next event has
  // a clock time, which is read from midnight of the start date and gives 43200.
  EXPECT_DOUBLE_EQ(s.events[0].time, 10 * 3600.0 + 5);
  EXPECT_DOUBLE_EQ(s.events[1].time, 12 * 3600.0);
}

// One scenario that must be refused. The fragment is a part of the message behind "expected", so a
// case can check the telling words without repeating the whole text.
struct BadCase {
  const char* text;
  int line;
  const char* fragment;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of BadCase.
// Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << testing_names::CaseText(c.fragment); }

// The two instantiations in this file, Table and DriveStatements, both run the test below, so a
// change to it affects both tables.
class ScenarioErrors : public ::testing::TestWithParam<BadCase> {};

// A case passes when ParseScenario throws a ScenarioError with the right line, prefix and
// fragment. An exception of another type is not caught here and makes gtest report a failure.
TEST_P(ScenarioErrors, NameTheFileLineAndWhatWasExpected) {
  const BadCase& c = GetParam();
  try {
    ParseScenario(c.text, "bad.scn");
    // Reached when the parser accepted the text; it ends the test as failed.
    FAIL() << "parsed: " << c.text;
  } catch (const ScenarioError& e) {
    const std::string what = e.what();
    EXPECT_EQ(e.line(), c.line) << what;
    // rfind with position 0 can match at the very front and nowhere else, so this is a test for a
    // prefix such as "bad.scn:2: expected".
    EXPECT_EQ(what.rfind("bad.scn:" + std::to_string(c.line) + ": expected", 0), 0u) << what;
    EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScenarioErrors,
    ::testing::Values(
        BadCase{"", 1, "start DATE TIME as the first statement"},
        BadCase{"# only a comment\nlimit 1996-07-05 14:00:00\n", 2, "start DATE TIME as the first statement"},
        BadCase{"start 1996-13-04 14:00:00\n", 1, "a date YYYY-MM-DD"},
        BadCase{"start 1996-02-30 14:00:00\n", 1, "a date YYYY-MM-DD"},
        BadCase{"start 1996-07-04 25:00:00\n", 1, "a time HH:MM:SS"},
        BadCase{"start 1996-07-04 14:0:00\n", 1, "a time HH:MM:SS"},
        BadCase{"start 1996-07-04\n", 1, "start DATE TIME"},
        BadCase{"start 1996-07-04 14:00:00\nat +0x10 ring LL 1\n", 2, "+SECONDS"},
        BadCase{"start 1996-07-04 14:00:00\nat +1e1 ring LL 1\n", 2, "+SECONDS"},
        BadCase{"start 1996-07-04 14:00:00\nat +.5 ring LL 1\n", 2, "+SECONDS"},
        BadCase{"start 1996-07-04 14:00:00\nat +5. ring LL 1\n", 2, "+SECONDS"},
        BadCase{"start 1996-07-04 14:00:00\nat +-5 ring LL 1\n", 2, "+SECONDS"},
        BadCase{"start 1996-07-04 14:00:1e1\n", 1, "a time HH:MM:SS"},
        BadCase{"start 1996-07-04 14:00:00\ncadence LL 2.0 0x4\n", 2, "a duration in seconds"},
        BadCase{"start 1996-07-04 14:00:00\nstart 1996-07-04 14:00:00\n", 2, "start only as the first statement"},
        BadCase{"start 1996-07-04 14:00:00\nlimit 1996-07-04 13:00:00\n", 2, "a limit after the start"},
        BadCase{"start 1996-07-04 14:00:00\nmouse maybe\n", 2, "yes or no"},
        BadCase{"start 1996-07-04 14:00:00\nfirstrun\n", 2, "yes or no"},
        BadCase{"start 1996-07-04 14:00:00\nports 1 5\n", 2, "port numbers 1-4"},
        BadCase{"start 1996-07-04 14:00:00\nports\n", 2, "port numbers 1-4"},
        BadCase{"start 1996-07-04 14:00:00\nmodem 7\n", 2, "a port number 1-4 or none"},
        BadCase{"start 1996-07-04 14:00:00\n\nmodem 3\n", 3, "the modem port among the ports"},
        BadCase{"start 1996-07-04 14:00:00\ncadence XX 1.0\n", 2, "pairs of burst and gap"},
        BadCase{"start 1996-07-04 14:00:00\ncadence XX 1.0 -2\n", 2, "a duration in seconds"},
        BadCase{"start 1996-07-04 14:00:00\nat 13:00:00 screen\n", 2, "a time at or after the start"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 ring LL 2\nat 14:01 ring LL 1\n", 3,
                "at or after the previous one"},
        BadCase{"start 1996-07-04 14:00:00\nat +x screen\n", 2, "+SECONDS"},
        BadCase{"start 1996-07-04 14:00:00\nat +1000000000000000000000000000000 screen\n", 2, "+SECONDS that stay before the year 10000"},
        BadCase{"start 1996-07-04 14:00:00\nat +250000000000 screen\nat +250000000000 screen\n", 3,
                "+SECONDS that stay before the year 10000"},
        BadCase{"start 1996-07-04 14:00:00\nat\n", 2, "a time, +SECONDS or DATE TIME"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 ring QQ 2\n", 2, "a known cadence"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 ring LL\n", 2, "a ring count"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 ring LL 0\n", 2, "a ring count"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 ring LL 4 from\n", 2, "a caller's number (digits, P or O)"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 ring LL 4 from \"5551212\"\n", 2, "a caller's number"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 ring LL 4 from 555x\n", 2, "a caller's number"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 ring LL 4 from 5551212 SMITH\n", 2,
                "from NUMBER [\"NAME\"] [broken] [before [SECONDS]] [raw] after the ring count"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 ring LL 4 by 5551212\n", 2, "from NUMBER"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 ring LL 4 from 5551212 \"\"\n", 2, "a caller's name of 1-15"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 ring LL 4 broken\n", 2, "from NUMBER before broken"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 ring LL 4 raw\n", 2, "from NUMBER before raw"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 ring LL 4 from 5551212 before 61\n", 2, "at most 60"},
        BadCase{"start 1996-07-04 14:00:00\nstatuslines maybe\n", 2, "yes or no"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 key F11\n", 2, "a key name"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 key\n", 2, "a key name"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 type hello\n", 2, "text in double quotes"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 type \"hello\n", 2, "a closing double quote"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 click 26 1\n", 2, "a row 1-25"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 click 5 81\n", 2, "a column 1-80"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 click 5 8 up\n", 2, "left, right or middle"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 dialtone maybe\n", 2, "on or off"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 busy x\n", 2, "a count of calls"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 signal KILL\n", 2, "a signal name"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 explode\n", 2, "an action"},
        BadCase{"start 1996-07-04 14:00:00\nprinter notready\n", 2, "a count of refused print jobs"},
        BadCase{"start 1996-07-04 14:00:00\nprinter notready 0\n", 2, "a count of refused print jobs"},
        BadCase{"start 1996-07-04 14:00:00\nprinter notready two\n", 2, "a count of refused print jobs"},
        BadCase{"start 1996-07-04 14:00:00\nprinter offline\n", 2, "printer ready or printer notready COUNT"},
        BadCase{"start 1996-07-04 14:00:00\nprinter\n", 2, "printer ready or printer notready COUNT"},
        BadCase{"start 1996-07-04 14:00:00\nprinter ready 3\n", 2, "the end of the line"},
        BadCase{"start 1996-07-04 14:00:00\nfrobnicate\n", 2, "a statement"},
        BadCase{"start 1996-07-04 14:00:00\nat 14:05 screen now\n", 2, "the end of the line"},
        BadCase{"start 1996-07-04 14:00:00\r\nat 14:05 carrier on off\r\n", 2, "the end of the line"}),
    [](const auto& info) { return testing_names::CaseName(info.param.fragment, info.index); });

// A key name as a scenario writes it, with its code and the spelling expected back. Name and
// spelling differ where the input is not in the standard form, as "alt-m" for ALT-M.
struct KeyCase {
  const char* name;
  int code;
  const char* written;  // how the transcript names it
};

// Has to stay beside KeyCase for gtest to find it, as with BadCase above.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << testing_names::CaseText(c.name); }

class KeyNames : public ::testing::TestWithParam<KeyCase> {};

// Checks both directions. The second call starts from the expected code and not from the result of
// the first, so a wrong lookup does not hide or cause a wrong spelling.
TEST_P(KeyNames, GiveTheBiosCodeAndTheTranscriptName) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(KeyCodeOfName(c.name), c.code) << c.name;
  EXPECT_EQ(KeyNameOfCode(c.code), c.written);
}

// Single characters keep their case ("a" and "Q" are their own codes), while named keys are read
// in either case and written in capitals. CTRL with a letter gives the letter's place in the
// alphabet, so CTRL-V is 22. Extended keys are 256 plus the scan code, written as a sum or in
// full: F1 is 256 + 59 = 315. The last case is one character in two UTF-8 bytes; it has one code
// and comes back as the same two bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyNames,
    ::testing::Values(KeyCase{"a", 'a', "a"}, KeyCase{"Q", 'Q', "Q"}, KeyCase{"5", '5', "5"},
                      KeyCase{"ENTER", kKeyEnter, "ENTER"}, KeyCase{"enter", kKeyEnter, "ENTER"},
                      KeyCase{"ESC", 27, "ESC"}, KeyCase{"TAB", 9, "TAB"}, KeyCase{"BKSP", 8, "BKSP"},
                      KeyCase{"SPACE", ' ', "SPACE"}, KeyCase{"UP", 256 + 72, "UP"}, KeyCase{"DOWN", 256 + 80, "DOWN"},
                      KeyCase{"LEFT", 331, "LEFT"}, KeyCase{"RIGHT", 333, "RIGHT"}, KeyCase{"HOME", 327, "HOME"},
                      KeyCase{"END", 335, "END"}, KeyCase{"INS", 338, "INS"}, KeyCase{"DEL", 339, "DEL"},
                      KeyCase{"PGUP", 256 + 73, "PGUP"}, KeyCase{"PGDN", 256 + 81, "PGDN"},
                      KeyCase{"F1", 315, "F1"}, KeyCase{"F10", 324, "F10"}, KeyCase{"SHIFT-TAB", 271, "SHIFT-TAB"},
                      KeyCase{"ALT-Q", 272, "ALT-Q"}, KeyCase{"alt-m", 256 + 50, "ALT-M"},
                      KeyCase{"ALT-1", 256 + 120, "ALT-1"}, KeyCase{"CTRL-A", 1, "CTRL-A"},
                      KeyCase{"CTRL-V", 22, "CTRL-V"}, KeyCase{"CTRL-Z", 26, "CTRL-Z"},
                      KeyCase{"CTRL-LEFT", 371, "CTRL-LEFT"}, KeyCase{"CTRL-RIGHT", 372, "CTRL-RIGHT"},
                      KeyCase{"CTRL-END", 373, "CTRL-END"}, KeyCase{"CTRL-HOME", 375, "CTRL-HOME"},
                      KeyCase{"\xc3\xa4", 132, "\xc3\xa4"}),
    [](const auto& info) { return testing_names::CaseName(info.param.name, info.index); });

// gtest lists the table above as Table/KeyNames, so this plain test forms a suite of its own
// beside it.
TEST(KeyNames, UnknownNamesAreRefused) {
  // F0 and F11 lie on either side of F1 to F10, and "ab" is neither a key name nor a single
  // character. The answer is -1 since 0 and up could be taken for a key code.
  for (const char* name : {"", "F0", "F11", "ALT-%", "CTRL-1", "FOO", "ab"}) {
    EXPECT_EQ(KeyCodeOfName(name), -1) << name;
  }
}

// ---- drives ----

TEST(ScenarioDrives, FoldersImagesNoneAndDisksChangedLater) {
  // Drive letters are taken in either case, with or without a colon. The last statement is an
  // event, so it must leave the drives at the start as they are.
  const Scenario s = ParseScenario(
      "start 1996-07-04 14:00:00\ndrive a: folder floppy\ndrive B image boot.img\ndrive C none\n"
      "notready A 2\ncomspec dos/COMMAND.COM\nat +5 drive A folder other\n",
      "drives.scn");
  ASSERT_NE(s.FindDrive('A'), nullptr);
  EXPECT_EQ(s.FindDrive('A')->kind, DriveKind::kFolder);
  // Still the first folder: the change to "other" waits in the event list until its time.
  EXPECT_EQ(s.FindDrive('A')->path, "floppy");
  // The notready statement adds its count to the drive set up earlier in the text.
  EXPECT_EQ(s.FindDrive('A')->not_ready, 2);
  EXPECT_EQ(s.FindDrive('B')->kind, DriveKind::kImage);
  EXPECT_EQ(s.FindDrive('B')->path, "boot.img");
  // A drive declared as none has an entry of its own, which replaces the default C:. A letter that
  // is not mentioned, like D below, has no entry, and the lookup gives nullptr.
  EXPECT_EQ(s.FindDrive('C')->kind, DriveKind::kNone);
  EXPECT_EQ(s.FindDrive('D'), nullptr);
  EXPECT_EQ(s.comspec, "dos/COMMAND.COM");
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_EQ(s.events[0].kind, EventKind::kDrive);
  EXPECT_EQ(s.events[0].drive.letter, 'A');
  EXPECT_EQ(s.events[0].drive.path, "other");
  // Without statements C: is the current directory and there is no floppy.
  const Scenario plain = ParseScenario("start 1996-07-04 14:00:00\n", "plain.scn");
  // Here C: comes from the defaults, as no drive statement was read.
  EXPECT_EQ(plain.FindDrive('C')->kind, DriveKind::kFolder);
  EXPECT_EQ(plain.FindDrive('C')->path, ".");
  EXPECT_EQ(plain.FindDrive('A'), nullptr);
}

// More cases for the error test above, under a prefix of their own so that the names do not clash
// with Table. Without a name function gtest numbers them. The last case shows that a drive change
// in an event is checked for its path like the statement is.
INSTANTIATE_TEST_SUITE_P(
    DriveStatements, ScenarioErrors,
    ::testing::Values(BadCase{"start 1996-07-04 14:00:00\ndrive 1 folder a\n", 2, "a drive letter A-Z"},
                      BadCase{"start 1996-07-04 14:00:00\ndrive A disk a\n", 2, "folder PATH, image PATH or none"},
                      BadCase{"start 1996-07-04 14:00:00\ndrive A folder\n", 2, "a path after folder"},
                      BadCase{"start 1996-07-04 14:00:00\ndrive A none x\n", 2, "the end of the line"},
                      BadCase{"start 1996-07-04 14:00:00\nnotready A 0\n", 2, "notready LETTER CHECKS"},
                      BadCase{"start 1996-07-04 14:00:00\nnotready A\n", 2, "notready LETTER CHECKS"},
                      BadCase{"start 1996-07-04 14:00:00\ncomspec\n", 2, "comspec FILE"},
                      BadCase{"start 1996-07-04 14:00:00\nat +1 drive A image\n", 2, "a path after image"}));

}  // namespace
}  // namespace tv::sim
