// Whole runs of the program on the simulated machine: the DOS screen it
// leaves behind, its exit code and the life of the resident task.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "ringhold/ringhold.h"
#include "tests/support/transcript.h"

namespace tv::ringhold {
namespace {

// Compared with the screen character by character, so the indents and the wording here have to
// change together with the program's text.
const std::vector<std::string> kUsage = {
    "Ringhold (minutes to wait) (comport)",
    "         (minutes can be 1-59)",
    "                           (comport must be 1-4)",
    "example:",
    "Ringhold 5 2",
    "        (wait for 5 minutes on com2)",
};
// These two lines are messages shown above the usage. They look like usage rows but differ in
// indent or wording, so they cannot share one string with them.
const std::string kMinutesLine = "        (minutes can be 1-59)";
const std::string kPortLine = "                          (comport must be specified and 1-4)";

// One expected screen row without its trailing blanks, and the attribute its characters must have.
struct ShownLine {
  std::string text;
  int attr;
};

// Builds the expected screen from the top: the message, if there is one, in attribute 7, then the
// usage in 3. A null message stands for a run without arguments, where the usage starts in row 1
// instead of row 2.
std::vector<ShownLine> UsageAfter(const std::string* message) {
  std::vector<ShownLine> lines;
  if (message != nullptr) lines.push_back({*message, 7});
  for (const std::string& line : kUsage) lines.push_back({line, 3});
  return lines;
}

struct ArgumentCase {
  const char* tail;
  std::vector<ShownLine> shown;
};

void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << '"' << c.tail << '"'; }

class ArgumentErrorTest : public testing::TestWithParam<ArgumentCase> {};

// Runs the whole program with a bad tail and compares the screen row by row, then makes sure that
// no task stayed behind.
TEST_P(ArgumentErrorTest, ShowsTheUsageAndInstallsNothing) {
  const ArgumentCase& c = GetParam();
  // The scenario has the start alone, so the default ports apply; the refusal comes from the
  // arguments.
  sim::SimMachine sim("start 1996-07-04 14:00:00\n");
  EXPECT_EQ(sim::RunOnSim(sim, RunRinghold, c.tail), 255);
  const Screen& screen = sim.machine().screen;
  for (std::size_t i = 0; i < c.shown.size(); ++i) {
    // Screen rows count from 1, the vector from 0.
    const int row = static_cast<int>(i) + 1;
    const ShownLine& line = c.shown[i];
    // The text is padded to the full 80 columns, so stray characters to the right of it fail the
    // test too.
    EXPECT_EQ(sim.Row(row), line.text + std::string(80 - line.text.size(), ' ')) << "row " << row;
    // Attributes are compared under the text and not in the blanks behind it.
    for (std::size_t col = 0; col < line.text.size(); ++col) {
      EXPECT_EQ(screen.Get(row, static_cast<int>(col) + 1).attr, line.attr) << "row " << row << " column " << col + 1;
    }
  }
  // The row below the last expected one must be empty, which catches an extra line of output.
  EXPECT_EQ(sim.Row(static_cast<int>(c.shown.size()) + 1), std::string(80, ' '));
  // The transcript has a RESIDENT line when a task is installed and a RESTART line when the
  // machine restarts; a refused command line may cause neither.
  EXPECT_FALSE(test::HasWord(sim.transcript(), "RESIDENT")) << sim.transcript();
  EXPECT_FALSE(test::HasWord(sim.transcript(), "RESTART")) << sim.transcript();
}

// Three outcomes: no arguments give the bare usage, bad minutes and a bad port put their own line
// above it. In the port cases the minutes are valid, because minutes are checked first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentErrorTest,
    testing::Values(ArgumentCase{"", UsageAfter(nullptr)}, ArgumentCase{"60 1", UsageAfter(&kMinutesLine)},
                    ArgumentCase{"0.4 2", UsageAfter(&kMinutesLine)}, ArgumentCase{"x 2", UsageAfter(&kMinutesLine)},
                    ArgumentCase{"5", UsageAfter(&kPortLine)}, ArgumentCase{"5 x", UsageAfter(&kPortLine)},
                    ArgumentCase{"5 0", UsageAfter(&kPortLine)}, ArgumentCase{"5 5", UsageAfter(&kPortLine)}));

