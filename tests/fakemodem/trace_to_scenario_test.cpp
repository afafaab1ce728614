// scripts/trace-to-scenario: the modem side of a trace as a scenario the
// simulated machine takes. (The real-path test replays real traces; these
// are the forms no fake modem there sends yet.)

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/sim/scenario.h"
#include "tests/support/case_names.h"
#include "tests/support/scratch_directory.h"

namespace tv::fake {
namespace {

// Runs the converter script as a child process on short hand-written traces and compares its
// output byte for byte. Each table row goes through the parameterized test, which writes the trace
// to a file, converts it, checks text and exit code, then feeds the result to the simulator's own
// parser. A separate test covers input that holds no run.
struct ConvertCase {
  const char* name;
  const char* trace;
  // Begins after "# The modem side of ", which the test puts in front, and names run.trace, so it
  // must change with the file name used there.
  const char* scenario;  // what the script writes
};

// gtest finds this by argument-dependent lookup, so it must stay in the type's namespace; without
// it a failure would not show the case by name.
void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

// The script's standard output and exit code.
std::pair<std::string, int> Convert(const std::string& trace_file) {
  // Both streams land in one string, so a stray warning from python3 also fails the exact
  // comparison.
  const std::string command = std::string("python3 '") + TELVIGIL_SOURCE_DIR + "/scripts/trace-to-scenario' '" +
                              trace_file + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pipe != nullptr ? ::pclose(pipe) : -1;
  // With no pipe the status is -1, whose low seven bits are set, so WIFEXITED is false and the
  // code is -1, as for a child ended by a signal.
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

class TraceToScenario : public ::testing::TestWithParam<ConvertCase> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is needed";
  }
  test::ScratchDirectory dir_{"telvigil-t2s"};
};

TEST_P(TraceToScenario, WritesAScenarioTheSimulatedMachineTakes) {
  const ConvertCase& c = GetParam();
  ASSERT_TRUE(test::WriteFileBytes("run.trace", c.trace));
  const auto [out, code] = Convert("run.trace");
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(out, std::string("# The modem side of ") + c.scenario);
  EXPECT_NO_THROW(sim::ParseScenario(out, "replay.scn")) << out;
}

// Offsets count from the run's start, then from the event before: rings at 10:00:10 and 10:00:30
// give +10 and +20. In the second case 23:59:55 to 00:00:30 gives +35 across midnight, and the
// RING B six seconds after the first makes one call of 2 rings. In the third, DRON=8 and DROF=4
// are tenths: 0.8 on, 0.4 off.
const ConvertCase kCases[] = {
    {"ring line, the last run, another port, carrier",
     "2026-12-21\n"
     "09:00:00.000 TRACE telvig 1.13.0\n"
     "09:00:00.100 COM1 OPEN /dev/ttyS0\n"
     "09:00:05.000 EXIT 0\n"
     "2026-12-21\n"
     "10:00:00.000 TRACE telvig 1.13.0\n"
     "10:00:00.500 COM2 OPEN /dev/ttyUSB0\n"
     "10:00:02.500 COM2 > ATZ\n"
     "10:00:02.550 COM2 < OK\n"
     "10:00:10.000 COM2 RI ON\n"
     "10:00:12.000 COM2 RI OFF\n"
     "10:00:16.000 COM2 RI ON\n"
     "10:00:18.000 COM2 RI OFF\n"
     "10:00:20.000 COM1 RI ON\n"
     "10:00:21.000 COM1 RI OFF\n"
     "10:00:30.000 COM2 RI ON\n"
     "10:00:30.800 COM2 RI OFF\n"
     "10:00:31.200 COM2 RI ON\n"
     "10:00:32.000 COM2 RI OFF\n"
     "10:00:40.000 COM2 CD ON\n"
     "10:00:41.500 COM2 CD OFF\n"
     "10:00:42.000 KEY ALT-Q\n"
     "10:00:43.000 EXIT 0\n",
     "COM2 in run.trace, run 2 of 2.\n"
     "start 2026-12-21 10:00:00\n"
     "modem 2\n"
     "cadence C1 2 4 2 4\n"
     "cadence C2 0.8 0.4 0.8 4\n"
     "at +10 ring C1 1\n"
     "at +20 ring C2 1\n"
     "at +10 carrier on\n"
     "at +1.5 carrier off\n"},
    {"distinctive results and caller ID over midnight",
     "2026-12-21\n"
     "23:59:50.000 TRACE telvig 1.13.0\n"
     "23:59:50.200 COM1 OPEN /dev/ttyACM0\n"
     "23:59:50.201 COM1 NO STATUS LINES\n"
     "23:59:55.000 COM1 < RING B\n"
     "23:59:57.400 COM1 < DATE = 1221\n"
     "23:59:57.400 COM1 < NMBR = 555-1212\n"
     "23:59:57.400 COM1 < NAME = SMITH \"J\"\n"
     "2026-12-22\n"
     "00:00:01.000 COM1 < RING B\n"
     "00:00:30.000 COM1 < RING\n",
     "COM1 in run.trace, run 1 of 1.\n"
     "start 2026-12-21 23:59:50\n"
     "statuslines no\n"
     "chipset usrobotics\n"
     "at +5 ring SS 2 from 555-1212 \"SMITH 'J'\"\n"
     "at +35 ring LL 1\n"},
    {"cadence reports of a device without status lines",
     "2026-12-21\n"
     "08:00:00.000 TRACE telvig 1.13.0\n"
     "08:00:00.000 COM1 OPEN /dev/pts/3\n"
     "08:00:00.001 COM1 NO STATUS LINES\n"
     "08:00:10.000 COM1 < DROF=0\n"
     "08:00:10.800 COM1 < DRON=8\n"
     "08:00:11.200 COM1 < DROF=4\n"
     "08:00:12.000 COM1 < DRON=8\n",
     "COM1 in run.trace, run 1 of 1.\n"
     "start 2026-12-21 08:00:00\n"
     "statuslines no\n"
     "cadence C1 0.8 0.4 0.8 4\n"
     "at +10 ring C1 1\n"},
};

INSTANTIATE_TEST_SUITE_P(Traces, TraceToScenario, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ConvertCase>& info) {
                           // The case names hold spaces and commas, which gtest does not allow in
                           // test names.
                           return testing_names::CaseName(info.param.name, info.index);
                         });

TEST(TraceToScenarioInput, AFileWithoutARunIsSaidAndNothingWritten) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is needed";
  test::ScratchDirectory dir("telvigil-t2s");
  ASSERT_TRUE(test::WriteFileBytes("notes.txt", "not a trace\n"));
  const auto [out, code] = Convert("notes.txt");
  // python3 itself also exits with 2 when it cannot open a script, so the message has to be
  // compared too.
  EXPECT_EQ(code, 2);
  EXPECT_EQ(out,
            "trace-to-scenario: notes.txt: no traced run in it (a TELVIGIL_TRACE file begins each run with a "
            "TRACE line)\n");
}

}  // namespace
}  // namespace tv::fake
