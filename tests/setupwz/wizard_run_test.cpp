// Whole runs: answer sequences and the PRIVATE.CFG and NOTES.TV they give.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "line/config.h"
#include "tests/setupwz/setupwz_test_util.h"

namespace tv::setupwz::testing {
namespace {

// Answers the wizard's pages with keys and compares the files left in the scratch folder with text
// built here. The expectation starts as the 66 lines of the all-"no" run; a table row names the
// pages answered differently, the lines that then change, and the notes that join the title and
// the timing note. The line constants must match the order AllNoFile builds. Further runs read the
// configuration back through the parser, send the notes to a printer, meet one that is not ready,
// and replace old files. Week supplies a schedule's seven day lines, weekend first and last.
std::vector<std::string> Week(const std::string& weekend, const std::string& weekday) {
  return {weekend, weekday, weekday, weekday, weekday, weekday, weekend};
}

// PRIVATE.CFG of the all-"no" run, written out from the file's layout.
std::vector<std::string> AllNoFile() {
  // Numbers carry a blank in the sign's place and one behind, which is why 0 is "= 0 " here while
  // -1 shows as "=-1 " in the changed lines below.
  std::vector<std::string> f = {
      "COMPORT= 1 ",
      "MODEM INIT STRING=L1M2",
      "ANSWERING MACHINE ANSWERS ON RING COUNT= 0 ",
      "LOG ANSWERING MACHINE CALLS= 0 ",
      "LOG ALL CALLS= 0 ",
      "LOG FILE NAME$=LINEX.LOG",
      "RESET LOG FILE= 3 ",
      "FORWARDING= 0 ",
      "NOTIFY= 0 ",
      "ANSWER, BEEP, HANGUP= 0 ",
  };
  const auto section = [&f](const std::string& heading, const std::string& day) {
    f.push_back(heading);
    for (int d = 0; d < 7; ++d) f.push_back(day);
  };
  // A section not in use has two blanks after the second number, one in use a single blank, even
  // when its times are 0: compare the " 0  0 \"\"" lines in kRuns. The two sections without quotes
  // hold times only.
  section("FORWARD SCHEDULE/NUMBERS", " 0  0  \"\"");
  section("NOTIFY SCHEDULE/NUMBERS", " 0  0  \"\"");
  section("ANSWER, BEEP, HANGUP SCHEDULE", " 0  0  ");
  section("WAKE-UP SCHEDULE", " 0  0  \"\"");
  section("ABORT SCHEDULE", " 0  0  ");
  for (const char* line : {"WAKE UP= 0 ", "ABORT= 0 ", "FOREGROUND COLOR= 1 ", "BACKGROUND COLOR= 7 ",
                           "DELAY ADJUST= .1 ", "PRIVATE FORWARDING= 0 ", "NOTIFY MESSAGE=",
                           "RING CADENCE= 1 ", "LL/SS/LS RING1, PAUSE1, RING2, PAUSE2",
                           "  86399  86399  86399  86399 ", "  86399  86399  86399  86399 ",
                           "  86399  86399  86399  86399 ", "MAXIMUM NOTIFY ATTEMPTS= 3 ",
                           "MINIMUM NOTIFY ATTEMPTS= 1 ", "TYPE OF DIAL= 1 ", "FALLBACK= 1 "}) {
    f.push_back(line);
  }
  return f;
}

// Line numbers (from 1) of the file's sections: their first day line.
constexpr int kForwardDays = 12;
// A section is a heading and seven days, so the next one's first day is 8 lines on: 12 + 8 = 20.
constexpr int kNotifyDays = 20;
constexpr int kPrivacyDays = 28;
constexpr int kWakeUpDays = 36;
constexpr int kAbortDays = 44;
constexpr int kWakeUpLine = 51;
constexpr int kAbortLine = 52;
constexpr int kForegroundLine = 53;
constexpr int kBackgroundLine = 54;
constexpr int kPrivateForwardingLine = 56;
constexpr int kNotifyMessageLine = 57;
constexpr int kCadenceLine = 58;

struct Change {
  int line = 0;  // from 1; a section's first day line with seven lines
  std::vector<std::string> text;
};

// First lines of the notes records, and their line counts.
struct NotesRecord {
  const char* first_line;
  // Matches the count in the record's header in the text store, as 16 does in 03011603; the test
  // steps through NOTES.TV by it.
  int lines;
};
const NotesRecord kTitle{"      T E L V I G I L   N O T E S", 10};
const NotesRecord kForwardingNote{"Call forwarding: ask your telephone company what it charges for each", 4};
const NotesRecord kNotifyNote{"Notify: when you have checked your messages from another telephone,", 7};
const NotesRecord kPrivateNote{"Private forwarding: your private callers must call your number, let", 5};
const NotesRecord kTimingNote{"The ring timing values in the configuration file are estimates.", 16};

struct RunCase {
  // Becomes part of the test's name, so letters and digits only, and no two alike.
  const char* name;
  // Keyed by the page names of kPages; RunSteps ignores a name that is not there. An entry
  // replaces all of that page's default keys, so it must also hold those that leave the page.
  std::map<std::string, Keys> keys;
  std::vector<Change> changes;
  std::vector<NotesRecord> notes;  // besides the title and the timing note
  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

const std::string kBlank14 = "              ";

// Schedule times are minutes after midnight: 540 is 9:00 and 1020 is 17:00. A typed forwarding
// number is padded with blanks to 14 characters and reaches only the day group it was typed for. A
// foreground equal to the background gets 8 added, whichever was chosen last: background L makes
// both 1, so the foreground becomes 9; W and H make both 7, giving 15. A case without changes,
// such as ModemInitEscKeepsSuggestion, expects the all-"no" file as it is.
const RunCase kRuns[] = {
    {"AllNo", {}, {}, {}},
    {"AnsweringMachineFiveRingsMachineLog",
     {{"machine", {"Y", "C", "5"}}, {"log", {"M"}}},
     {{3, {"ANSWERING MACHINE ANSWERS ON RING COUNT= 5 "}}, {4, {"LOG ANSWERING MACHINE CALLS=-1 "}}},
     {}},
    {"LogAllCalls", {{"log", {"A"}}}, {{5, {"LOG ALL CALLS=-1 "}}}, {}},
    {"WakeUpOnSecondLineWithDefaults",
     {{"second", {"Y", "Y", "Q"}}},
     {{kWakeUpDays, Week(" 540  545 \"\"", " 420  435 \"\"")}, {kWakeUpLine, {"WAKE UP=-1 "}}},
     {}},
    {"SecondLineWithoutWakeUp", {{"second", {"Y", "N"}}}, {}, {}},
    {"ForwardingWithTypedNumber",
     {{"forwarding", {"C", "Y", "Y", "T", "ESC", "\"5551234\"", "ENTER", "Q", "N"}}},
     {{8, {"FORWARDING=-1 "}},
      {kForwardDays, Week(" 840  1020 \"\"", " 540  1020 \"5551234       \"")}},
     {kForwardingNote}},
    {"PrivateForwardingBackUpToSchedule",
     {{"forwarding", {"C", "Y", "Y", "Q", "B", "S", "T", "ESC", "\"555 0100\"", "ENTER", "Q"}}},
     {{kForwardDays, Week(" 840  1020 \"555 0100      \"", " 540  1020 \"\"")},
      {kPrivateForwardingLine, {"PRIVATE FORWARDING=-1 "}}},
     {kForwardingNote, kPrivateNote}},
    {"PrivateForwardingHaveSetScheduleAfterRefusal",
     {{"forwarding", {"C", "Y", "N", "P"}}},
     {{kForwardDays, Week(" 0  0 \"\"", " 0  0 \"\"")}, {kPrivateForwardingLine, {"PRIVATE FORWARDING=-1 "}}},
     {kForwardingNote, kPrivateNote}},
    {"PrivateForwardingKeepsForwarding",
     {{"forwarding", {"C", "Y", "Y", "Q", "P"}}},
     {{8, {"FORWARDING=-1 "}},
      {kForwardDays, Week(" 840  1020 \"\"", " 540  1020 \"\"")},
      {kPrivateForwardingLine, {"PRIVATE FORWARDING=-1 "}}},
     {kForwardingNote, kPrivateNote}},
    {"NotifyByTelephone",
     {{"notify", {"Y", "Q", "T"}}},
     {{9, {"NOTIFY=-1 "}},
      {kNotifyDays, Week(" 840  1020 \"\"", " 540  1020 \"\"")},
      {kNotifyMessageLine, {"NOTIFY MESSAGE=,,,,,9191,9191"}}},
     {kNotifyNote}},
    {"NotifyByPagerWithTypedNumber",
     {{"notify", {"Y", "Q", "P", "\"555-0100\"", "ENTER"}}},
     {{9, {"NOTIFY=-1 "}},
      {kNotifyDays, Week(" 840  1020 \"\"", " 540  1020 \"\"")},
      {kNotifyMessageLine, {"NOTIFY MESSAGE=555-0100"}}},
     {kNotifyNote}},
    {"ForeignCadence", {{"cadence", {"F"}}}, {{kCadenceLine, {"RING CADENCE= 2 "}}, {66, {"FALLBACK= 2 "}}}, {}},
    {"PulseDialNoBusyDetection",
     {{"dial", {"P"}}, {"busy", {"N"}}},
     {{63, {"MAXIMUM NOTIFY ATTEMPTS= 9 "}}, {64, {"MINIMUM NOTIFY ATTEMPTS= 3 "}}, {65, {"TYPE OF DIAL= 2 "}}},
     {}},
    {"BackgroundEqualToForegroundBrightensIt",
     {{"colours", {"L", "0"}}},
     {{kForegroundLine, {"FOREGROUND COLOR= 9 "}}, {kBackgroundLine, {"BACKGROUND COLOR= 1 "}}},
     {}},
    {"ForegroundEqualToBackgroundIsBright",
     {{"colours", {"W", "H", "0"}}},
     {{kForegroundLine, {"FOREGROUND COLOR= 15 "}}},
     {}},
    {"ForegroundAndBackgroundChosen",
     {{"colours", {"R", "K", "0"}}},
     {{kForegroundLine, {"FOREGROUND COLOR= 0 "}}, {kBackgroundLine, {"BACKGROUND COLOR= 4 "}}},
     {}},
    {"AbortAndPrivacyWithDefaults",
     {{"abort", {"Y", "Q"}}, {"privacy", {"Y", "Q"}}},
     {{10, {"ANSWER, BEEP, HANGUP=-1 "}},
      {kPrivacyDays, Week(" 1140  1200 ", " 1080  1140 ")},
      {kAbortDays, Week(" 0  0 ", " 0  1080 ")},
      {kAbortLine, {"ABORT=-1 "}}},
     {}},
    {"ModemInitExtended",
     {{"init", {"Y", "END", "\"X4\"", "ENTER"}}},
     {{2, {"MODEM INIT STRING=L1M2X4"}}},
     {}},
    {"ModemInitEscKeepsSuggestion",
     {{"init", {"Y", "\"Z\"", "ESC"}}},
     {},
     {}},
};

// The leading :: is needed because this namespace is itself called testing. Each table row runs in
// its own fixture and so in its own scratch folder.
class WizardRuns : public SetupwzRunTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(WizardRuns, WriteTheFilesTheAnswersGive) {
  const RunCase& c = GetParam();
  // A scenario that runs out of input returns 124, so a page that wants one key more stops the
  // test here, with the transcript, before files are compared.
  ASSERT_EQ(Run("", RunSteps(c.keys)), 0) << Transcript();

