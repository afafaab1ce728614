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

const std::vector<std::string> kUsage = {
    "Ringhold (minutes to wait) (comport)",
    "         (minutes can be 1-59)",
    "                           (comport must be 1-4)",
    "example:",
    "Ringhold 5 2",
    "        (wait for 5 minutes on com2)",
};
const std::string kMinutesLine = "        (minutes can be 1-59)";
const std::string kPortLine = "                          (comport must be specified and 1-4)";

struct ShownLine {
  std::string text;
  int attr;
};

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

TEST_P(ArgumentErrorTest, ShowsTheUsageAndInstallsNothing) {
  const ArgumentCase& c = GetParam();
  sim::SimMachine sim("start 1996-07-04 14:00:00\n");
  EXPECT_EQ(sim::RunOnSim(sim, RunRinghold, c.tail), 255);
  const Screen& screen = sim.machine().screen;
  for (std::size_t i = 0; i < c.shown.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    const ShownLine& line = c.shown[i];
    EXPECT_EQ(sim.Row(row), line.text + std::string(80 - line.text.size(), ' ')) << "row " << row;
    for (std::size_t col = 0; col < line.text.size(); ++col) {
      EXPECT_EQ(screen.Get(row, static_cast<int>(col) + 1).attr, line.attr) << "row " << row << " column " << col + 1;
    }
  }
  EXPECT_EQ(sim.Row(static_cast<int>(c.shown.size()) + 1), std::string(80, ' '));
  EXPECT_FALSE(test::HasWord(sim.transcript(), "RESIDENT")) << sim.transcript();
  EXPECT_FALSE(test::HasWord(sim.transcript(), "RESTART")) << sim.transcript();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentErrorTest,
    testing::Values(ArgumentCase{"", UsageAfter(nullptr)}, ArgumentCase{"60 1", UsageAfter(&kMinutesLine)},
                    ArgumentCase{"0.4 2", UsageAfter(&kMinutesLine)}, ArgumentCase{"x 2", UsageAfter(&kMinutesLine)},
                    ArgumentCase{"5", UsageAfter(&kPortLine)}, ArgumentCase{"5 x", UsageAfter(&kPortLine)},
                    ArgumentCase{"5 0", UsageAfter(&kPortLine)}, ArgumentCase{"5 5", UsageAfter(&kPortLine)}));

// A port whose carrier cannot be read is refused at once, with the exit
// code of a bad argument: it would read as "no carrier" and restart the
// machine in the middle of a call.
TEST(UnwatchablePortTest, IsRefusedAndNothingInstalled) {
  sim::SimMachine sim("start 1996-07-04 14:00:00\nports 1 2\n");
  EXPECT_EQ(sim::RunOnSim(sim, RunRinghold, "5 3"), 255);
  const std::string message = "Ringhold cannot watch COM3: the port cannot be opened; nothing installed";
  EXPECT_EQ(sim.Row(1).substr(0, message.size()), message);
  EXPECT_EQ(sim.Row(2), std::string(80, ' '));
  EXPECT_FALSE(test::HasWord(sim.transcript(), "RESIDENT")) << sim.transcript();
  ModemLines none;
  none.unavailable = true;
  EXPECT_EQ(UnwatchableText(2, none),
            "Ringhold cannot watch COM2: the device has no modem-status lines, so no carrier can be seen; "
            "nothing installed");
  EXPECT_EQ(UnwatchableText(2, ModemLines{}), "");
}

// The time of the RESTART line and how many there are.
struct Restarts {
  int count = 0;
  std::string time;
};

Restarts FindRestarts(const std::string& transcript) {
  Restarts found;
  for (const std::string& line : test::TextLines(transcript)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    for (std::size_t i = 1; i < w.size(); ++i) {
      if (w[i] == "RESTART") {
        ++found.count;
        found.time = w[i - 1];
      }
    }
  }
  return found;
}

struct LifeCase {
  const char* name;
  const char* scenario;
  const char* tail;
  const char* restart_time;
};

