// Whole runs: every scenario and variant to its TV.BAT, tv.sh and
// instructions; quitting; the demonstration pair; the closing page; the
// printer; the error handler's retries and fatal screen; the files as one set
// on a full disk; and stop requests.

#include <sys/stat.h>

#include <algorithm>

#include "tests/support/size_limit.h"
#include "platform/linux/devices.h"
#include "platform/posix_files.h"
#include "scripto_run.h"
#include "tests/support/transcript.h"

namespace tv::scripto::testing {
namespace {

// The twenty-one lines of the scenario 1 batch file, of which only the TELVIG options and the
// three branches vary. DOS takes IF ERRORLEVEL=n for any exit code of n or more, so b1 to b3 have
// to come in falling order. The RINGHOLD lines sit at indexes 9 and 15, which the arrow test below
// relies on.
std::vector<std::string> FaxBatch(const std::string& option, const char* b1, const char* b2, const char* b3) {
  return {"@ECHO OFF", "ECHO OFF", ":top", "TELVIG /G:M " + option, b1, b2, b3, "GOTO quit", ":host",
          "RINGHOLD 1 #",
          ":          \xC0> change this to your COM port your modem uses",
          ":             (SETUPWZ gives you this number)",
          ": * host program replacement line *", "GOTO top", ":fax", "RINGHOLD 5 #",
          ":          \xC0> change this to a COM port your modem DOES NOT USE",
          ":             i.e. if ur modem uses COM1 change this to 2",
          ": * fax board replacement line *", "GOTO top", ":quit"};
}

// Two rings go to the host program, one to the fax software.
std::vector<std::string> RingSwitchBatch(const std::string& option) {
  // 12 has to be tested before 11: an exit code of 12 also satisfies ERRORLEVEL=11, so the other
  // order would send two rings to the fax software.
  return FaxBatch(option, "IF ERRORLEVEL=255 GOTO quit", "IF ERRORLEVEL=12 GOTO host", "IF ERRORLEVEL=11 GOTO fax");
}

// Exit code 255 from one TELVIG run leads to the other schedule, so the two alternate; any lower
// code ends the batch, through GOTO quit after AM and by falling through to :quit after PM.
// Several tests below compare TV.BAT with this list, so a change here reaches beyond scenario 2.
const std::vector<std::string> kMorningAfternoon = {
    "@ECHO OFF", "ECHO OFF", ":am", "TELVIG /C:AM.CFG /G:M", "IF ERRORLEVEL=255 GOTO pm",
    "GOTO quit", ":pm", "TELVIG /C:PM.CFG /G:M", "IF ERRORLEVEL=255 GOTO am", ":quit"};

struct ScenarioCase {
  const char* name;
  const char* keys;  // from the scenario page on, the closing page's Y included
  std::vector<std::string> batch;
  // Counts all lines of INSTRUCT.TV, the heading and the empty line after it included.
  std::size_t instructions;
  const char* first_instruction_line;  // the line after the heading's empty line
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const ScenarioCase& c, std::ostream* os) { *os << c.name; }

// Adds a table parameter to the scratch directory fixture, so each case runs in its own empty
// directory.
class Scenarios : public ScriptoRun, public ::testing::WithParamInterface<ScenarioCase> {};

mode_t Umask() {
  // The mask can be read only by setting it, so it is zero for a moment and then put back. It
  // belongs to the whole process: a file made by another thread between the two calls would get
  // wider permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Plays one scenario from the first page to the closing page, then checks the three files against
// each other as well as against the table: the switches in tv.sh are looked up from the batch
// lines, so the two cannot drift apart unnoticed.
TEST_P(Scenarios, WriteTheirBatchFileScriptAndInstructions) {
  const ScenarioCase& c = GetParam();
  const Result r = Run(Keys(Opening() + c.keys));
  EXPECT_EQ(r.exit_code, 0) << r.transcript;
  EXPECT_EQ(DosLines(Read("TV.BAT")), c.batch);
  const std::vector<std::string> instructions = DosLines(Read("INSTRUCT.TV"));
  // Stops the test on a wrong count, because the lines below index the first three entries and a
  // missing file could leave fewer.
  ASSERT_EQ(instructions.size(), c.instructions);
  EXPECT_EQ(instructions[0], "        T E L V I G I L   SCRIPTO Instructions   TV.BAT");
  EXPECT_EQ(instructions[1], "");
  EXPECT_EQ(instructions[2], c.first_instruction_line);
  struct stat st {};
  // The relative name works because the fixture makes its scratch directory the working directory.
  ASSERT_EQ(::stat("tv.sh", &st), 0);
  // Executable wherever it is readable: 0755 under the usual umask 022.
  const mode_t readable = 0666 & ~Umask();
  // Each read bit is copied two places down onto the execute bit. Umask 022 gives readable 0644,
  // its read bits 0444 shift to 0111, and together they make 0755; umask 077 gives 0600, 0100 and
  // so 0700.
  EXPECT_EQ(st.st_mode & 07777, readable | (readable & 0444) >> 2);
  const std::string script = Read("tv.sh");
  EXPECT_EQ(script.rfind("#!/bin/sh\n", 0), 0u);
  // The script runs TELVIG with the batch file's own switches.
  for (const std::string& line : c.batch) {
    // rfind with position 0 is a prefix test. "TELVIG " has seven characters, so substr(7) leaves
    // the switches, such as "/C:AM.CFG /G:M", and the newline in the search makes sure that
    // nothing follows them in the script.
    if (line.rfind("TELVIG ", 0) == 0) {
      EXPECT_NE(script.find("\"$TELVIG\" " + line.substr(7) + "\n"), std::string::npos) << line;
    }
  }
  // The list is exact, so a temporary file left behind fails the test too.
  EXPECT_EQ(Names(), (std::vector<std::string>{"INSTRUCT.TV", "TV.BAT", "tv.sh"}));
}

// Shared by the five fax cases, whose instructions begin alike whatever ring service was chosen.
const char* const kFaxFirst = "     To finalize your fax, modem, answering machine BATch file perform the";

// The last Y of each key list answers the closing page: in "1 Y 2 Y" the 1 picks the scenario, Y
// and 2 answer its questions and the final Y is the promise. Leaving the numbers unused and having
// no ring service both end in the /S:12 batch. The lambda turns the case name into part of the
// test name, so names must be unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Scenarios,
    ::testing::Values(
        ScenarioCase{"FaxTwoNumbers", "1 Y 2 Y",
                     FaxBatch("/AA:SSSL", "IF ERRORLEVEL=255 GOTO quit", "IF ERRORLEVEL=253 GOTO host",
                              "IF ERRORLEVEL=252 GOTO fax"),
                     59, kFaxFirst},
        ScenarioCase{"FaxOneNumber", "1 Y 1 Y",
                     FaxBatch("/S:1 /AA:SS", "IF ERRORLEVEL=255 GOTO quit", "IF ERRORLEVEL=252 GOTO fax",
                              "IF ERRORLEVEL=11 GOTO host"),
                     59, kFaxFirst},
        ScenarioCase{"FaxNumbersNotUsed", "1 Y N Y",
                     RingSwitchBatch("/S:12"),
                     59, kFaxFirst},
        ScenarioCase{"FaxNoService", "1 N Y",
                     RingSwitchBatch("/S:12"),
                     59, kFaxFirst},
        ScenarioCase{"FaxEuroCadence", "1 E Y",
                     RingSwitchBatch("/S:45"),
                     59, kFaxFirst},
        ScenarioCase{"MorningAfternoon", "2 Y", kMorningAfternoon, 27,
                     "     To finalize your morning and afternoon schedules perform the following "},
        ScenarioCase{"MorningAfternoonEvening", "3 Y",
                     {"@ECHO OFF", "ECHO OFF", ":am", "TELVIG /C:AM.CFG /G:M", "IF ERRORLEVEL=255 GOTO pm", "GOTO quit",
                      ":pm", "TELVIG /C:PM.CFG /G:M", "IF ERRORLEVEL=255 GOTO even", "GOTO quit", ":even",
                      "TELVIG /C:EVENING.CFG /G:M", "IF ERRORLEVEL=255 GOTO am", ":quit"},
                     35, "     To finalize your morning, afternoon, and evening schedules perform the "},
        ScenarioCase{"Forwarding", "4 Y",
                     {"@ECHO OFF", "ECHO OFF", ":fwd", "TELVIG /G:M /C:FWD.CFG", "IF ERRORLEVEL=255 GOTO pfwd",
                      "GOTO quit", ":pfwd", "TELVIG /G:M /C:PFWD.CFG", "IF ERRORLEVEL=255 GOTO fwd", ":quit"},
                     42, "     To finalize your forwarding and private forwarding schedules perform the "}),
    [](const ::testing::TestParamInfo<ScenarioCase>& info) { return std::string(info.param.name); });

// Works on the generated lines without a run. In "RINGHOLD 1 #" the hash is at column 11, where
// the next line must have its corner character 0xC0. The line after that starts its text at column
// 14, under the first word behind the arrow.
TEST_F(ScriptoRun, TheArrowStandsUnderTheHashItTellsToChange) {
  const std::vector<std::string> batch = FaxModemBatch(RingService::kNo, DistinctiveNumbers::kNone);
  for (const std::size_t line : {9u, 15u}) {
    // Indexes 9 and 15 are the two RINGHOLD lines, one for the host and one for the fax branch.
    SCOPED_TRACE(batch[line]);
    EXPECT_EQ(batch[line + 1].find('\xC0'), batch[line].find('#'));
    EXPECT_EQ(batch[line + 2].find_first_not_of(": "), batch[line].find('#') + 3);
  }
}

TEST_F(ScriptoRun, AfternoonOnlyWritesWhatMorningAndAfternoonWrites) {
  Run(Keys(Opening() + "2 Y"));
  const std::string batch = Read("TV.BAT"), instructions = Read("INSTRUCT.TV"), script = Read("tv.sh");
  // Both runs share one directory, so the first set is removed; otherwise a second run that wrote
  // nothing would still compare equal.
  std::filesystem::remove("TV.BAT");
  std::filesystem::remove("INSTRUCT.TV");
  std::filesystem::remove("tv.sh");
  const Result r = Run(Keys(Opening() + "5 Y"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Read("TV.BAT"), batch);
  EXPECT_EQ(Read("INSTRUCT.TV"), instructions);
  EXPECT_EQ(Read("tv.sh"), script);
}

TEST_F(ScriptoRun, AQuitWritesNothingAndEndsWithZero) {
  // Quits on the scenario page, at the first question of scenario 1 and at the one after it. The
  // directory must still be empty after each round, so no round can hide what an earlier one left.
  for (const char* keys : {"Q", "1 Q", "1 Y Q"}) {
    SCOPED_TRACE(keys);
    const Result r = Run(Keys(Opening() + keys));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(Names().empty());
    // The DOS screen is back: no frame of the window is left.
    EXPECT_EQ(r.transcript.find("\xe2\x94\x8c", r.transcript.rfind("SCREEN")), std::string::npos);
  }
}

TEST_F(ScriptoRun, AnOlderFileIsReplacedWhole) {
  // The old content is far longer than the new, so writing over it without cutting it off would
  // leave a tail that shows up as extra lines in the comparison.
  ASSERT_TRUE(test::WriteFileBytes("TV.BAT", "old batch file, longer than the new one\r\n" + std::string(2000, 'x')));
  ASSERT_TRUE(test::WriteFileBytes("tv.sh", "old"));
  EXPECT_EQ(Run(Keys(Opening() + "2 Y")).exit_code, 0);
  EXPECT_EQ(DosLines(Read("TV.BAT")), kMorningAfternoon);
  EXPECT_EQ(Names(), (std::vector<std::string>{"INSTRUCT.TV", "TV.BAT", "tv.sh"}));
}

// The demonstration buttons' frames (top-left corners) as each key is
// taken: U raised, D held down.
std::string Corners(const Rows& rows) {
  std::string corners;
  for (const int column : {10, 30, 39, 49}) {
    const std::string corner = test::Columns(rows[13], column, column);  // screen row 14
    corners += corner == "\u2554" ? 'U' : corner == "\u250c" ? 'D' : '?';
  }
  return corners;
}

TEST_F(ScriptoRun, DemonstrationPairHoldsOneAndTheOthersOnlyFlash) {
  // After page 1's C: A, H, S, P, H, A, then Continue.
  const Result r = Run(Keys("C A H S P H A C") + Keys("C"));
  ASSERT_GE(r.at_keys.size(), 9u);
  const char* const expected[] = {"UDUU",   // Press starts held
                                  "UDUU",   // after A: only a flash
                                  "UUDU",   // after H: & Hold down, Press up
                                  "UUDU",   // after S: only a flash
                                  "UDUU",   // after P: back
                                  "UUDU",   // after H
                                  "UUDU"};  // after A
  // Entry 0 is page 1, so expected[0] belongs to at_keys[1], the untouched buttons as A is taken,
  // and expected[6] to at_keys[7], the state after the last A as Continue is taken.
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE("before key " + std::to_string(i + 2));
    EXPECT_EQ(Corners(r.at_keys[i + 1]), expected[i]);
  }
  // C went on to the advice page: the demonstration buttons are gone.
  EXPECT_NE(r.at_keys[8][1].find("A word about switching your computer off."), std::string::npos);
  EXPECT_EQ(Corners(r.at_keys[8]), "????");
}

TEST_F(ScriptoRun, ClosingPageWaitsForYesAndThanks) {
  // No key here is a Y, so the scenario runs out of events with the program still waiting, which
  // the simulation reports as 124. The last kept screen, from when X was taken, must still show
  // the question.
  const Result ignored = Run(Keys(Opening() + "2 N ENTER ESC X"));
  EXPECT_EQ(ignored.exit_code, 124);  // still waiting on the closing page
  EXPECT_NE(ignored.at_keys.back()[19].find("Do you promise to read"), std::string::npos);

  // Eight keys five seconds apart put the Y at 14:00:40. The screen one second later falls within
  // the three seconds of thanks, and the exit follows at 14:00:43.
  const Result r = Run(Keys(Opening() + "2 N Y") + "at +1 screen\n");
  EXPECT_EQ(r.exit_code, 0);
  const std::vector<Rows> screens = test::TranscriptScreens(r.transcript);
  ASSERT_FALSE(screens.empty());
  EXPECT_NE(screens.front()[19].find("Thank You!"), std::string::npos) << screens.front()[19];
  for (const std::string& row : screens.front()) EXPECT_EQ(row.find("Do you promise"), std::string::npos) << row;
  // Three seconds after the Y the program ends.
  EXPECT_NE(r.transcript.find("14:00:43.025 EXIT 0"), std::string::npos) << r.transcript;
}

TEST_F(ScriptoRun, PrinterGetsTheLinesAndAFormFeedInOneJob) {
  const Result r = Run(Keys(Opening('P') + "2 Y"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(Present("INSTRUCT.TV"));
  std::vector<std::string> printed;
  for (const std::string& event : test::WithoutStamps(test::TextLines(r.transcript))) {
    // An empty line is logged as a bare "PRN" with no blank after it, so it needs its own branch;
    // without it the empty lines would be missing from the count.
    if (event == "PRN") printed.push_back("");
    else if (event.rfind("PRN ", 0) == 0) printed.push_back(event.substr(4));
    else if (event == "FORMFEED" || event == "PRINT JOB") printed.push_back("<" + event + ">");
  }
  // The job mark, the 27 instruction lines of scenario 2 and the form feed make 29.
  ASSERT_EQ(printed.size(), 29u);
  EXPECT_EQ(printed.front(), "<PRINT JOB>");
  EXPECT_EQ(printed[1], "        T E L V I G I L   SCRIPTO Instructions   TV.BAT");
  EXPECT_EQ(printed.back(), "<FORMFEED>");
}

TEST_F(ScriptoRun, PrinterDeviceGetsTheSameLinesThenOneFormFeed) {
  // The first run sends the instructions to a file, which gives the expected text. That file is
  // then removed so that the check at the end speaks for the printer run alone.
  Run(Keys(Opening() + "2 Y"));
  const std::string document = Read("INSTRUCT.TV");
  std::filesystem::remove("INSTRUCT.TV");
  // An ordinary file in the scratch directory plays the printer device, so its bytes can be read
  // back and compared, CR LF included. TearDown clears the variable again for the tests that
  // follow.
  const std::string device = dir_ + "/lp0";
  ::setenv("TELVIGIL_PRN", device.c_str(), 1);
  host::LinuxPrinter printer;
  const Result r = Run(Keys(Opening('P') + "2 Y"), nullptr, &printer);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Read("lp0"), document + "\f");
  EXPECT_FALSE(Present("INSTRUCT.TV"));
}

TEST_F(ScriptoRun, PrinterNotReadyTwiceThenEveryLineOnce) {
  // The printer refuses twice and each SPACE asks for another try, so the third try prints. The
  // two SPACE keys are taken while the message is up, hence two kept screens that show it.
  const Result r = Run("printer notready 2\n" + Keys(Opening('P') + "2 SPACE SPACE Y"));
  EXPECT_EQ(r.exit_code, 0);
  int messages = 0;
  for (const Rows& rows : r.at_keys) {
    if (rows[23].find("Printer Not Ready - [Key]") != std::string::npos) ++messages;
  }
  EXPECT_EQ(messages, 2);
  const std::string& t = r.transcript;
  std::size_t jobs = 0, heading = 0;
  for (std::size_t at = t.find("PRINT JOB"); at != std::string::npos; at = t.find("PRINT JOB", at + 1)) ++jobs;
  for (std::size_t at = t.find("SCRIPTO Instructions"); at != std::string::npos; at = t.find("SCRIPTO Instructions", at + 1)) {
    ++heading;
  }
  EXPECT_EQ(jobs, 1u);
  EXPECT_EQ(heading, 1u);
  // The last refusal comes before the first job, so no job was begun for a try that failed.
  EXPECT_LT(t.rfind("PRINTER NOT READY"), t.find("PRINT JOB"));
}

// Files whose writes fail with a given error for the first `failures` tries.
class FailingFiles : public PosixFiles {
 public:
  FailingFiles(int number, int failures) : PosixFiles(""), number_(number), failures_(failures) {}
  // Throws before anything is passed on, so a failed try leaves the directory as it was. With
  // failures at 2, the first two calls throw and the third writes.
  void ReplaceFiles(const std::vector<NewFile>& files) override {
    if (failures_ > 0) {
      --failures_;
      throw DosError(number_, 1234, "failing on purpose");
    }
    PosixFiles::ReplaceFiles(files);
  }

 private:
  int number_;
  int failures_;
};

TEST_F(ScriptoRun, DeviceErrorsAreRetriedABoundedNumberOfTimes) {
  // Exactly as many failures as retries allowed: the try after the last retry must still succeed,
  // which pins the lower side of the limit. The 1000 failures further down pin the upper side,
  // where the program has to give up.
  FailingFiles enough(kDeviceIo, kDeviceRetries);
  EXPECT_EQ(Run(Keys(Opening() + "2 Y"), &enough).exit_code, 0);
  EXPECT_EQ(DosLines(Read("TV.BAT")), kMorningAfternoon);

  // Removed so that the final check can tell whether the failing run wrote a TV.BAT of its own.
  std::filesystem::remove("TV.BAT");
  FailingFiles endless(kDeviceIo, 1000);
  // No Y follows the 2, since the run is to end on the fatal screen instead of the closing page;
  // the SPACE leaves that screen after it has been recorded.
  const Result r = Run(Keys(Opening() + "2") + "at +30 screen\n" + Keys("SPACE"), &endless);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.transcript.find("error 57 occurred"), std::string::npos);
  EXPECT_FALSE(Present("TV.BAT"));
}

TEST_F(ScriptoRun, FullDiskLeavesTheOldFileAndShowsTheFatalScreen) {
  ASSERT_TRUE(test::WriteFileBytes("TV.BAT", "old\r\n"));
  Result r;
  {
    // The limit lasts for the inner block only. The old TV.BAT was written before it, and the
    // checks run after it is lifted.
    test::SizeLimit full_disk(16);  // TV.BAT stops half way
    r = Run(Keys(Opening() + "2") + "at +5 screen\n" + Keys("SPACE"));
  }
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(Read("TV.BAT"), "old\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"TV.BAT"})) << "nothing but the old TV.BAT";
  const std::vector<Rows> screens = test::TranscriptScreens(r.transcript);
  ASSERT_FALSE(screens.empty());
  const Rows& rows = screens.front();
  EXPECT_NE(rows[6].find("An unrecoverable error has been detected with SCRIPTO."), std::string::npos);
  EXPECT_NE(rows[8].find("This error appears to be a problem with SCRIPTO and not your system."), std::string::npos);
  EXPECT_NE(rows[11].find("    Please report that an error 61 occurred in SCRIPTO at address "), std::string::npos)
      << rows[11];
  // The searched set is the blank and the three bytes of the vertical frame line in UTF-8, so any
  // hit means there is text inside the frame. The wording itself is left open.
  EXPECT_NE(rows[13].find_first_not_of(" \xe2\x94\x82"), std::string::npos);  // contact lines
  EXPECT_NE(rows[15].find_first_not_of(" \xe2\x94\x82"), std::string::npos);
}

TEST_F(ScriptoRun, StoreEndingEarlyIsFatalAndWritesNothing) {
  // Builds the machine and the program state itself instead of calling Run, because the store has
  // to be shortened before the program starts. The lambda therefore passes the prepared state and
  // ignores its own arguments.
  sim::SimMachine sim("start 1996-07-04 14:00:00\n" + Keys(Opening() + "3") + "at +5 screen\nat +5 key SPACE\n");
  ScriptoState st(sim.machine());
  // Records 12 and 13 and the last ten lines of the scenario-3 instructions.
  st.store.DropLast(43 + 11 + 10);
  const int code = sim::RunOnSim(sim, [&](Machine&, const std::string&) { return RunScripto(st); }, "");
  EXPECT_EQ(code, 255);
  // TV.BAT and tv.sh were made, but without their instructions they are
  // not written either.
  EXPECT_TRUE(Names().empty());
  EXPECT_NE(sim.transcript().find("error 62 occurred"), std::string::npos);
}

// The files of one scenario, as a run without limits writes them.
struct FileSet {
  std::string batch, script, instructions;
};

struct SetCase {
  const char* name;
  // Holds for each file by itself, not for the set as a whole, so the first file larger than the
  // limit is the one that gets cut.
  rlim_t limit;  // bytes a file may have
  char output;   // F file, P printer
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class FileSetOnFullDisk : public ScriptoRun, public ::testing::WithParamInterface<SetCase> {
 protected:
  // Runs a scenario to its end and returns the bytes it wrote, leaving the files in place. It uses
  // EXPECT because ASSERT needs a function that returns void.
  FileSet WrittenBy(const std::string& scenario) {
    EXPECT_EQ(Run(Keys(Opening() + scenario + " Y")).exit_code, 0);
    return {Read("TV.BAT"), Read("tv.sh"), Read("INSTRUCT.TV")};
  }
};

// Scenario 4 writes TV.BAT (158 bytes), tv.sh (1,755) and INSTRUCT.TV
// (2,404): each limit lets the files before it through and cuts one.
TEST_P(FileSetOnFullDisk, LeavesTheOldSetWhole) {
  const SetCase& c = GetParam();
  // Scenario 4 runs first just to measure its files; scenario 2 then replaces them and becomes the
  // old set. In the other order the old files would equal the new ones, and a replaced file would
  // go unnoticed.
  const FileSet forwarding = WrittenBy("4");
  const FileSet old = WrittenBy("2");
  // Guards the limits in the table: with 158, 1,755 and 2,404 bytes, 100 cuts TV.BAT, 1000 cuts
  // tv.sh and 2000 cuts INSTRUCT.TV. If the texts change so far that a size crosses one of these
  // bounds, the test stops here instead of checking the wrong file.
  ASSERT_TRUE(100 < forwarding.batch.size() && forwarding.batch.size() < 1000 && 1000 < forwarding.script.size() &&
              forwarding.script.size() < 2000 && 2000 < forwarding.instructions.size());
  Result r;
  {
    test::SizeLimit full_disk(c.limit);
    r = Run(Keys(Opening(c.output) + "4") + "at +5 screen\n" + Keys("SPACE"));
  }
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.transcript.find("error 61 occurred"), std::string::npos);
  EXPECT_EQ(Read("TV.BAT"), old.batch);
  EXPECT_EQ(Read("tv.sh"), old.script);
  // Holds for the printer case too: its INSTRUCT.TV comes from the earlier scenario 2 run, which
  // wrote to a file.
  EXPECT_EQ(Read("INSTRUCT.TV"), old.instructions);
  EXPECT_EQ(Names(), (std::vector<std::string>{"INSTRUCT.TV", "TV.BAT", "tv.sh"})) << "no temporary file left";
  EXPECT_EQ(r.transcript.find("PRINT JOB"), std::string::npos) << "nothing printed for a set not written";
}

// The printing case uses 1000, which cuts tv.sh, because its instructions go to the printer and a
// limit of 2000 would cut nothing.
INSTANTIATE_TEST_SUITE_P(Table, FileSetOnFullDisk,
                         ::testing::Values(SetCase{"BatchFileCut", 100, 'F'}, SetCase{"ScriptCut", 1000, 'F'},
                                           SetCase{"InstructionsCut", 2000, 'F'},
                                           SetCase{"ScriptCutBeforePrinting", 1000, 'P'}),
                         [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

// A stop request (Ctrl-C, SIGTERM, SIGHUP): where it comes, what is left
// and the exit code.
struct StopCase {
  const char* name;
  const char* before;  // printer set-up
  const char* keys;
  // Also tells the test which screen to expect: kExitNotPrinted stands for a stop at the printer
  // message.
  int exit_code;
  std::vector<std::string> files;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopRequests : public ScriptoRun, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopRequests, EndWithTheirCode) {
  const StopCase& c = GetParam();
  // The screen is recorded five seconds after the last key and the signal follows one second
  // later, so the recorded page is the one on which the stop arrives.
  const Result r = Run(std::string(c.before) + Keys(c.keys) + "at +5 screen\nat +1 signal INT\n");
  EXPECT_EQ(r.exit_code, c.exit_code) << r.transcript;
  EXPECT_EQ(Names(), c.files);
  const std::vector<Rows> screens = test::TranscriptScreens(r.transcript);
  ASSERT_FALSE(screens.empty());
  const bool at_printer = c.exit_code == kExitNotPrinted;
  // The screen a moment before the stop.
  EXPECT_EQ(screens.front()[23].find("Printer Not Ready - [Key]") != std::string::npos, at_printer);
  if (at_printer) {
    EXPECT_EQ(r.transcript.find("SCRIPTO Instructions"), std::string::npos) << "nothing printed";
  }
}

// A stop on the scenario page comes before any file is written, so it leaves nothing and gives 0.
// At the printer message TV.BAT and tv.sh are already in place but the instructions are not
// printed, which has its own exit code. On the closing page the set is complete, so even without
// the Y the code is 0.
INSTANTIATE_TEST_SUITE_P(
    Table, StopRequests,
    ::testing::Values(StopCase{"OnTheScenarioPage", "", "C C C C F", 0, {}},
                      StopCase{"AtPrinterNotReady", "printer notready 1\n", "C C C C P 2", kExitNotPrinted,
                               {"TV.BAT", "tv.sh"}},
                      StopCase{"OnTheClosingPage", "", "C C C C F 2", 0, {"INSTRUCT.TV", "TV.BAT", "tv.sh"}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tv::scripto::testing
