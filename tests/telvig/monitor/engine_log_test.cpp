// The call log on real files: Reset, Save and Add, archive names, the three
// line kinds, and a port that fails in the middle of a run.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "tests/telvig/monitor/engine_harness.h"
#include "telvig/monitor/call_log.h"
#include "tests/support/forwarding_files.h"

namespace tv::monitor::testing {
namespace {

constexpr int kThursday = 4;  // index of weekday 5 (1996-07-04)

void Stamp(const std::string& name, int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = std::mktime(&tm);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
}

bool Exists(const std::string& name) { return std::filesystem::exists(name); }

class CallLogTest : public EngineTest {
 protected:
  static TelvigState Logging(int mode) {
    TelvigState state = TrainedState();
    state.config.log_all_calls = -1;
    state.config.reset_log_file = mode;
    return state;
  }
  // Monitoring on the scenario in sim_ with the disk full from 14:08 to 14:18.
  MonitorResult RunWithDiskFullFrom1408To1418(TelvigState& state);
  static constexpr const char* kOneCall =
      "start 1996-07-04 14:00:00\nat 14:10:00 ring LL 3\nat 14:12:00 key ALT-Q\n";
  static constexpr const char* kNewLine = "Incoming Call LL 3 rings on 07-04-1996 at 14:10\r\n";
};

TEST_F(CallLogTest, ResetSaveAndAddWithAnOlderLog) {
  struct Case {
    const char* name;
    int mode;
    std::string log;
    std::string archive;  // LIN96703.LOG, "<missing>" when none
  };
  const Case cases[] = {
      {"Reset", 1, kNewLine, "<missing>"},
      {"Save", 2, kNewLine, "OLD LINE\r\n"},
      {"Add", 3, std::string("OLD LINE\r\n") + kNewLine, "<missing>"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("LIN96703.LOG");
    WriteFile("LINEX.LOG", "OLD LINE\r\n");
    Stamp("LINEX.LOG", 1996, 7, 3);
    TelvigState state = Logging(c.mode);
    Run(kOneCall, state);
    EXPECT_EQ(ReadFile("LINEX.LOG"), c.log) << c.name;
    EXPECT_EQ(ReadFile("LIN96703.LOG"), c.archive) << c.name;
  }
}

TEST_F(CallLogTest, SaveOnTheSameDayAppendsToTheArchive) {
  // Run 1 starts the log, run 2 archives it under today's date, run 3 finds
  // that archive and appends to it.
  for (int run = 1; run <= 3; ++run) {
    TelvigState state = Logging(2);
    Run(kOneCall, state);
    EXPECT_EQ(ReadFile("LINEX.LOG"), kNewLine) << "run " << run;
  }
  EXPECT_EQ(ReadFile("LIN96704.LOG"), std::string(kNewLine) + kNewLine);
}

TEST_F(CallLogTest, SaveAppendsLineByLineWithLineEnds) {
  WriteFile("LIN96D25.LOG", "A\r\n");
  WriteFile("LINEX.LOG", "B\r\nC");  // the last line without its CR LF
  Stamp("LINEX.LOG", 1996, 12, 25);
  TelvigState state = Logging(2);
  Run(kOneCall, state);
  EXPECT_EQ(ReadFile("LIN96D25.LOG"), "A\r\nB\r\nC\r\n");
  EXPECT_EQ(ReadFile("LINEX.LOG"), kNewLine);
}

TEST_F(CallLogTest, SaveKeepsALogNamedLikeItsOwnArchive) {
  // LIN96704.LOG last written on 4 July 1996 would be archived as itself.
  for (const char* name : {"LIN96704.LOG", "lin96704.log"}) {
    WriteFile(name, "OLD LINE\r\n");
    Stamp(name, 1996, 7, 4);
    TelvigState state = Logging(2);
    state.config.log_file_name = name;
    Run(kOneCall, state);
    EXPECT_EQ(ReadFile(name), std::string("OLD LINE\r\n") + kNewLine) << name;
    std::filesystem::remove(name);
  }
}

TEST_F(CallLogTest, SaveWithoutALogOpensAnEmptyOne) {
  TelvigState state = Logging(2);
  Run("start 1996-07-04 14:00:00\nat 14:01:00 key ALT-Q\n", state);
  EXPECT_EQ(ReadFile("LINEX.LOG"), "");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(CallLogTest, NoLogWhenBothSettingsAreOff) {
  TelvigState state = TrainedState();
  Run(kOneCall, state);
  EXPECT_FALSE(Exists("LINEX.LOG"));
  // An old log is neither reset nor written to.
  WriteFile("LINEX.LOG", "OLD LINE\r\n");
  state = TrainedState();
  state.config.reset_log_file = 1;
  Run(kOneCall, state);
  EXPECT_EQ(ReadFile("LINEX.LOG"), "OLD LINE\r\n");
}

TEST_F(CallLogTest, AnsweringMachineCallsWithAndWithoutLogAll) {
  struct Case {
    bool log_all;
    const char* line;
  };
  const Case cases[] = {
      {false, "Answering Machine Call LL 4 rings on 07-04-1996 at 14:10\r\n"},
      {true, "Incoming Call LL 4 rings on 07-04-1996 at 14:10\r\n"},
  };
  for (const Case& c : cases) {
    TelvigState state = TrainedState();
    state.config.log_answering_machine_calls = -1;
    state.config.log_all_calls = c.log_all ? -1 : 0;
    state.config.notify = -1;
    state.config.notify_schedule[kThursday] = {540, 1020, "5557777"};
    Run("start 1996-07-04 14:00:00\n"
        "at 14:05:00 ring LL 3\n"  // not an answering-machine call: no line without LOG ALL
        "at 14:10:00 ring LL 4\n"
        "at 14:11:00 key ALT-Q\n",
        state);
    const std::string log = ReadFile("LINEX.LOG");
    EXPECT_EQ(log.substr(log.size() - std::string(c.line).size()), c.line) << c.log_all;
    EXPECT_EQ(log.find("Call LL 3") != std::string::npos, c.log_all) << c.log_all;
    // The notification becomes pending in both cases.
    const auto pending = panels_.With("LINE 2 4 |PENDING|");
    EXPECT_EQ(pending.size(), 1u) << c.log_all;
  }
}

TEST_F(CallLogTest, DoubleRingsCountBurstsAndMidnightCallsShowTheNewDate) {
  TelvigState state = Logging(1);
  Run("start 1996-07-04 23:59:00\n"
      "at 23:59:20 ring SS 2\n"
      "at 1996-07-05 00:00:30 ring LL 1\n"
      "at 1996-07-05 00:02:00 key ALT-Q\n",
      state);
  EXPECT_EQ(ReadFile("LINEX.LOG"),
            "Incoming Call SS 4 rings on 07-04-1996 at 23:59\r\n"
            "Incoming Call LL 1 rings on 07-05-1996 at 00:00\r\n");
}

TEST_F(CallLogTest, LogNameWithWildcardsIsRefused) {
  WriteFile("KEEP.LOG", "mine\r\n");
  TelvigState state = Logging(1);
  state.config.log_file_name = "*.LOG";
  try {
    Run(kOneCall, state);
    ADD_FAILURE() << "expected a file error";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), 64);
  }
  EXPECT_EQ(ReadFile("KEEP.LOG"), "mine\r\n");
  // The port was closed on the way out.
  EXPECT_FALSE(sim_->machine().ports.IsOpen(1));
}

// Reset removes the one file the name stands for: not the other spellings
// of it in the folder.
TEST_F(CallLogTest, ResetDeletesOnlyTheFileTheNameStandsFor) {
  for (const char* other : {"CALLS.LOG", "Calls.Log", "calls.LOG"}) WriteFile(other, "keep\r\n");
  WriteFile("calls.log", "OLD LINE\r\n");
  TelvigState state = Logging(1);
  state.config.log_file_name = "calls.log";
  Run(kOneCall, state);
  EXPECT_EQ(ReadFile("calls.log"), kNewLine);
  for (const char* other : {"CALLS.LOG", "Calls.Log", "calls.LOG"}) EXPECT_EQ(ReadFile(other), "keep\r\n") << other;
}

// A log name that stands for something a reset, an archive or an append
// would destroy is refused before anything is touched, whatever the mode.
TEST_F(CallLogTest, LogNamesThatAreNotALogAreRefused) {
  struct Case {
    const char* name;
    void (*make)();
    const char* log_name;
    const char* why;
  };
  const Case cases[] = {
      {"the configuration in use", [] {}, "linex.cfg", "configuration file in use"},
      {"a folder", [] { std::filesystem::create_directory("LOGS"); }, "LOGS", "not a regular file"},
      {"a pipe", [] { ASSERT_EQ(::mkfifo("PIPE.LOG", 0600), 0); }, "PIPE.LOG", "not a regular file"},
      {"a link to a file", [] { std::filesystem::create_symlink("REAL.TXT", "LINK.LOG"); }, "LINK.LOG",
       "not a regular file"},
  };
  for (const Case& c : cases) {
    for (int mode : {1, 2, 3}) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
      for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry.path());
      WriteFile("LINEX.CFG", "COMPORT= 1 \r\n");
      WriteFile("REAL.TXT", "keep\r\n");
      c.make();
      TelvigState state = Logging(mode);
      state.configuration_file_name = "LINEX.CFG";
      state.config.log_file_name = c.log_name;
      try {
        Run(kOneCall, state);
        ADD_FAILURE() << "log name accepted";
      } catch (const DosError& e) {
        EXPECT_EQ(e.number(), 64);
        EXPECT_NE(e.detail().find(c.why), std::string::npos) << e.detail();
      }
      EXPECT_EQ(ReadFile("LINEX.CFG"), "COMPORT= 1 \r\n");
      EXPECT_EQ(ReadFile("REAL.TXT"), "keep\r\n");
      std::size_t entries = 0;
      for (const auto& entry : std::filesystem::directory_iterator(".")) {
        (void)entry;
        ++entries;
      }
      EXPECT_EQ(entries, std::string(c.name) == "the configuration in use" ? 2u : 3u) << "something deleted or made";
      EXPECT_FALSE(sim_->machine().ports.IsOpen(1));
    }
  }
}

