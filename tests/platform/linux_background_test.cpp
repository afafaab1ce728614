// Background commands on Linux: a stand-in script sees the environment it
// was given, Start never waits, a hanging command is ended after its time,
// failures are told, and no more than the bound run at once.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/linux/background.h"
#include "tests/support/environment.h"

namespace tv::host {
namespace {

class BackgroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ClearTelvigilSettings();
    char pattern[] = "/tmp/telvig_background_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  }
  std::string dir_;
};

TEST_F(BackgroundTest, TheCommandGetsItsArgumentsAndEnvironment) {
  LinuxBackground background;
  const std::string out = dir_ + "/facts";
  const std::string script = Script("facts", "sleep 0.2\nenv | grep '^TELVIGIL_' | sort > \"$1\"\n");
  const auto start = std::chrono::steady_clock::now();
  background.Start({{script, out}, {{"TELVIGIL_EVENT", "call"}, {"TELVIGIL_NAME", "SMITH JOHN"}}});
  EXPECT_LT(Seconds(start), 0.15);  // it did not wait for the script
  background.Drain(5.0);
  EXPECT_EQ(Read(out), "TELVIGIL_EVENT=call\nTELVIGIL_NAME=SMITH JOHN\n");
  EXPECT_TRUE(background.TakeFailures().empty());
}

TEST_F(BackgroundTest, AHangingCommandIsEndedAfterItsTime) {
  LinuxBackground background({2, 4, 0.3, 0.2});
  // A script that ignores SIGTERM needs the SIGKILL after the grace time.
  const std::string stubborn = Script("stubborn", "trap '' TERM\nsleep 30\n");
  const auto start = std::chrono::steady_clock::now();
  background.Start({{"sleep", "30"}, {}});
  background.Start({{stubborn}, {}});
  EXPECT_LT(Seconds(start), 0.15);
  EXPECT_NEAR(background.SecondsUntilDue(), 0.3, 0.1);
  background.Drain(3.0);
  EXPECT_LT(Seconds(start), 1.5);
  const std::vector<std::string> failures = background.TakeFailures();
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0], "sleep: took longer than 0.3 s and was ended");
  EXPECT_EQ(failures[1], stubborn + ": took longer than 0.3 s and was ended");
}

TEST_F(BackgroundTest, FailuresAreToldOnceAndKeptForTheEnd) {
  LinuxBackground background;
  background.Start({{"false"}, {}});
  background.Start({{dir_ + "/missing"}, {}});
  background.Start({{"true"}, {}});
  background.Drain(5.0);
  std::vector<std::string> failures = background.TakeFailures();
  std::sort(failures.begin(), failures.end());  // told in the order they ended
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0], dir_ + "/missing: could not be started (No such file or directory)");
  EXPECT_EQ(failures[1], "false: ended with exit status 1");
  EXPECT_TRUE(background.TakeFailures().empty());
  background.Notice("COM1: ring cadence from the modem's reports (AT+VDR=1,0)");
  const std::vector<std::string> end = background.EndOfRunLines();
  ASSERT_EQ(end.size(), 3u);
  EXPECT_EQ(end[0], "COM1: ring cadence from the modem's reports (AT+VDR=1,0)");
  EXPECT_NE(std::find(end.begin(), end.end(), "event command false: ended with exit status 1"), end.end());
}

TEST_F(BackgroundTest, NoMoreThanTheBoundRunAtOnceAndTheQueueIsShort) {
  LinuxBackground background({2, 1, 5.0, 1.0});
  const std::string log = dir_ + "/starts";
  const std::string script = Script("slow", "echo started >> \"$1\"\nsleep 0.4\n");
  for (int i = 0; i < 4; ++i) background.Start({{script, log}, {}});
  ::usleep(200 * 1000);
  background.Tend();
  EXPECT_EQ(Read(log), "started\nstarted\n");  // the third waits for a slot
  background.Drain(5.0);
  EXPECT_EQ(Read(log), "started\nstarted\nstarted\n");
  const std::vector<std::string> failures = background.TakeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], script + ": not run, 1 runs were already waiting");
}

// The end of a program: its last run (the abort) starts at once although
// every slot is busy and others wait; then the runs left get the wait, a
// SIGTERM, and a SIGKILL only after the grace.
TEST_F(BackgroundTest, TheLastRunGoesFirstAndTheEndWaitsThenTermsThenKills) {
  LinuxBackground background({1, 4, 60.0, 0.5});
  const std::string log = dir_ + "/log";
  const std::string polite = Script("polite", "trap 'echo term >> \"$1\"; exit 0' TERM\necho start >> \"$1\"\n"
                                              "while :; do sleep 0.05; done\n");
  const std::string stubborn = Script("stubborn", "trap 'echo ignored >> \"$1\"' TERM\n"
                                                  "while :; do sleep 0.05; done\n");
  const std::string quick = Script("quick", "echo quick >> \"$1\"\n");
  background.Start({{polite, log}, {}});
  background.Start({{quick, log}, {}});  // waits: the one slot is busy
  BackgroundRun last{{stubborn, log}, {}};
  last.first = true;
  background.Start(last);
  ::usleep(300 * 1000);
  background.Tend();
  EXPECT_EQ(Read(log), "start\n");
  const auto start = std::chrono::steady_clock::now();
  background.Drain(0.4);
  const double took = Seconds(start);
  EXPECT_GE(took, 0.4 + 0.5 - 0.05);  // the wait, then the grace for the stubborn one
  EXPECT_LT(took, 1.5);
  std::string seen = Read(log);
  std::sort(seen.begin(), seen.end());
  std::string expected = "start\nterm\nignored\n";
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);  // each got SIGTERM; the waiting one never ran
  const std::vector<std::string> failures = background.TakeFailures();
  EXPECT_NE(std::find(failures.begin(), failures.end(), quick + ": not run, the program ended first"), failures.end());
  EXPECT_NE(std::find(failures.begin(), failures.end(), stubborn + ": still running when the program ended; it was ended"),
            failures.end());
}

}  // namespace
}  // namespace tv::host