// A port whose carrier cannot be read is refused at once, with the exit
// code of a bad argument: it would read as "no carrier" and restart the
// machine in the middle of a call. The message names the device when there
// is one to name.
TEST(UnwatchablePortTest, IsRefusedAndNothingInstalled) {
  // Port 3 is within 1-4 and passes the argument check, but this machine has ports 1 and 2, so the
  // refusal comes from looking at the port.
  sim::SimMachine sim("start 1996-07-04 14:00:00\nports 1 2\n");
  EXPECT_EQ(sim::RunOnSim(sim, RunRinghold, "5 3"), 255);
  const std::string message = "Ringhold cannot watch COM3: the port cannot be opened; nothing installed";
  // Row 1 is 80 columns wide and padded with blanks, so it is cut to the length of the message
  // before the comparison.
  EXPECT_EQ(sim.Row(1).substr(0, message.size()), message);
  EXPECT_EQ(sim.Row(2), std::string(80, ' '));
  EXPECT_FALSE(test::HasWord(sim.transcript(), "RESIDENT")) << sim.transcript();

  // From here the text is checked without a run: UnwatchableText gets the port number, the device
  // name and the state of the lines, and the two states give different reasons. With an empty
  // device name the parentheses go away. Lines without either flag give an empty text, which means
  // that the port can be watched.
  ModemLines no_lines;
  no_lines.unavailable = true;
  ModemLines cannot_open;
  cannot_open.cannot_open = true;
  const struct {
    const char* device;
    ModemLines lines;
    std::string text;
  } cases[] = {
      {"/dev/pts/3", no_lines,
       "Ringhold cannot watch COM2 (/dev/pts/3): the device has no modem-status lines, so no carrier can be "
       "seen; nothing installed"},
      {"/dev/ttyS1", cannot_open, "Ringhold cannot watch COM2 (/dev/ttyS1): the port cannot be opened; nothing installed"},
      {"", cannot_open, "Ringhold cannot watch COM2: the port cannot be opened; nothing installed"},
      {"/dev/ttyS1", ModemLines{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UnwatchableText(2, c.device, c.lines), c.text) << c.device;
}

// The time of the RESTART line and how many there are.
struct Restarts {
  int count = 0;
  // Of the last restart found; empty when there is none.
  std::string time;
};

// Splits each line into words and takes the word before RESTART as its time. Whole words are
// compared, so a longer word that contains RESTART does not count.
Restarts FindRestarts(const std::string& transcript) {
  Restarts found;
  for (const std::string& line : test::TextLines(transcript)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // Starts at the second word, since the time is read from the word before; a line that begins
    // with RESTART is passed over.
    for (std::size_t i = 1; i < w.size(); ++i) {
      if (w[i] == "RESTART") {
        ++found.count;
        found.time = w[i - 1];
      }
    }
  }
  return found;
}

// One life of the resident task: what happens on the machine, the arguments, and the time at which
// it must restart.
struct LifeCase {
  const char* name;
  const char* scenario;
  const char* tail;
  const char* restart_time;
};

TEST(ResidentLifeTest, GoesResidentAndRestartsAtTheFirstWakeUpAfterTheWaitOrTheCall) {
  // The restart falls on the half minute and not on the deadline: 14:00 plus 5 minutes is 14:05,
  // and the restart comes at 14:05:30. A call that ends at 14:22:10 leads to one at 14:22:30. In
  // the fourth case the carrier belongs to port 1 while port 2 is watched, so the time is the same
  // as without a call. The last case carries the deadline past midnight, from 23:58 to 00:03.
  const LifeCase cases[] = {
      {"no call", "start 1996-07-04 14:00:00\nmodem 2\n", "5 2", "14:05:30.000"},
      {"a call from minute 2 for 20 minutes",
       "start 1996-07-04 14:00:00\nmodem 2\nat 14:02:10 carrier on\nat 14:22:10 carrier off\n", "5 2",
       "14:22:30.000"},
      {"two blanks between the arguments",
       "start 1996-07-04 14:00:00\nmodem 2\nat 14:02:10 carrier on\nat 14:22:10 carrier off\n", "5  2",
       "14:22:30.000"},
      {"the carrier of another port does not count",
       "start 1996-07-04 14:00:00\nmodem 1\nat 14:02:10 carrier on\nat 14:22:10 carrier off\n", "5 2",
       "14:05:30.000"},
      {"over midnight", "start 1996-07-04 23:58:00\nmodem 1\n", "5 1", "00:03:30.000"},
  };
  for (const LifeCase& c : cases) {
    sim::SimMachine sim(c.scenario);
    sim::RunOnSim(sim, RunRinghold, c.tail);
    EXPECT_TRUE(test::HasWord(sim.transcript(), "RESIDENT")) << c.name << "\n" << sim.transcript();
    const Restarts restarts = FindRestarts(sim.transcript());
    // Exactly one, so a task that goes on after its restart would fail here.
    EXPECT_EQ(restarts.count, 1) << c.name << "\n" << sim.transcript();
    EXPECT_EQ(restarts.time, c.restart_time) << c.name << "\n" << sim.transcript();
  }
}

TEST(ResidentLifeTest, AStopEndsTheTaskAtOnceWithoutARestart) {
  // The wait of one minute is over at 14:01:00 and the stop comes ten seconds later, so it has to
  // win over a restart that is already due.
  sim::SimMachine sim("start 1996-07-04 14:00:00\nmodem 2\nat 14:01:10 signal TERM\n");
  EXPECT_EQ(sim::RunOnSim(sim, RunRinghold, "1 2"), 0);
  EXPECT_EQ(FindRestarts(sim.transcript()).count, 0) << sim.transcript();
  // The exit has the time of the signal itself: the task does not sleep on until its next wake-up.
  EXPECT_NE(sim.transcript().find("14:01:10.000 EXIT 0"), std::string::npos) << sim.transcript();
}

// The simulated machine with another resident service (and restart) in
// place of its own.
Machine WithResident(Machine& m, Resident& resident, Restart* restart = nullptr) {
  // The values follow the order of Machine's members, so a new member needs its place here. The
  // result refers to the given resident and restart instead of copying them; both have to outlive
  // it, and the tests read their fields after the run.
  return Machine{m.clock,    m.screen, m.keyboard, m.mouse, m.speaker, m.ports, m.files, m.printer,
                 m.commands, m.disks,  resident,   restart != nullptr ? *restart : m.restart,
                 m.events,   m.journal};
}

// A resident copy answers the identification query: nothing new goes
// resident. The other devices are the simulated machine's.
struct AnsweringCopy : Resident {
  // The names asked for, in order, so that a test can check both the name and the number of
  // queries.
  std::vector<std::string> queried;
  int installed = 0;
  // True means that a copy of that name is already resident.
  bool CopyResident(const std::string& name) override {
    queried.push_back(name);
    return true;
  }
  // Counts the call and runs neither callback, so an unwanted install shows up as a number and
  // does not start a task.
  void StayResident(const std::string&, const std::function<void()>&, const std::function<void()>&) override {
    ++installed;
  }
  bool SleepUnlessQueried(double) override { return false; }
  void Tell(const std::string&) override {}
};

// The copy is asked before this run looks at its port: by now the other
// software may hold the port, or the device may be gone, and the copy
// still watches.
TEST(ResidentLifeTest, ASecondRunFindsTheResidentCopyAndEndsWhateverItsPortIsLikeNow) {
  // The same run with the port in three states. In the last two, the port asked for is missing or
  // has no status lines.
  const struct {
    const char* name;
    const char* scenario;
  } cases[] = {
      {"the port as it was", "start 1996-07-04 14:00:00\nmodem 2\n"},
      {"the port gone", "start 1996-07-04 14:00:00\nports 1\nmodem 1\n"},
      {"no status lines", "start 1996-07-04 14:00:00\nmodem 2\nstatuslines no\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimMachine sim(c.scenario);
    Machine& m = sim.machine();
    AnsweringCopy resident;
    Machine machine = WithResident(m, resident);
    // Calls the program directly, because RunOnSim would hand it the simulated machine with its
    // own resident service. A missing port alone would give 255, as in UnwatchablePortTest, so 0
    // here shows that the copy was asked first.
    EXPECT_EQ(RunRinghold(machine, "5 2"), 0);
    // Asked once, under this exact name.
    EXPECT_EQ(resident.queried, std::vector<std::string>{"RINGHOLD"});
    EXPECT_EQ(resident.installed, 0);
    // The second run leaves the screen empty: no usage, no message about the port and no install
    // line.
    EXPECT_EQ(sim.Row(1), std::string(80, ' '));
    EXPECT_FALSE(test::HasWord(sim.transcript(), "RESTART"));
  }
}

// A resident service that finds no copy but cannot install one either. It throws before it runs a
// callback, so the program has to deal with the error itself.
struct NoRoomToStay : Resident {
  bool CopyResident(const std::string&) override { return false; }
  void StayResident(const std::string&, const std::function<void()>&, const std::function<void()>&) override {
    throw DosError(kPathNotFound, 9303, "/run/user/1000/telvigil-ringhold.lock: No such file or directory");
  }
  bool SleepUnlessQueried(double) override { return false; }
  void Tell(const std::string&) override {}
};

// The failure must reach the caller as exit code 1, apart from 0 for success and 255 for refused
// arguments or ports.
TEST(ResidentLifeTest, NoPlaceToStayResidentIsAnErrorNotASilentSuccess) {
  sim::SimMachine sim("start 1996-07-04 14:00:00\n");
  Machine& m = sim.machine();
  NoRoomToStay resident;
  Machine machine = WithResident(m, resident);
  EXPECT_EQ(RunRinghold(machine, "5 2"), 1);
  // Refused before the install line: nothing says the line is watched.
  EXPECT_EQ(sim.Row(1).rfind("Ringhold cannot stay resident (/run/user/1000/", 0), 0u) << sim.Row(1);
  EXPECT_EQ(m.screen.Get(1, 1).attr, 7);
  // The message is longer than 80 columns and continues in row 2; the start of that row shows that
  // the reason is not cut off.
  EXPECT_EQ(sim.Row(2).rfind("le or directory)  ", 0), 0u) << sim.Row(2);  // the line runs on
  EXPECT_EQ(sim.Row(3), std::string(80, ' '));
  // The journal stays empty as well, so it does not announce a restart that no task would carry
  // out.
  EXPECT_TRUE(test::JournalLines(sim.transcript()).empty()) << sim.transcript();
}

// A restart command that fails the first `failures` times, then the
// simulated machine's restart.
struct FailingRestart : Restart {
  // Keeps a reference to the real restart, which must live as long as this object.
  FailingRestart(Restart& real, int failures) : real(real), failures(failures) {}
  std::string ColdRestart() override {
    // Once the failures are used up, the call and its result go through to the simulated machine.
    // Until then each call takes one off and returns the reason as text, which the program puts
    // into its notice.
    if (failures == 0) return real.ColdRestart();
    --failures;
    return "`false` ended with exit status 1";
  }
  Restart& real;
  int failures;
};

// A restart that fails is said in the journal and to the user, and tried
// again every minute while the task is resident: until it is under way, or
// until the task is stopped.
TEST(ResidentLifeTest, AFailedRestartIsSaidAndTriedAgainEveryMinute) {
  // The reason that FailingRestart returns, followed by what the program adds to it. The cases put
  // the time and the attempt number in front.
  const std::string failed = "`false` ended with exit status 1; trying again in a minute";
  const struct {
    const char* name;
    const char* scenario;
    int failures;
    std::vector<std::string> said;  // NOTICE lines
    const char* restart;            // RESTART time, "" for none
    const char* exit;
  } cases[] = {
      {"fails twice", "start 1996-07-04 14:00:00\nmodem 2\n", 2,
       {"14:05:30.000 NOTICE Ringhold: restart failed (attempt 1): " + failed,
        "14:06:30.000 NOTICE Ringhold: restart failed (attempt 2): " + failed},
       "14:07:30.000", "14:07:30.000 EXIT 0"},
      {"fails until stopped", "start 1996-07-04 14:00:00\nmodem 2\nat 14:08:45 signal TERM\n", 1000,
       {"14:05:30.000 NOTICE Ringhold: restart failed (attempt 1): " + failed,
        "14:06:30.000 NOTICE Ringhold: restart failed (attempt 2): " + failed,
        "14:07:30.000 NOTICE Ringhold: restart failed (attempt 3): " + failed,
        "14:08:30.000 NOTICE Ringhold: restart failed (attempt 4): " + failed},
       "", "14:08:45.000 EXIT 0"},
  };
  // In the first case two failures move the restart from 14:05:30 to 14:07:30. In the second, 1000
  // failures are more than the task can use up: four attempts fit in before the stop at 14:08:45,
  // and the restart never happens.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimMachine sim(c.scenario);
    Machine& m = sim.machine();
    FailingRestart restart(m.restart, c.failures);
    Machine machine = WithResident(m, m.resident, &restart);
    // The lambda ignores the machine it is given and uses the one with the failing restart. Going
    // through RunOnSim still lets the scenario play, with its clock and its stop signal.
    sim::RunOnSim(sim, [&](Machine&, const std::string& tail) { return RunRinghold(machine, tail); }, "5 2");
    const std::vector<std::string> lines = test::TextLines(sim.transcript());
    EXPECT_EQ(test::StampedStartingWith(lines, "NOTICE"), c.said) << sim.transcript();
    // The decision to restart is written once, however many attempts follow. The command in the
    // first line is the default one, so TELVIGIL_RESTART has to be unset here.
    std::vector<std::string> journal = {"14:00 restarts with `systemctl reboot` if no carrier on COM2 by 14:05",
                                        "14:05 restart: no carrier on COM2 by 14:05"};
    for (const std::string& notice : c.said) {
      // Turns a notice into its journal line: the first five characters are the hour and minute,
      // and the text goes on from "restart failed". "14:05:30.000 NOTICE Ringhold: restart failed
      // (attempt 1)..." becomes "14:05 restart failed (attempt 1)...".
      journal.push_back(notice.substr(0, 5) + " " + notice.substr(notice.find("restart failed")));
    }
    EXPECT_EQ(test::JournalLines(sim.transcript()), journal) << sim.transcript();
    const Restarts restarts = FindRestarts(sim.transcript());
    // An empty time in the table means that no restart may be found.
    EXPECT_EQ(restarts.count, c.restart[0] == '\0' ? 0 : 1) << sim.transcript();
    EXPECT_EQ(restarts.time, c.restart) << sim.transcript();
    EXPECT_EQ(test::StampedStartingWith(lines, "EXIT"), std::vector<std::string>{c.exit}) << sim.transcript();
  }
}

// Checks the two places where the task speaks: the line on the screen when it installs, and the
// journal with its later decisions. In the second case the call outlasts the deadline of 14:05, so
// the journal has the carrier seen at 14:02 and a restart at 14:20, when it ends.
TEST(ResidentLifeTest, SaysWhatItWillDoAndReportsEachDecision) {
  const struct {
    const char* name;
    const char* restart;  // TELVIGIL_RESTART, nullptr for unset
    const char* scenario;
    const char* arguments;
    const char* install_line;
    std::vector<std::string> journal;
  } cases[] = {
      {"no call, the default restart", nullptr, "start 1996-07-04 14:00:00\nmodem 2\n", "5 2",
       "Ringhold: restarts with `systemctl reboot` if no carrier on COM2 by 14:05",
       {"14:00 restarts with `systemctl reboot` if no carrier on COM2 by 14:05",
        "14:05 restart: no carrier on COM2 by 14:05"}},
      {"a call that ends, a harmless restart", "touch restarted",
       "start 1996-07-04 14:00:00\nmodem 1\nat 14:02:00 carrier on\nat 14:20:00 carrier off\n", "5 1",
       "Ringhold: restarts with `touch restarted` if no carrier on COM1 by 14:05",
       {"14:00 restarts with `touch restarted` if no carrier on COM1 by 14:05", "14:02 carrier seen on COM1",
        "14:20 restart: the carrier on COM1 ended"}},
      {"a deadline after midnight", nullptr, "start 1996-07-04 23:58:00\nmodem 2\n", "5 2",
       "Ringhold: restarts with `systemctl reboot` if no carrier on COM2 by 00:03",
       {"23:58 restarts with `systemctl reboot` if no carrier on COM2 by 00:03",
        "00:03 restart: no carrier on COM2 by 00:03"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // The variable is set or removed before the machine is built and the program runs, so a value
    // from the surroundings cannot change the expected texts. It is removed again after the run to
    // keep it from the next case and from later tests.
    if (k.restart != nullptr) {
      ::setenv("TELVIGIL_RESTART", k.restart, 1);
    } else {
      ::unsetenv("TELVIGIL_RESTART");
    }
    sim::SimMachine sim(k.scenario);
    EXPECT_EQ(sim::RunOnSim(sim, RunRinghold, k.arguments), 0);
    ::unsetenv("TELVIGIL_RESTART");
    // Looks for the line in a screen dump, right behind the "|" at its left edge and padded to 80
    // columns, so text behind it would fail. An install line in the table may not be longer than
    // 80 characters, or the unsigned subtraction would wrap around.
    EXPECT_NE(sim.transcript().find("|" + std::string(k.install_line) + std::string(80 - std::strlen(k.install_line), ' ')),
              std::string::npos)
        << sim.transcript();
    // The whole journal is compared, so an additional entry fails as well as a missing one. Its
    // times have no seconds, which is why a restart on the half minute is listed as 14:05.
    EXPECT_EQ(test::JournalLines(sim.transcript()), k.journal) << sim.transcript();
  }
}

}  // namespace
}  // namespace tv::ringhold
