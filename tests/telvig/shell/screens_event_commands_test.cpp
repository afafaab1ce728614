// An event command that hangs is ended after its 30 s wherever TELVIG is
// when they run out: monitoring has gone back to the main menu, or on to
// the configuration menu. The real background runner starts the command;
// its time is counted on the simulated clock.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <optional>
#include <vector>

#include "platform/linux/background.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/transcript.h"
#include "tests/telvig/shell/screens_menu_run.h"

namespace tv {
namespace {

using namespace tv::screens_testing;

// The runner's failures as they come, with the simulated time of the Tend
// that found them. A run's process is real: Start lets it get going (it
// writes the file `ready`) before the simulated time goes on.
struct TimedRunner : Background {
  TimedRunner(Clock& c, std::string ready_file)
      : clock(c), ready(std::move(ready_file)), runner({}, [this] { return clock.Now(); }) {}
  void Start(const BackgroundRun& run) override {
    started.push_back(clock.Now());
    runner.Start(run);
    for (int i = 0; i < 500 && !std::filesystem::exists(ready); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void Tend() override {
    runner.Tend();
    for (std::string& failure : runner.TakeFailures()) failures.emplace_back(clock.Now(), std::move(failure));
  }
  double SecondsUntilDue() override { return runner.SecondsUntilDue(); }
  std::vector<std::string> TakeFailures() override { return {}; }
  void Notice(const std::string& text) override { runner.Notice(text); }

  Clock& clock;
  std::string ready;
  host::LinuxBackground runner;
  std::vector<double> started;
  std::vector<std::pair<double, std::string>> failures;
};

// True once the process is gone or a zombie, within a few real seconds.
bool Ended(const std::string& pid) {
  for (int i = 0; i < 200; ++i) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const std::size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(EventCommands, AHangingCommandIsEndedAfterThirtySecondsAtTheMenus) {
  struct Case {
    const char* name;
    const char* after_monitoring;  // scenario lines once the menu is back
    const char* screen_text;       // what the screen shows at 14:01:00
  };
  const Case cases[] = {
      {"MainMenu", "", "M A I N   M E N U"},
      {"ConfigurationMenu", "at 14:00:30 key c\n", "Save & Exit Configure"},
  };
  constexpr double kAltQ = 14 * 3600 + 25;
  for (const Case& c : cases) {
    test::ScratchDirectory folder{"telvig_event_commands"};
    const std::string script = std::filesystem::current_path().string() + "/hang";
    std::ofstream(script) << "#!/bin/sh\necho $$ > \"$1.new\"\nmv \"$1.new\" \"$1\"\nexec sleep 600\n";
    ::chmod(script.c_str(), 0755);
    // The runner reads the machine's clock until it is gone, so it goes first.
    std::optional<MenuRun> run;
    std::unique_ptr<TimedRunner> runs;
    run = RunMenu(
        // One burst: the call event alone.
        std::string("at 14:00:05 ring LL 1\nat 14:00:25 key ALT-Q\n") + c.after_monitoring +
            "at 14:01:00 screen\n",
        [&](TelvigState& s) {
          s.config.ring_timing_table = {{{2, 4, 2, 4}, {0.8f, 0.4f, 0.8f, 4}, {0.4f, 0.2f, 0.8f, 0.2f}}};
          s.line_settings.on_event = {script, "hang.pid"};
          s.monitoring_start_up_request = true;
        },
        [&](Machine& m) {
          runs = std::make_unique<TimedRunner>(m.clock, "hang.pid");
          m.background = runs.get();
        });
    ASSERT_EQ(runs->started.size(), 1u) << c.name << "\n" << run->sim->transcript();
    const double started = runs->started[0];
    EXPECT_LT(started, kAltQ) << c.name;  // started by the call, while monitoring
    ASSERT_EQ(runs->failures.size(), 1u) << c.name;
    const auto& [ended, failure] = runs->failures[0];
    EXPECT_EQ(failure, script + ": took longer than 30 s and was ended") << c.name;
    EXPECT_GE(ended - started, 30.0) << c.name;
    EXPECT_LT(ended - started, 31.0) << c.name;
    EXPECT_GT(ended, kAltQ + 1.0) << c.name;  // monitoring was over by then
    const auto screens = test::TranscriptScreens(run->sim->transcript());
    ASSERT_FALSE(screens.empty()) << c.name;
    bool shown = false;
    for (const std::string& row : screens[0]) shown = shown || row.find(c.screen_text) != std::string::npos;
    EXPECT_TRUE(shown) << c.name << ": not on the screen: " << c.screen_text;
    std::string pid;
    std::ifstream("hang.pid") >> pid;
    ASSERT_FALSE(pid.empty()) << c.name;
    EXPECT_TRUE(Ended(pid)) << c.name << ": the command is still running";
  }
}

}  // namespace
}  // namespace tv