TEST(ResidentLifeTest, GoesResidentAndRestartsAtTheFirstWakeUpAfterTheWaitOrTheCall) {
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
    EXPECT_EQ(restarts.count, 1) << c.name << "\n" << sim.transcript();
    EXPECT_EQ(restarts.time, c.restart_time) << c.name << "\n" << sim.transcript();
  }
}

TEST(ResidentLifeTest, AStopEndsTheTaskAtOnceWithoutARestart) {
  sim::SimMachine sim("start 1996-07-04 14:00:00\nmodem 2\nat 14:01:10 signal TERM\n");
  EXPECT_EQ(sim::RunOnSim(sim, RunRinghold, "1 2"), 0);
  EXPECT_EQ(FindRestarts(sim.transcript()).count, 0) << sim.transcript();
  EXPECT_NE(sim.transcript().find("14:01:10.000 EXIT 0"), std::string::npos) << sim.transcript();
}

// The simulated machine with another resident service in place of its own.
Machine WithResident(Machine& m, Resident& resident) {
  return Machine{m.clock, m.screen, m.keyboard, m.mouse, m.speaker, m.ports, m.files,
                 m.printer, m.commands, m.disks, resident, m.restart, m.events, m.journal};
}

// A resident copy answers the identification query: nothing new goes
// resident. The other devices are the simulated machine's.
struct AnsweringCopy : Resident {
  std::vector<std::string> queried;
  int installed = 0;
  bool CopyResident(const std::string& name) override {
    queried.push_back(name);
    return true;
  }
  void StayResident(const std::string&, const std::function<void()>&) override { ++installed; }
  bool SleepUnlessQueried(double) override { return false; }
};

TEST(ResidentLifeTest, ASecondRunFindsTheResidentCopyAndEnds) {
  sim::SimMachine sim("start 1996-07-04 14:00:00\n");
  Machine& m = sim.machine();
  AnsweringCopy resident;
  Machine machine = WithResident(m, resident);
  EXPECT_EQ(RunRinghold(machine, "5 2"), 0);
  EXPECT_EQ(resident.queried, std::vector<std::string>{"RINGHOLD"});
  EXPECT_EQ(resident.installed, 0);
  EXPECT_FALSE(test::HasWord(sim.transcript(), "RESTART"));
}

struct NoRoomToStay : Resident {
  bool CopyResident(const std::string&) override { return false; }
  void StayResident(const std::string&, const std::function<void()>&) override {
    throw DosError(kPathNotFound, 9303, "/run/user/1000/telvigil-ringhold.lock: No such file or directory");
  }
  bool SleepUnlessQueried(double) override { return false; }
};

TEST(ResidentLifeTest, NoPlaceToStayResidentIsAnErrorNotASilentSuccess) {
  sim::SimMachine sim("start 1996-07-04 14:00:00\n");
  Machine& m = sim.machine();
  NoRoomToStay resident;
  Machine machine = WithResident(m, resident);
  EXPECT_EQ(RunRinghold(machine, "5 2"), 1);
  EXPECT_EQ(sim.Row(2).rfind("Ringhold cannot stay resident (/run/user/1000/", 0), 0u)
      << sim.Row(2);
  EXPECT_EQ(m.screen.Get(2, 1).attr, 7);
}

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
    if (k.restart != nullptr) {
      ::setenv("TELVIGIL_RESTART", k.restart, 1);
    } else {
      ::unsetenv("TELVIGIL_RESTART");
    }
    sim::SimMachine sim(k.scenario);
    EXPECT_EQ(sim::RunOnSim(sim, RunRinghold, k.arguments), 0);
    ::unsetenv("TELVIGIL_RESTART");
    EXPECT_NE(sim.transcript().find("|" + std::string(k.install_line) + std::string(80 - std::strlen(k.install_line), ' ')),
              std::string::npos)
        << sim.transcript();
    EXPECT_EQ(test::JournalLines(sim.transcript()), k.journal) << sim.transcript();
  }
}

}  // namespace
}  // namespace tv::ringhold