// Files whose appends find no room between two times, as a full disk:
// everything else is the simulated machine's own files.
struct FullDisk : test::ForwardingFiles {
  Clock& clock;
  double from, until;
  FullDisk(Files& f, Clock& c, double a, double b) : ForwardingFiles(f), clock(c), from(a), until(b) {}
  void Append(const std::string& n, const std::string& b) override {
    const double now = clock.Now();
    if (now >= from && now < until) throw DosError(kDiskFull, 9103, n + ": No space left on device");
    ForwardingFiles::Append(n, b);
  }
};

MonitorResult CallLogTest::RunWithDiskFullFrom1408To1418(TelvigState& state) {
  Machine& real = sim_->machine();
  FullDisk full(real.files, real.clock, 14 * 3600 + 8 * 60, 14 * 3600 + 18 * 60);
  Machine m{real.clock, real.screen, real.keyboard, real.mouse,    real.speaker,
            real.ports, full,        real.printer,  real.commands, real.disks,
            real.resident, real.restart, real.events, real.journal};
  state.weekday = 5;
  panels_.m = &m;
  panels_.calls.clear();
  const MonitorResult result = RunMonitor(m, state, panels_);
  panels_.m = &real;
  return result;
}

// A full disk does not end monitoring: the calls meanwhile are not logged
// and the screen says so; once there is room again the next call is
// logged and the notice goes.
TEST_F(CallLogTest, AFullDiskLeavesCallsUnloggedAndSaysSo) {
  TelvigState state = Logging(1);
  sim_ = std::make_unique<sim::SimMachine>(
      "start 1996-07-04 14:00:00\n"
      "at 14:05:00 ring LL 2\n"
      "at 14:10:00 ring LL 3\n"
      "at 14:15:00 ring LL 4\n"
      "at 14:20:00 ring LL 1\n"
      "at 14:25:00 key ALT-Q\n");
  const MonitorResult result = RunWithDiskFullFrom1408To1418(state);
  EXPECT_FALSE(result.end_program);
  EXPECT_EQ(ReadFile("LINEX.LOG"),
            "Incoming Call LL 2 rings on 07-04-1996 at 14:05\r\n"
            "Incoming Call LL 1 rings on 07-04-1996 at 14:20\r\n");
  const std::vector<std::string> notices = panels_.With("NOTICE");
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].substr(0, 5), "14:10");
  EXPECT_EQ(notices[0].substr(13), std::string("NOTICE |") + kLogDiskFullNotice + "|");
  EXPECT_EQ(notices[1].substr(0, 5), "14:20");
  EXPECT_EQ(notices[1].substr(13), "NOTICE ||");
  // Unattended, the journal is where it is seen.
  EXPECT_EQ(test::WithoutStamps(test::LinesContaining(sim_->transcript(), "JOURNAL LINEX.LOG")),
            (std::vector<std::string>{"JOURNAL LINEX.LOG: disk full - calls are not being logged",
                                      "JOURNAL LINEX.LOG: calls are being logged again"}));
}

