// The faults a scenario injects (the modem's device gone for a while, a
// full disk, a hung modem, SIGWINCH), the daily memory lines, the
// transcript that streams to its file, and what TELVIG makes of two faults
// at once.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/sim/scenario.h"
#include "platform/sim/sim.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/transcript.h"
#include "tests/telvig/monitor/engine_harness.h"

namespace tv::sim {
namespace {

using ::testing::HasSubstr;

TEST(FaultStatements, ParsedOrRefusedWithTheReason) {
  struct Case {
    const char* line;
    const char* error;  // "" when it is read
    EventKind kind;
    double seconds;
    bool on;
  };
  const Case cases[] = {
      {"at 14:00:10 port lost 30", "", EventKind::kPortLost, 30, false},
      {"at 14:00:10 PORT LOST 2.5", "", EventKind::kPortLost, 2.5, false},
      {"at 14:00:10 disk full", "", EventKind::kDisk, 0, true},
      {"at 14:00:10 disk free", "", EventKind::kDisk, 0, false},
      {"at 14:00:10 modem silent 20", "", EventKind::kModemSilent, 20, false},
      {"at 14:00:10 signal WINCH", "", EventKind::kSignal, 0, false},
      {"at 14:00:10 port lost", "expected the seconds (more than 0, at most 30 days) after port lost", {}, 0, false},
      {"at 14:00:10 port lost 0", "expected the seconds", {}, 0, false},
      {"at 14:00:10 port lost 1e3", "expected the seconds", {}, 0, false},
      {"at 14:00:10 port lost 30 now", "expected the end of the line before \"now\"", {}, 0, false},
      {"at 14:00:10 port gone 30", "expected port lost SECONDS", {}, 0, false},
      {"at 14:00:10 disk empty", "expected full or free", {}, 0, false},
      {"at 14:00:10 modem silent", "expected the seconds (more than 0, at most 30 days) after modem silent", {}, 0, false},
      {"at 14:00:10 modem deaf 20", "expected modem silent SECONDS", {}, 0, false},
      {"at 14:00:10 signal USR1", "expected a signal name (TERM, HUP, INT, WINCH)", {}, 0, false},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("start 1996-07-04 14:00:00\n") + c.line + "\n";
    if (*c.error != '\0') {
      try {
        ParseScenario(text, "s.scn");
        ADD_FAILURE() << c.line << ": read";
      } catch (const ScenarioError& e) {
        EXPECT_THAT(e.what(), HasSubstr(std::string("s.scn:2: ") + c.error)) << c.line;
      }
      continue;
    }
    const Scenario s = ParseScenario(text, "s.scn");
    ASSERT_EQ(s.events.size(), 1u) << c.line;
    EXPECT_EQ(s.events[0].kind, c.kind) << c.line;
    EXPECT_EQ(s.events[0].seconds, c.seconds) << c.line;
    EXPECT_EQ(s.events[0].on, c.on) << c.line;
    EXPECT_FALSE(s.IsLineEvent(s.events[0])) << c.line;
  }
  EXPECT_TRUE(ParseScenario("start 1996-07-04 14:00:00\nmemory daily\n", "s").memory_daily);
  EXPECT_FALSE(ParseScenario("start 1996-07-04 14:00:00\nmemory none\n", "s").memory_daily);
  EXPECT_THROW(ParseScenario("start 1996-07-04 14:00:00\nmemory hourly\n", "s"), ScenarioError);
}

class FaultTest : public ::testing::Test {
 protected:
  void Load(const std::string& lines) {
    sim_ = std::make_unique<SimMachine>("start 1996-07-04 14:00:00\n" + lines);
  }
  Machine& m() { return sim_->machine(); }
  // Sleeps until the continuing time.
  void Until(double seconds_of_day) { m().clock.SleepUntil(seconds_of_day); }
  int ErrorOf(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const DosError& e) {
      return e.number();
    }
    return 0;
  }
  std::vector<std::string> Events(const std::string& part) {
    return test::WithoutStamps(test::LinesContaining(sim_->transcript(), part));
  }

