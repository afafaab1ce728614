// The modem search, ring timing, the quits and the fatal error screen, in
// whole runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line/config.h"
#include "tests/setupwz/setupwz_test_util.h"
#include "tests/support/forwarding_files.h"
#include "tests/support/forwarding_ports.h"

namespace tv::setupwz::testing {
namespace {

// Plays whole runs of the setup program on a simulated machine and judges them by exit code,
// screen dumps, transcript and the files left behind. A test builds a key script, usually the
// normal one with the keys of one page replaced, and hands it to Run; Transcript, Count,
// ScreenDump and File then describe that run, so they come after it. For failures, a callback
// given to Run swaps the machine's ports, files or printer for a double that throws DosError. The
// double belongs to the test, which keeps it alive through the run and can read its counters
// afterwards.
const Keys kToSearch = {"C", "C", "C", "C"};

// Joins the rows of a dump so that a failed comparison prints a readable screen.
std::string RowsOf(const std::vector<std::string>& rows) {
  std::string out;
  for (const auto& r : rows) out += r + "\n";
  return out;
}

// --- modem search ---------------------------------------------------------

struct SearchCase {
  const char* name;
  // Empty means the default machine, whose modem answers on COM1, as the first case shows.
  const char* machine;  // ports and modem
  Keys search;          // keys of the search page
  int port;             // COMPORT written
  // Index 0 is COM1. A port that stays silent gets two "AT", the one that answers gets one, and a
  // missing port or one after the find gets none. With ports 1, 2 and 4 and the modem on 4 this
  // gives 2, 2, 0, 1.
  std::vector<int> at_counts;  // "AT" sent to COM1-COM4
  friend void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }
};

const SearchCase kSearches[] = {
    {"ModemOnCom1", "", {"S", "+14", "C"}, 1, {1, 0, 0, 0}},
    {"ModemOnCom2", "ports 1 2\nmodem 2\n", {"S", "+20", "C"}, 2, {2, 1, 0, 0}},
    {"MissingCom3IsPassedOver", "ports 1 2 4\nmodem 4\n", {"S", "+40", "C"}, 4, {2, 2, 0, 1}},
    // Row 6 is the middle of the COM buttons; a click on COM3 searches too.
    {"ClickOnAComButtonSearches", "ports 1 2 3\nmodem 3\n", {"!click 6 45", "+40", "C"}, 3, {2, 2, 1, 0}},
};

// The run fixture is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second test base.
class ModemSearch : public SetupwzRunTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(ModemSearch, FindsThePortWhoseModemAnswers) {
  const SearchCase& c = GetParam();
  // The run has to succeed before the next line may dereference PRIVATE.CFG.
  ASSERT_EQ(Run(c.machine, RunSteps({{"search", c.search}})), 0) << Transcript();
  // The port number is followed by a blank in the file, and the comparison includes it.
  EXPECT_EQ(test::TextLines(*File("PRIVATE.CFG"))[0], "COMPORT= " + std::to_string(c.port) + " ");
  for (int n = 1; n <= 4; ++n) {
    // The line end in the pattern keeps longer commands such as ATZ or ATE0Q1 out of the count.
    EXPECT_EQ(Count("COM" + std::to_string(n) + " > AT\n"), c.at_counts[static_cast<std::size_t>(n - 1)])
        << "COM" << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Ports, ModemSearch, ::testing::ValuesIn(kSearches),
                         [](const auto& info) { return std::string(info.param.name); });

// COM1 fails with a DOS error number when it is opened or written to.
struct FailingCom1 : test::ForwardingPorts {
  FailingCom1(Ports& real, int open_error, int write_error)
      : ForwardingPorts(real), open_error_(open_error), write_error_(write_error) {}
  void Open(const std::string& open_text) override {
    // Searching backwards from position 0 makes this a prefix test, so only open texts that begin
    // with COM1: fail. The throw comes before forwarding, so the real port is never opened.
    if (open_error_ != 0 && open_text.rfind("COM1:", 0) == 0) throw DosError(open_error_, 0, "COM1");
    ForwardingPorts::Open(open_text);
  }
  void Write(int port, const std::string& bytes) override {
    // With open_error 0 the open goes through and the failure first appears when bytes are sent,
    // as with a device that vanishes after opening.
    if (write_error_ != 0 && port == 1) throw DosError(write_error_, 0, "gone");
    ForwardingPorts::Write(port, bytes);
  }