// A history that cannot be written shares the notice line with the log:
// the full disk's notice while it lasts, the history's again once the log
// finds room and the history still fails.
TEST_F(CallLogTest, TheHistorysNoticeComesBackAfterTheFullDisks) {
  TelvigState state = Logging(1);
  state.line_settings.history_file = "history.db";
  WriteFile("history.db", std::string(4096, 'x'));
  sim_ = std::make_unique<sim::SimMachine>(
      "start 1996-07-04 14:00:00\n"
      "at 14:05:00 ring LL 2\n"
      "at 14:10:00 ring LL 3\n"
      "at 14:20:00 ring LL 1\n"
      "at 14:25:00 key ALT-Q\n");
  RunWithDiskFullFrom1408To1418(state);
  const std::string history = std::string("NOTICE |") + kHistoryFailedNotice + "|";
  EXPECT_EQ(WithoutStamps(panels_.With("NOTICE")),
            (std::vector<std::string>{history, std::string("NOTICE |") + kLogDiskFullNotice + "|", "NOTICE ||",
                                      history}));
  EXPECT_EQ(ReadFile("history.db"), std::string(4096, 'x'));
}

// Ports that fail with a device error for a while from a given time on:
// a USB modem pulled out and put back.
struct FlakyPorts : Ports {
  Ports& real;
  Clock& clock;
  double fail_from;
  int failures_left;
  int error;
  int opens = 0;
  FlakyPorts(Ports& p, Clock& c, double from, int failures, int number)
      : real(p), clock(c), fail_from(from), failures_left(failures), error(number) {}
  bool Failing() {
    if (clock.Now() < fail_from || failures_left == 0) return false;
    --failures_left;
    return true;
  }
  void Open(const std::string& text) override {
    ++opens;
    if (Failing()) throw DosError(error, 0, "gone");
    real.Open(text);
  }
  bool IsOpen(int port) override { return real.IsOpen(port); }
  void Close(int port) override { real.Close(port); }
  void Write(int port, const std::string& bytes) override {
    if (Failing()) throw DosError(error, 0, "gone");
    real.Write(port, bytes);
  }
  std::string ReadWaiting(int port) override { return real.ReadWaiting(port); }
  ModemLines Status(int port) override { return real.Status(port); }
  double WaitRing(int port, bool active, double deadline) override {
    return real.WaitRing(port, active, deadline);
  }
  bool WaitText(int port, double deadline) override { return real.WaitText(port, deadline); }
};