  test::ScratchDirectory folder_{"telvigil-faults"};
  std::unique_ptr<SimMachine> sim_;
};

constexpr double kT = 14 * 3600;

// The device goes while the port is open: every use of that port fails
// with a device error until it is closed; opening fails while the device
// is away, and works again once it is back.
TEST_F(FaultTest, ALostPortFailsUntilClosedAndOpensOnceTheDeviceIsBack) {
  Load("at 14:00:10 port lost 30\n");
  const std::string open = "COM1:1200,n,8,1,DS,CS,CD";
  m().ports.Open(open);
  m().ports.Write(1, "AT\r");
  Until(kT + 11);
  EXPECT_EQ(ErrorOf([&] { m().ports.Write(1, "AT\r"); }), kDeviceIo);
  EXPECT_EQ(ErrorOf([&] { m().ports.ReadWaiting(1); }), kDeviceIo);
  EXPECT_EQ(ErrorOf([&] { m().ports.Status(1); }), kDeviceIo);
  EXPECT_EQ(ErrorOf([&] { m().ports.WaitRing(1, true, kT + 12); }), kDeviceIo);
  m().ports.Close(1);
  EXPECT_TRUE(m().ports.Status(1).cannot_open);
  EXPECT_EQ(ErrorOf([&] { m().ports.Open(open); }), kDeviceUnavailable);
  // COM2, without the modem, is not touched.
  m().ports.Open("COM2:1200,n,8,1,DS,CS,CD");
  m().ports.Write(2, "X\r");
  Until(kT + 40);
  m().ports.Open(open);
  m().ports.Write(1, "ATZ\r");
  Until(kT + 41);
  EXPECT_THAT(m().ports.ReadWaiting(1), HasSubstr("OK"));
  EXPECT_EQ(Events("PORT"), (std::vector<std::string>{"PORT COM1 LOST 30", "PORT COM1 BACK"}));
}

// A second loss before the first is over keeps the device away until the
// later end.
TEST_F(FaultTest, OverlappingLossesEndWithTheLaterOne) {
  Load("at 14:00:10 port lost 30\nat 14:00:20 port lost 5\nat 14:00:30 port lost 30\n");
  Until(kT + 41);
  EXPECT_EQ(ErrorOf([&] { m().ports.Open("COM1:1200,n,8,1,DS,CS,CD"); }), kDeviceUnavailable);
  Until(kT + 60);
  m().ports.Open("COM1:1200,n,8,1,DS,CS,CD");
  EXPECT_EQ(Events("PORT COM1 BACK").size(), 1u);
  EXPECT_EQ(test::LinesContaining(sim_->transcript(), "PORT COM1 BACK")[0].substr(0, 12), "14:01:00.000");
}

// A full disk takes no byte: appends, writes, replacements and copies fail
// with error 61 and leave the file as it was; emptying, renaming and
// deleting still work; once freed, everything works again.
TEST_F(FaultTest, AFullDiskRefusesEveryByteAndTakesThemAgainWhenFreed) {
  Load("at 14:00:10 disk full\nat 14:00:20 disk free\n");
  m().files.Write("A.TXT", "one\r\n");
  Until(kT + 10);
  EXPECT_EQ(ErrorOf([&] { m().files.Append("A.TXT", "two\r\n"); }), kDiskFull);
  EXPECT_EQ(ErrorOf([&] { m().files.Write("B.TXT", "x"); }), kDiskFull);
  EXPECT_EQ(ErrorOf([&] { m().files.ReplaceFile("A.TXT", "new"); }), kDiskFull);
  EXPECT_EQ(ErrorOf([&] { m().files.Copy("A.TXT", "C.TXT"); }), kDiskFull);
  EXPECT_EQ(test::FileBytes("A.TXT"), "one\r\n");
  EXPECT_FALSE(m().files.Exists("B.TXT"));
  EXPECT_FALSE(m().files.Exists("C.TXT"));
  m().files.Append("A.TXT", "");
  m().files.Rename("A.TXT", "D.TXT");
  m().files.Write("D.TXT", "");
  EXPECT_EQ(test::FileBytes("D.TXT"), "");
  Until(kT + 20);
  m().files.Append("D.TXT", "three\r\n");
  EXPECT_EQ(test::FileBytes("D.TXT"), "three\r\n");
  EXPECT_EQ(Events("DISK"), (std::vector<std::string>{"DISK FULL", "DISK FREE"}));
}

// A hung modem takes no command and answers nothing (what was sent still
// shows in the transcript); afterwards it answers as before.
TEST_F(FaultTest, ASilentModemAnswersNothingUntilItIsBack) {
  Load("at 14:00:10 modem silent 20\n");
  m().ports.Open("COM1:1200,n,8,1,DS,CS,CD");
  Until(kT + 11);
  m().ports.Write(1, "ATE1Q0\r");
  Until(kT + 13);
  EXPECT_EQ(m().ports.ReadWaiting(1), "");
  EXPECT_FALSE(m().ports.WaitText(1, kT + 25));
  Until(kT + 31);
  m().ports.Write(1, "ATZ\r");
  Until(kT + 32);
  EXPECT_THAT(m().ports.ReadWaiting(1), HasSubstr("OK"));
  EXPECT_EQ(Events("MODEM"), (std::vector<std::string>{"MODEM SILENT 20", "MODEM ANSWERS"}));
  EXPECT_EQ(Events("COM1 > ").size(), 2u);
}

// SIGWINCH only asks for the screen again; TERM asks the program to stop.
TEST_F(FaultTest, WinchDoesNotStopTheProgramTermDoes) {
  Load("at 14:00:10 signal WINCH\nat 14:00:10 signal WINCH\nat 14:00:20 signal TERM\n");
  Until(kT + 15);
  EXPECT_FALSE(m().events.StopRequested());
  Until(kT + 21);
  EXPECT_TRUE(m().events.StopRequested());
  EXPECT_EQ(Events("SIGNAL").size(), 3u);
}

// "memory daily": one MEMORY line at each midnight, with the resident and
// peak sizes and the descriptors; none without it.
TEST_F(FaultTest, MemoryLinesAtEachMidnight) {
  for (const bool daily : {true, false}) {
    Load(std::string(daily ? "memory daily\n" : "") + "limit 1996-07-07 00:00:00\n");
    m().clock.SleepUntil(2 * kDaySeconds + 3600);
    const std::vector<std::string> lines = test::LinesContaining(sim_->transcript(), "MEMORY");
    if (!daily) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(test::LinesContaining(sim_->transcript(), "1996-07-0"),
              (std::vector<std::string>{"1996-07-05", "1996-07-06"}));
    for (const std::string& line : lines) {
      long rss = 0, hwm = 0, fds = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "00:00:00.000 MEMORY VmRSS %ld kB VmHWM %ld kB FD %ld", &rss, &hwm, &fds), 3)
          << line;
      EXPECT_GT(rss, 0);
      EXPECT_GE(hwm, rss);
      EXPECT_GE(fds, 3);
    }
  }
}