  std::vector<std::string> expected = AllNoFile();
  for (const Change& change : c.changes) {
    for (std::size_t i = 0; i < change.text.size(); ++i) {
      expected[static_cast<std::size_t>(change.line - 1) + i] = change.text[i];
    }
  }
  const auto cfg = File("PRIVATE.CFG");
  ASSERT_TRUE(cfg.has_value());
  EXPECT_EQ(cfg->substr(cfg->size() - 2), "\r\n");
  const std::vector<std::string> lines = test::TextLines(*cfg);
  ASSERT_EQ(lines.size(), 66u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i], expected[i]) << "PRIVATE.CFG line " << i + 1;
  }

  const auto notes = File("NOTES.TV");
  ASSERT_TRUE(notes.has_value());
  EXPECT_EQ(notes->find('\f'), std::string::npos);
  const std::vector<std::string> note_lines = test::TextLines(*notes);
  std::vector<NotesRecord> records = {kTitle};
  // In the store's order: forwarding, notify, private forwarding.
  for (const NotesRecord& r : {kForwardingNote, kNotifyNote, kPrivateNote}) {
    for (const NotesRecord& wanted : c.notes) {
      // Compares the pointers, not the text: the copies in the table hold the same first_line as
      // the constants. Having the constants in the outer loop fixes the order, however a case
      // lists its notes.
      if (wanted.first_line == r.first_line) records.push_back(r);
    }
  }
  records.push_back(kTimingNote);
  // The line where the next record must begin. With forwarding and private forwarding, the title
  // is at 0, forwarding at 10, private forwarding at 14 and timing at 19, and the file has 35
  // lines in all.
  std::size_t at = 0;
  for (const NotesRecord& r : records) {
    ASSERT_LT(at, note_lines.size());
    EXPECT_EQ(note_lines[at], r.first_line);
    at += static_cast<std::size_t>(r.lines);
  }
  EXPECT_EQ(note_lines.size(), at);
  // The keys the notes name are those of TELVIG's menus: C for Configure on
  // the main menu, then G (LL Ring Config) or H (SS Ring Config).
  EXPECT_NE(notes->find("choose Configure, key [C], then (G) for the\r\n"), std::string::npos) << *notes;
  EXPECT_NE(notes->find("normal pattern, or (H) when you live abroad"), std::string::npos) << *notes;
  EXPECT_EQ(test::FileNames(Path("")), (std::vector<std::string>{"NOTES.TV", "PRIVATE.CFG"}))
      << "nothing but the two files in the folder";
}

INSTANTIATE_TEST_SUITE_P(Answers, WizardRuns, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// TELVIG's own reader takes PRIVATE.CFG as the record the answers mean.
TEST_F(SetupwzRunTest, PrivateConfigurationReadsAsTheAnswersRecord) {
  // The modem sits on the second port, and the search is given 30 extra seconds instead of 14:
  // Steps sends C 31 seconds after S.
  ASSERT_EQ(Run("ports 1 2\nmodem 2\n",
                RunSteps({{"search", {"S", "+30", "C"}},
                          {"machine", {"Y", "C", "6"}},
                          {"cadence", {"F"}},
                          {"forwarding", {"C", "Y", "Y", "T", "ESC", "\"555,1212\"", "ENTER", "Q", "N"}},
                          {"notify", {"Y", "Q", "P", "\"555-0100\"", "ENTER"}}})),
            0);
  Configuration config;
  ParseConfiguration(*File("PRIVATE.CFG"), config);
  EXPECT_EQ(config.comport, 2);
  EXPECT_EQ(config.modem_init_string, "L1M2");
  EXPECT_EQ(config.answering_machine_answers_on_ring_count, 6);
  EXPECT_EQ(config.log_file_name, "LINEX.LOG");
  EXPECT_EQ(config.reset_log_file, 3);
  EXPECT_EQ(config.forwarding, -1);
  EXPECT_EQ(config.notify, -1);
  EXPECT_EQ(config.forward_schedule[1].on, 540);
  EXPECT_EQ(config.forward_schedule[1].off, 1020);
  // The number comes back with its padding: 8 characters typed and 6 blanks.
  EXPECT_EQ(config.forward_schedule[1].number, "555,1212      ");
  EXPECT_EQ(config.forward_schedule[0].on, 840);
  EXPECT_EQ(config.forward_schedule[6].number, "");
  EXPECT_EQ(config.notify_message, "555-0100");
  EXPECT_FLOAT_EQ(config.delay_adjust, 0.1f);
  EXPECT_EQ(config.ring_cadence, 2);
  EXPECT_EQ(config.fallback, 2);
  EXPECT_EQ(config.ring_timing_table[0][0], kUntrainedTiming);
  // Read and written again by TELVIG, only the forms of the day lines of
  // the sections that are off and the timing rows change.
  const std::vector<std::string> again = test::TextLines(FormatConfiguration(config));
  const std::vector<std::string> ours = test::TextLines(*File("PRIVATE.CFG"));
  ASSERT_EQ(again.size(), ours.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    // With position 0, rfind tests for a prefix. The two blanks after the second 0 pick out the
    // sections not in use, so day lines of the sections in use are still compared.
    if (ours[i].rfind(" 0  0  ", 0) == 0 || ours[i].rfind("  86399", 0) == 0) continue;
    EXPECT_EQ(again[i], ours[i]) << "line " << i + 1;
  }
}

TEST_F(SetupwzRunTest, NotesToThePrinterEndWithAFormFeedAndWriteNoFile) {
  ASSERT_EQ(Run("", RunSteps({{"notes", {"P"}}})), 0);
  EXPECT_FALSE(File("NOTES.TV").has_value());
  EXPECT_TRUE(File("PRIVATE.CFG").has_value());
  // One job: the notes' 26 lines (title and timing note), then the form
  // feed.
  std::vector<std::string> job;
  // Collects from PRINT JOB up to FORMFEED. Lines no longer than the time stamp hold no event text
  // and are passed over, which also keeps substr within the line.
  for (const std::string& line : test::TextLines(Transcript())) {
    if (line.size() <= test::kStampWidth) continue;
    const std::string what = line.substr(test::kStampWidth);
    if (what == "PRINT JOB" || !job.empty()) job.push_back(what);
    if (what == "FORMFEED") break;
  }
  ASSERT_EQ(job.size(), 1u + 26u + 1u);
  EXPECT_EQ(job[1], "PRN       T E L V I G I L   N O T E S");
  EXPECT_EQ(job[25], "PRN or rename PRIVATE.CFG to LINEX.CFG.  Please read the manual.");
  // The last line of the notes is blank, so only the device name is left.
  EXPECT_EQ(job[26], "PRN");
  EXPECT_EQ(job.back(), "FORMFEED");
  EXPECT_EQ(Count("PRINT JOB"), 1);
}

// A printer that is not ready ends the run on the fatal screen, before
// PRIVATE.CFG.
TEST_F(SetupwzRunTest, PrinterNotReadyIsFatal) {
  // After P the run gets 6 seconds to reach the fatal screen, which is dumped before X is pressed.
  ASSERT_EQ(Run("printer notready 1\n", RunSteps({{"notes", {"P", "+5", "screen", "X"}}})), 255);
  EXPECT_EQ(Count("PRINTER NOT READY"), 1);
  EXPECT_EQ(Count("PRINT JOB"), 0);
  EXPECT_NE(ScreenDump(1)[11].find("error 72 occurred in SETUPWZ at address 5302 to"), std::string::npos);
  // The notes page comes before the write page, so the failure leaves neither file behind.
  EXPECT_FALSE(File("PRIVATE.CFG").has_value());
  EXPECT_FALSE(File("NOTES.TV").has_value());
}

TEST_F(SetupwzRunTest, ReplacesAnOldFileWhole) {
  // Appending to the leftovers would show: 67 lines in the first file, and "old notes" as the
  // first line of the second.
  Put("PRIVATE.CFG", "old\r\n");
  Put("NOTES.TV", "old notes\r\n");
  ASSERT_EQ(Run("", RunSteps({})), 0);
  EXPECT_EQ(test::TextLines(*File("PRIVATE.CFG")).size(), 66u);
  EXPECT_EQ(test::TextLines(*File("NOTES.TV"))[0], kTitle.first_line);
}

}  // namespace
}  // namespace tv::setupwz::testing