TEST_F(CallLogTest, APortThatFailsMidRunIsReopenedAndNothingIsLost) {
  for (int error : {kDeviceUnavailable, kDeviceIo}) {
    TelvigState state = Logging(1);
    sim_ = std::make_unique<sim::SimMachine>(
        "start 1996-07-04 14:00:00\n"
        "at 14:05:00 ring LL 2\n"
        "at 14:20:00 ring LL 3\n"
        "at 14:25:00 key ALT-Q\n");
    Machine& real = sim_->machine();
    // From 14:06 on: a write fails, then four reopen attempts.
    FlakyPorts flaky(real.ports, real.clock, 14 * 3600 + 6 * 60, 5, error);
    Machine m{real.clock, real.screen, real.keyboard, real.mouse,    real.speaker,
              flaky,      real.files,  real.printer,  real.commands, real.disks,
              real.resident, real.restart, real.events, real.journal};
    state.weekday = 5;
    panels_.m = &m;
    panels_.calls.clear();
    const MonitorResult result = RunMonitor(m, state, panels_);
    sim_->Finish(0);
    EXPECT_FALSE(result.end_program) << error;
    EXPECT_EQ(flaky.opens, 1 + 4 + 1) << error;  // start, four that fail, the one that works
    EXPECT_EQ(ReadFile("LINEX.LOG"),
              "Incoming Call LL 2 rings on 07-04-1996 at 14:05\r\n"
              "Incoming Call LL 3 rings on 07-04-1996 at 14:20\r\n")
        << error;
    // Reopened once (the failed opens never reach the machine), and the
    // modem put back into quiet mode at once.
    const auto lines = LinesContaining(sim_->transcript(), "COM1");
    std::vector<std::size_t> opens;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find("COM1 OPEN") != std::string::npos) opens.push_back(i);
    }
    ASSERT_EQ(opens.size(), 2u) << error;
    EXPECT_GE(lines[opens[1]].substr(0, 5), "14:06") << error;
    ASSERT_LT(opens[1] + 1, lines.size());
    EXPECT_NE(lines[opens[1] + 1].find("COM1 > ATX4S0=0E0Q1"), std::string::npos) << error;
    // Meanwhile the screen said so and the clock went on: the notice and
    // the clock before each of the five attempts, the notice gone after.
    const std::vector<std::string> notices = panels_.With("NOTICE");
    ASSERT_EQ(notices.size(), 6u) << error;
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(notices[i].substr(13), "NOTICE |" + PortLostNotice(1) + "|") << error;
    }
    EXPECT_EQ(notices[5].substr(13), "NOTICE ||") << error;
    std::size_t clocks_while_lost = 0;
    for (const std::string& c : panels_.With("CLOCK")) {
      if (c.substr(0, 12) >= notices[0].substr(0, 12) && c.substr(0, 12) <= notices[5].substr(0, 12)) ++clocks_while_lost;
    }
    EXPECT_GE(clocks_while_lost, 5u) << error;
  }
}

