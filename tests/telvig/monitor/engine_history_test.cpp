// The history store on a simulated run: a row per call, the events with
// their facts, the ringing row while a call rings, and a file that cannot
// be written, which monitoring and the DOS log never notice but the
// notice line and the journal do, until a later call goes in.

#include <filesystem>
#include <functional>

#include "tests/telvig/monitor/engine_harness.h"
#include "tests/telvig/store/history_query.h"

namespace tv::monitor::testing {
namespace {

using store::testing::One;
using store::testing::Rows;

constexpr const char* kFile = "history.db";

// Looks at the files in every wait of the run, as another program would
// while TELVIG monitors.
struct Watcher : Background {
  std::function<void()> look;
  void Start(const BackgroundRun&) override {}
  void Tend() override { look(); }
  double SecondsUntilDue() override { return 1e9; }
  std::vector<std::string> TakeFailures() override { return {}; }
  void Notice(const std::string&) override {}
};

class HistoryTest : public EngineTest {
 protected:
  static TelvigState Features() {
    TelvigState state = FeaturesState();
    state.config.log_all_calls = -1;
    state.line_settings.history_file = kFile;
    state.line_settings.line_name = "kitchen";
    return state;
  }
  Watcher watcher_;
};

TEST_F(HistoryTest, CallsEventsAndTheRingingRowGoIn) {
  std::vector<std::string> ringing;  // each change of the ringing table
  watcher_.look = [&ringing] {
    if (!std::filesystem::exists(kFile)) return;
    const std::string now = One(kFile, "SELECT line, since, number, name, source FROM ringing");
    if (ringing.empty() || ringing.back() != now) ringing.push_back(now);
  };
  background_ = &watcher_;
  TelvigState state = Features();
  Run("start 1996-07-04 14:00:00\nlimit 1996-07-04 14:08:00\n"
      "at 14:00:30 ring LL 4 from 5551212 \"SMITH JOHN\"\nat 14:06:30 ring LL 1\n",
      state);
  EXPECT_THAT(Rows(kFile, "SELECT time, pattern, bursts, rings, answering_machine, taken, number, name, source, line"
                          " FROM calls ORDER BY id"),
              ::testing::ElementsAre("1996-07-04T14:00:54|LL|4|4|1||5551212|SMITH JOHN|line|kitchen",
                                     ::testing::MatchesRegex("1996-07-04T14:06:..\\|LL\\|1\\|1\\|0\\|\\|\\|\\|line\\|kitchen")));
  EXPECT_THAT(Rows(kFile, "SELECT event FROM events ORDER BY id"),
              ::testing::ElementsAre("notify", "forwarding", "forwarding"));
  EXPECT_THAT(Rows(kFile, "SELECT e.event, f.name, f.value FROM events e JOIN event_facts f ON f.event_id = e.id"
                          " WHERE e.event = 'forwarding' ORDER BY f.rowid"),
              ::testing::IsSupersetOf({"forwarding|forwarding|on", "forwarding|forwarding_kind|scheduled",
                                       "forwarding|number|5559999", "forwarding|forwarding|off"}));
  // Empty; the first call ringing, its caller ID once it came between the
  // first and the second ring; empty; the second call; empty.
  EXPECT_THAT(ringing, ::testing::ElementsAre("<none>", "kitchen|1996-07-04T14:00:30|||line",
                                              "kitchen|1996-07-04T14:00:30|5551212|SMITH JOHN|line", "<none>",
                                              "kitchen|1996-07-04T14:06:30|||line", "<none>"));
  // The DOS log as always.
  EXPECT_THAT(ReadFile("LINEX.LOG"), ::testing::StartsWith("Incoming Call LL 4 rings on 07-04-1996 at 14:00\r\n"
                                                           "Incoming Call LL 1 rings on 07-04-1996 at 14:06\r\n"));
}

TEST_F(HistoryTest, AFileThatCannotBeWrittenIsSaidAndALaterCallGoesIn) {
  ASSERT_TRUE(test::WriteFileBytes(kFile, std::string(4096, 'x')));
  // Mended once the first call is in the DOS log.
  bool mended = false;
  watcher_.look = [&mended] {
    if (mended || test::FileBytes("LINEX.LOG").find("Incoming Call") == std::string::npos) return;
    std::filesystem::remove(kFile);
    mended = true;
  };
  background_ = &watcher_;
  TelvigState state = Features();
  state.config.forwarding = 0;
  state.config.notify = 0;
  const Outcome outcome = Run("start 1996-07-04 14:00:00\nlimit 1996-07-04 14:08:00\n"
                              "at 14:00:30 ring LL 4 from 5551212 \"SMITH JOHN\"\nat 14:06:00 ring SS 2\n",
                              state);
  EXPECT_TRUE(outcome.sim_ended);
  EXPECT_EQ(ReadFile("LINEX.LOG"),
            "Incoming Call LL 4 rings on 07-04-1996 at 14:00\r\nIncoming Call SS 4 rings on 07-04-1996 at 14:06\r\n");
  EXPECT_EQ(WithoutStamps(StampedStartingWith(outcome.panel_calls, "NOTICE")),
            (std::vector<std::string>{"NOTICE |Call history cannot be written - see the journal|", "NOTICE ||"}));
  EXPECT_THAT(test::JournalLines(outcome.transcript),
              ::testing::IsSupersetOf({"14:00 call history not written: history.db: cannot read: file is not a database",
                                       "14:06 call history written again: history.db"}));
  EXPECT_EQ(Rows(kFile, "SELECT pattern, bursts FROM calls"), std::vector<std::string>{"SS|4"});
}

}  // namespace
}  // namespace tv::monitor::testing