 private:
  int open_error_, write_error_;
};

struct FailingPortCase {
  const char* name;
  // Zero switches that failure off.
  int open_error, write_error;
  int exit_code;  // 0: the search went on to COM2's modem
  friend void PrintTo(const FailingPortCase& c, std::ostream* os) { *os << c.name; }
};

// The first two failures make the search go on to COM2; the third shows that an open error outside
// the tolerated ones still ends the run with 255.
const FailingPortCase kFailingPorts[] = {
    // A modem unplugged, a driver error: nobody would see a reopen.
    {"DeviceFailsOnWrite", 0, kDeviceIo, 0},
    // The device belongs to a group this user is not in (EACCES).
    {"MayNotBeOpened", kPermissionDenied, 0, 0},
    // Any other failure of the open is still the fatal error screen.
    {"OtherOpenFailureIsFatal", kPathFileAccess, 0, 255},
};

class FailingCom1Search : public SetupwzRunTest, public ::testing::WithParamInterface<FailingPortCase> {};

TEST_P(FailingCom1Search, IsPassedOverLikeAPortWithoutAModem) {
  const FailingPortCase& c = GetParam();
  // Declared outside the callback, because the machine handed back to Run refers to the double for
  // the whole run.
  std::unique_ptr<FailingCom1> ports;
  // The same script serves both outcomes: "screen" dumps either the found page or the fatal
  // screen, and the last key leaves whichever one is showing.
  const int code = Run("ports 1 2\nmodem 2\n", RunSteps({{"search", {"S", "+20", "screen", "C"}}}),
                       SetupwzTextItems(), [&](const Machine& m) {
                         ports = std::make_unique<FailingCom1>(m.ports, c.open_error, c.write_error);
                         return WithPorts(m, *ports);
                       });
  ASSERT_EQ(code, c.exit_code) << Transcript();
  const auto rows = ScreenDump(1);
  // Rows are indexed below, so a missing dump has to stop the test. Dump rows count from 0:
  // rows[8] is the ninth screen row.
  ASSERT_EQ(rows.size(), 25u);
  if (c.exit_code == 0) {
    EXPECT_EQ(rows[8], FramedRow(6, "│           I found your modem attached at this COM port.           │"));
    EXPECT_EQ(test::TextLines(*File("PRIVATE.CFG"))[0], "COMPORT= 2 ");
  } else {
    EXPECT_EQ(rows[6], CentredRow("An unrecoverable error has been detected with SETUPWZ."));
    EXPECT_FALSE(File("PRIVATE.CFG").has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Failures, FailingCom1Search, ::testing::ValuesIn(kFailingPorts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupwzRunTest, FoundPageShowsThePortAndWaitsForContinueOnly) {
  Keys keys = kToSearch;
  for (const char* k : {"S", "+20", "screen", "Y", "ENTER", "screen"}) keys.push_back(k);
  // 124 is the result when the script runs out while the program still waits for a key, so neither
  // Y nor ENTER can have left the page.
  ASSERT_EQ(Run("ports 1 2\nmodem 2\n", Steps(keys)), 124);
  const auto found = ScreenDump(1);
  ASSERT_EQ(found.size(), 25u);
  // COM2 stays; the found button centred from row 8, Continue from row 12.
  EXPECT_EQ(found[5], FramedRow(32, "║ COM2 ║"));
  // Drawn pressed: single lines.
  EXPECT_EQ(found[7], FramedRow(6, "┌" + test::Repeat("─", 67) + "┐"));
  EXPECT_EQ(found[8], FramedRow(6, "│           I found your modem attached at this COM port.           │"));
  EXPECT_EQ(found[9], FramedRow(6, "│ You might want to write this down in case you need to know later. │"));
  EXPECT_EQ(found[12], FramedRow(34, "║ Continue ║"));
  // The second dump is taken after Y and ENTER; equality shows that they changed nothing on the
  // screen.
  EXPECT_EQ(ScreenDump(2), found) << RowsOf(ScreenDump(2));
}

TEST_F(SetupwzRunTest, NoModemTwoFullRoundsThenTheQuitPage) {
  Keys keys = kToSearch;
  // The first S runs a full round over the four ports and leads to the page that offers another
  // try; the second round ends on the quit page.
  for (const char* k : {"S", "+40", "screen", "S", "+40", "screen", "Q"}) keys.push_back(k);
  ASSERT_EQ(Run("ports 1 2 3 4\nmodem none\n", Steps(keys)), 0);
  const auto strange = ScreenDump(1);
  EXPECT_EQ(strange[13], CentredRow("This is strange, but we didn't find your modem responding at any"));
  EXPECT_EQ(strange[16], CentredRow("Press [S] or click and I will try again."));
  const auto no_luck = ScreenDump(2);
  EXPECT_EQ(no_luck[4], CentredRow("Still no luck.  Your COM port may have conflicts with others"));
  EXPECT_EQ(no_luck[6], CentredRow("Please read the `Problems' section in the manual."));
  EXPECT_EQ(no_luck[9], FramedRow(34, "║ Quitting ║"));
  // Eight ports tried, each with two "AT" and their full 3 s.
  EXPECT_EQ(Count(" > AT\n"), 16);
  EXPECT_EQ(Count("TONE 100 "), 8);
  EXPECT_FALSE(File("PRIVATE.CFG").has_value());
  EXPECT_FALSE(File("NOTES.TV").has_value());
  // The quit page stays on the screen.
  EXPECT_EQ(Row(5), no_luck[4]);
}

// --- ring timing ----------------------------------------------------------

TEST_F(SetupwzRunTest, TimesTheNormalPatternFromATestCall) {
  // The first dump shows the page waiting for the call, the second shows it once the rings are
  // timed.
  ASSERT_EQ(Run("", RunSteps({{"timing", {"N", "screen", "+5", "!ring LL 3", "+25", "screen", "Q"}}})),
            0)
      << Transcript();
  EXPECT_EQ(ScreenDump(1)[23], CentredRow("Waiting for Normal Ring - Key to Escape"));
  // The waiting message has to be gone from the row, leaving only the frame.
  EXPECT_EQ(ScreenDump(2)[23], FramedRow(2, ""));
  Configuration config;
  ParseConfiguration(*File("PRIVATE.CFG"), config);
  // A long ring is 2 s of sound and 4 s of silence. Two such pairs are stored, which is why the
  // line can be picked up at the third burst.
  const float expected[4] = {2.0f, 4.0f, 2.0f, 4.0f};
  // The times are measured during the run, so they are compared with a tolerance and not exactly.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(config.ring_timing_table[0][i], expected[i], 0.06f);
  // Timing one pattern must leave the other rows of the table at their untrained value.
  EXPECT_EQ(config.ring_timing_table[1][0], kUntrainedTiming);
  EXPECT_EQ(config.ring_timing_table[2][3], kUntrainedTiming);
  // No modem reset: quiet mode, off-hook at the third burst, hang up.
  const std::string& t = Transcript();
  EXPECT_EQ(Count("COM1 > ATZ"), 0);
  const std::size_t quiet = t.find("COM1 > ATE0Q1");
  const std::size_t offhook = t.find("COM1 > ATH1");
  const std::size_t hangup = t.find("COM1 > ATE1Q0H0");
  // Without this check a missing off-hook command would pass the next comparison, because npos is
  // larger than any position.
  ASSERT_NE(offhook, std::string::npos) << t;
  EXPECT_LT(quiet, offhook);
  EXPECT_LT(offhook, hangup);
  // Each open of the port needs its close; the next test holds the cancelled wait to the same
  // rule.
  EXPECT_EQ(Count("COM1 OPEN"), Count("COM1 CLOSE"));
}

TEST_F(SetupwzRunTest, KeyBeforeTheFirstBurstLeavesThePatternUntimed) {
  // X arrives before the ring does and ends the wait, so the burst that follows finds nobody
  // timing it.
  ASSERT_EQ(Run("", RunSteps({{"timing", {"S", "+5", "X", "!ring SS 3", "+20", "Q"}}})), 0);
  const std::vector<std::string> lines = test::TextLines(*File("PRIVATE.CFG"));
  // All four times of this pattern are still the untimed value.
  EXPECT_EQ(lines[60], "  86399  86399  86399  86399 ");
  EXPECT_EQ(Count("ATH1"), 0);
  EXPECT_EQ(Count("COM1 OPEN"), Count("COM1 CLOSE"));
}

// --- quits ----------------------------------------------------------------

struct QuitCase {
  const char* name;
  // Keys by page name; pages not listed keep their normal answers.
  std::map<std::string, Keys> keys;
  friend void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }
};

// The keys before a Q answer the questions that lead to the one being quit. PrivateForwarding, for
// example, passes the service page with C and Y and the next question with N.
const QuitCase kQuits[] = {
    {"RingCount", {{"machine", {"Y", "C", "Q"}}}},
    {"CallLog", {{"log", {"Q"}}}},
    {"Dialling", {{"dial", {"Q"}}}},
    {"BusySignal", {{"busy", {"Q"}}}},
    {"RingCadence", {{"cadence", {"Q"}}}},
    {"SecondLine", {{"second", {"Q"}}}},
    {"WakeUp", {{"second", {"Y", "Q"}}}},
    {"Abort", {{"abort", {"Q"}}}},
    {"Privacy", {{"privacy", {"Q"}}}},
    {"ForwardingService", {{"forwarding", {"C", "Q"}}}},
    {"AutomaticForwarding", {{"forwarding", {"C", "Y", "Q"}}}},
    {"PrivateForwarding", {{"forwarding", {"C", "Y", "N", "Q"}}}},
    {"Notify", {{"notify", {"Q"}}}},
    {"NotifyMethod", {{"notify", {"Y", "Q", "Q"}}}},
};

class Quits : public SetupwzRunTest, public ::testing::WithParamInterface<QuitCase> {};

// Quitting is a regular end, so the exit code is 0 although no file is written.
TEST_P(Quits, EndTheRunWithNothingWritten) {
  ASSERT_EQ(Run("", RunSteps(GetParam().keys)), 0) << Transcript();
  EXPECT_FALSE(File("PRIVATE.CFG").has_value());
  EXPECT_FALSE(File("NOTES.TV").has_value());
  // Looks at the whole directory, so a stray file under another name fails too.
  EXPECT_TRUE(test::FileNames(Path("")).empty()) << "nothing written";
  // The DOS screen is back.
  EXPECT_EQ(Row(1), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(Pages, Quits, ::testing::ValuesIn(kQuits),
                         [](const auto& info) { return std::string(info.param.name); });

// The forwarding-service page removes its buttons before it plays the press
// of the chosen one: both clicks still sound, whatever the answer. A
// lower-case key marks the page's own key in the transcript.
TEST_F(SetupwzRunTest, ForwardingServicePressPlaysAfterItsButtonsAreRemoved) {
  for (const char* key : {"y", "n", "q"}) {
    Keys keys = KeysBefore("forwarding");
    keys.insert(keys.end(), {"C", key});
    // The exit code is not checked, since y and n go on to pages for which the script has no keys.
    Run("", Steps(keys));
    const std::string& log = Transcript();
    const auto pressed = log.find(std::string("KEY ") + key + "\n");
    ASSERT_NE(pressed, std::string::npos) << key;
    // Up to the next key, or the end of the run.
    const std::string after = log.substr(pressed, log.find("KEY ", pressed + 1) - pressed);
    const auto first = after.find("TONE 440 ");
    ASSERT_NE(first, std::string::npos) << key << "\n" << after;
    // Searching from the first tone checks the order: 440 has to come before 523.25.
    EXPECT_NE(after.find("TONE 523.25 ", first), std::string::npos) << key << "\n" << after;
  }
}

// --- the fatal error screen -----------------------------------------------

// Files whose writes fail with an error number, a number of times or for
// ever (times < 0); everything else goes to the machine's own files.
class FailingWrites : public test::ForwardingFiles {
 public:
  // Writes to `only` (any name when empty) fail.
  FailingWrites(Files& files, int number, int times, std::string only = {})
      : ForwardingFiles(files), number_(number), times_(times), only_(std::move(only)) {}
  void Write(const std::string& n, const std::string& bytes) override {
    // Refusing comes first, so a failed write never reaches the real file and its old contents
    // stay.
    Refuse(n);
    ForwardingFiles::Write(n, bytes);
  }
  void ReplaceFile(const std::string& n, const std::string& bytes) override {
    Refuse(n);
    ForwardingFiles::ReplaceFile(n, bytes);
  }
  // Counts refused and accepted writes of both kinds, under whatever name.
  int writes = 0;

 private:
  // Every write counts; the first `times_` (all when negative) fail.
  void Refuse(const std::string& name) {
    ++writes;
    // With a name given, writes to other files pass and do not use up a failure.
    if (times_ != 0 && (only_.empty() || name == only_)) {
      // Three failures count 3, 2, 1 and then 0, after which writes pass. A negative number is
      // never changed and so fails for ever.
      if (times_ > 0) --times_;
      throw DosError(number_, 1, "refused");
    }
  }

  int number_;
  int times_;
  std::string only_;
};

TEST_F(SetupwzRunTest, StoreReadPastItsEndShowsTheFatalScreen) {
  std::vector<std::string> items = SetupwzTextItems();
  // Each record is a header and its lines, so these 21 items end exactly at a record's end and the
  // read that fails is the one for the third header.
  items.resize(1 + 10 + 1 + 9);  // the first two records only
  ASSERT_EQ(Run("", Steps({"C", "C", "screen", "X"}), items), 255);
  const auto rows = ScreenDump(1);
  EXPECT_EQ(rows[6], CentredRow("An unrecoverable error has been detected with SETUPWZ."));
  EXPECT_EQ(rows[8], CentredRow("This error appears to be a problem with SETUPWZ and not your system."));
  EXPECT_EQ(rows[11], FramedRow(4, "   Please report that an error 62 occurred in SETUPWZ at address 5101 to"));
  // FramedRow with empty text is a bare frame row, so these two checks only ask that something is
  // written there.
  EXPECT_NE(rows[13], FramedRow(2, ""));
  EXPECT_NE(rows[15], FramedRow(2, ""));
  EXPECT_EQ(rows[19], CentredRow("Hint: Use the Configuration Menu from Telvigil<tm> instead!"));
  EXPECT_EQ(Count("TONE 100 "), 2);
  // After the key the program restores the blank DOS screen, even on a fatal end.
  EXPECT_EQ(Row(1), std::string(80, ' '));
}

TEST_F(SetupwzRunTest, FatalScreenWaitsForAKey) {
  std::vector<std::string> items = SetupwzTextItems();
  items.resize(1 + 10);
  // Without a key after the error the run ends with 124 and not 255: the program is still waiting
  // on the fatal screen.
  EXPECT_EQ(Run("", Steps({"C"}), items), 124);
}

TEST_F(SetupwzRunTest, FileThatCannotBeCreatedIsFatalAndKeepsTheOldFile) {
  Put("PRIVATE.CFG", "old\r\n");
  std::unique_ptr<FailingWrites> files;
  Keys keys = KeysBefore("write");
  for (const char* k : {"W", "screen", "X"}) keys.push_back(k);
  ASSERT_EQ(Run("", Steps(keys), SetupwzTextItems(),
                [&](const Machine& m) {
                  // The name limits the failure to PRIVATE.CFG, and -1 makes it last, so no later
                  // attempt could succeed.
                  files = std::make_unique<FailingWrites>(m.files, kPermissionDenied, -1, "PRIVATE.CFG");
                  return WithFiles(m, *files);
                }),
            255);
  EXPECT_EQ(ScreenDump(1)[6], CentredRow("An unrecoverable error has been detected with SETUPWZ."));
  // The address tells which step failed: 5303 here, 5301 for the notes file, 5302 for the printer
  // and 5101 for the store.
  EXPECT_NE(ScreenDump(1)[11].find("occurred in SETUPWZ at address 5303 to"), std::string::npos);
  EXPECT_EQ(*File("PRIVATE.CFG"), "old\r\n");
}

struct DeviceCase {
  const char* name;
  int number;
  int failures;  // -1: for ever
  int exit_code;
  const char* wording;  // row 9 of the fatal screen, "" when none
  friend void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }
};

// Only the device error is tried again. The full disk fails just once, so a second attempt would
// succeed and end with 0; the expected 255 shows there is none. A number above 100 gets the
// compatibility wording.
const DeviceCase kDevices[] = {
    {"DeviceErrorRetriedUntilItWorks", kDeviceIo, 3, 0, ""},
    {"DeviceThatKeepsFailingIsFatal", kDeviceIo, -1, 255,
     "This error appears to be a problem with SETUPWZ and not your system."},
    {"DiskFullIsFatalAtOnce", kDiskFull, 1, 255,
     "This error appears to be a problem with SETUPWZ and not your system."},
    {"NumberAbove100IsACompatibilityProblem", 110, -1, 255, ""},
};

class DeviceErrors : public SetupwzRunTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceErrors, NotesWrite) {
  const DeviceCase& c = GetParam();
  std::unique_ptr<FailingWrites> files;
  Keys keys = KeysBefore("notes");
  // One script covers both outcomes. The +10 leaves time for the repeated attempts before the dump
  // is taken.
  for (const char* k : {"W", "+10", "screen", "X", "W", "E"}) keys.push_back(k);
  EXPECT_EQ(Run("", Steps(keys), SetupwzTextItems(),
                [&](const Machine& m) {
                  files = std::make_unique<FailingWrites>(m.files, c.number, c.failures);
                  return WithFiles(m, *files);
                }),
            c.exit_code);
  if (c.exit_code == 0) {
    // No name is given to the double, so every file counts: three refused writes, then the notes
    // and the configuration make 5.
    EXPECT_EQ(files->writes, c.failures + 2);
    EXPECT_TRUE(File("NOTES.TV").has_value());
    return;
  }
  // A fatal error while writing the notes comes before the configuration is written, so neither
  // file exists.
  EXPECT_TRUE(test::FileNames(Path("")).empty()) << "nothing written";
  const auto rows = ScreenDump(1);
  if (c.number > 100) {
    EXPECT_EQ(rows[8], FramedRow(4, "   This error seems to be a compatibility problem between some part of your"));
    EXPECT_EQ(rows[9], FramedRow(4, "system and the compiler used make SETUPWZ executable."));
  } else {
    EXPECT_EQ(rows[8], CentredRow(c.wording));
  }
  EXPECT_NE(rows[11].find("error " + std::to_string(c.number) + " occurred in SETUPWZ at address 5301 to"),
            std::string::npos)
      << rows[11];
  if (c.failures < 0 && c.number == kDeviceIo) {
    // The tenth failed attempt is the last one; then the error becomes fatal.
    EXPECT_EQ(files->writes, 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Failures, DeviceErrors, ::testing::ValuesIn(kDevices),
                         [](const auto& info) { return std::string(info.param.name); });

// A printer whose hand-overs fail with an error number a number of times
// (for ever: -1), then are taken; what it took is kept.
class FailingPrinter : public Printer {
 public:
  FailingPrinter(int number, int times) : number_(number), times_(times) {}
  // Each attempt starts with an empty job, so a repeat does not print the text of the failed one
  // again.
  void OpenJob() override { job_.clear(); }
  void Print(const std::string& text) override { job_ += text; }
  // The hand-over is the only point that fails; Print just collects text. The counter goes up
  // before the throw, so failed attempts are included.
  void CloseJob() override {
    ++hand_overs;
    if (times_ != 0) {
      if (times_ > 0) --times_;
      throw DosError(number_, 1, "not ready");
    }
    // Reached only when the job is taken, so printed holds no text from refused attempts.
    printed += job_;
    job_.clear();
  }
  std::string printed;
  int hand_overs = 0;

 private:
  int number_;
  int times_;
  std::string job_;
};

TEST_F(SetupwzRunTest, PrinterDeviceErrorsAreRetried) {
  struct Case {
    int number, failures, exit_code;
  };
  for (const Case c : {Case{kDeviceIo, 2, 0}, Case{kDeviceIo, -1, 255}}) {
    SCOPED_TRACE(c.number);
    // Both cases share one directory. The first leaves a PRIVATE.CFG, which would break the second
    // case's check that none was written.
    std::filesystem::remove(Path("PRIVATE.CFG"));
    FailingPrinter printer(c.number, c.failures);
    Keys keys = KeysBefore("notes");
    for (const char* k : {"P", "+10", "screen", "X", "W", "E"}) keys.push_back(k);
    ASSERT_EQ(Run("", Steps(keys), SetupwzTextItems(),
                  [&](const Machine& m) { return WithPrinter(m, printer); }),
              c.exit_code);
    if (c.exit_code == 0) {
      // Two refusals and one accepted job make 3 hand-overs.
      EXPECT_EQ(printer.hand_overs, c.failures + 1);
      ASSERT_FALSE(printer.printed.empty());
      EXPECT_EQ(printer.printed.back(), '\f');
      // The heading has 33 characters and its line end two, which makes 35.
      EXPECT_EQ(printer.printed.substr(0, 35), "      T E L V I G I L   N O T E S\r\n");
      // The page is ended by a form feed directly after the last line end.
      EXPECT_EQ(printer.printed.substr(printer.printed.size() - 3), "\r\n\f");
    } else {
      EXPECT_EQ(printer.hand_overs, 10);
      EXPECT_NE(ScreenDump(1)[11].find("error 57 occurred in SETUPWZ at address 5302 to"),
                std::string::npos);
      EXPECT_FALSE(File("PRIVATE.CFG").has_value());
    }
  }
}

}  // namespace
}  // namespace tv::setupwz::testing