TEST_F(CallLogTest, AltQWhileThePortIsGoneReturnsToTheMenu) {
  TelvigState state = Logging(1);
  sim_ = std::make_unique<sim::SimMachine>(
      "start 1996-07-04 14:00:00\n"
      "at 14:07:00 key ALT-Q\n");
  Machine& real = sim_->machine();
  FlakyPorts flaky(real.ports, real.clock, 14 * 3600 + 60, -1, kDeviceUnavailable);
  Machine m{real.clock, real.screen, real.keyboard, real.mouse,    real.speaker,
            flaky,      real.files,  real.printer,  real.commands, real.disks,
            real.resident, real.restart, real.events, real.journal};
  state.weekday = 5;
  panels_.m = &m;
  const MonitorResult result = RunMonitor(m, state, panels_);
  EXPECT_FALSE(result.end_program);
  EXPECT_GE(real.clock.Now(), 14 * 3600 + 7 * 60);
  // The key is taken as it comes, not at the next reopen attempt.
  EXPECT_LT(real.clock.Now(), 14 * 3600 + 7 * 60 + 0.05);
  EXPECT_FALSE(real.ports.IsOpen(1));
}

// A quit or stop asked for just before the device is found gone: the
// pass it forces (or the forwarding cancel of a stop) meets the lost
// port, and monitoring ends at once instead of waiting for another key.
TEST_F(CallLogTest, AQuitAskedForBeforeThePortIsFoundGoneEndsTheReopenWait) {
  struct Case {
    const char* name;
    const char* scenario_line;
    bool forwarding;
    bool end_program;
    const char* journal_end;
  };
  const Case cases[] = {
      {"AltQ", "at 14:03:00 key ALT-Q\n", false, false, "14:03 monitoring ended: back to the main menu"},
      {"AltMWithForwardingOn", "at 14:03:00 key ALT-M\n", true, false,
       "14:03 monitoring ended: back to the main menu"},
      {"SignalWithForwardingOn", "at 14:03:00 signal TERM\n", true, true,
       "14:03 monitoring ended: asked to stop (exit code 0)"},
  };
  const double kFailFrom = 14 * 3600 + 3 * 60;  // the moment the key or signal comes
  for (const Case& c : cases) {
    TelvigState state = Logging(1);
    if (c.forwarding) {
      state.config.forwarding = -1;
      state.config.forward_schedule[kThursday] = {841, 900, "5551212"};  // on at 14:01
    }
    sim_ = std::make_unique<sim::SimMachine>(std::string("start 1996-07-04 14:00:00\n") + c.scenario_line);
    Machine& real = sim_->machine();
    FlakyPorts flaky(real.ports, real.clock, kFailFrom, -1, kDeviceIo);
    Machine m{real.clock, real.screen, real.keyboard, real.mouse,    real.speaker,
              flaky,      real.files,  real.printer,  real.commands, real.disks,
              real.resident, real.restart, real.events, real.journal};
    state.weekday = 5;
    panels_.m = &m;
    panels_.calls.clear();
    MonitorResult result;
    try {
      result = RunMonitor(m, state, panels_);
    } catch (const sim::SimulationEnd&) {
      ADD_FAILURE() << c.name << ": still waiting for a key when the scenario ran out\n" << sim_->transcript();
      continue;
    }
    EXPECT_EQ(result.end_program, c.end_program) << c.name;
    EXPECT_LT(real.clock.Now(), kFailFrom + 1.0) << c.name;
    EXPECT_FALSE(real.ports.IsOpen(1)) << c.name;
    if (c.forwarding) {
      EXPECT_THAT(CommandTexts(sim_->transcript()), ::testing::Contains("ATDT72#5551212")) << c.name;
    }
    EXPECT_THAT(test::JournalLines(sim_->transcript()), ::testing::Contains(c.journal_end)) << c.name;
  }
}

}  // namespace
}  // namespace tv::monitor::testing