// With a file the transcript goes there and is read back from it; a
// process that dies of a fatal signal still leaves every line it wrote.
TEST_F(FaultTest, TheTranscriptStreamsToItsFileAndSurvivesACrash) {
  Load("transcript run.log\nat 14:00:10 disk full\n");
  Until(kT + 11);
  sim_->Finish(0);
  const std::string file = test::FileBytes("run.log");
  EXPECT_EQ(sim_->transcript(), file);
  EXPECT_THAT(file, HasSubstr("14:00:10.000 DISK FULL\n"));
  EXPECT_THAT(file, HasSubstr("14:00:11.000 END\n"));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SimMachine sim("start 1996-07-04 14:00:00\ntranscript crash.log\n");
    for (int i = 0; i < 1000; ++i) sim.LogEvent("EVENT " + std::to_string(i));
    std::abort();
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
  const std::vector<std::string> lines = test::TextLines(test::FileBytes("crash.log"));
  ASSERT_EQ(lines.size(), 1000u);
  EXPECT_EQ(lines.back(), "14:00:00.000 EVENT 999");
}

}  // namespace
}  // namespace tv::sim

namespace tv::monitor::testing {
namespace {

// Two faults at once: the log's disk is full and the modem's device goes
// for a while. When the port is back the screen says again that calls are
// not being logged, until a line fits.
class TwoFaultsTest : public EngineTest {};

TEST_F(TwoFaultsTest, ThePortBackKeepsTheDiskFullNotice) {
  TelvigState state = TrainedState();
  state.config.log_all_calls = -1;
  const Outcome out = Run(
      "start 1996-07-04 14:00:00\n"
      "at 14:04:00 disk full\n"
      "at 14:05:00 ring LL 2\n"
      "at 14:06:00 port lost 5\n"
      "at 14:08:00 ring LL 3\n"
      "at 14:09:00 disk free\n"
      "at 14:10:00 ring LL 1\n"
      "at 14:12:00 key ALT-Q\n",
      state);
  EXPECT_EQ(ReadFile("LINEX.LOG"), "Incoming Call LL 1 rings on 07-04-1996 at 14:10\r\n");
  std::vector<std::string> notices;
  for (const std::string& call : panels_.With("NOTICE")) {
    const std::string text = call.substr(13);
    if (notices.empty() || notices.back() != text) notices.push_back(text);
  }
  EXPECT_EQ(notices, (std::vector<std::string>{"NOTICE |" + std::string(kLogDiskFullNotice) + "|",
                                               "NOTICE |" + PortLostNotice(1) + "|",
                                               "NOTICE |" + std::string(kLogDiskFullNotice) + "|", "NOTICE ||"}))
      << out.transcript;
}

}  // namespace
}  // namespace tv::monitor::testing
