// The history store on a simulated run: a row per call, the events with
// their facts, the ringing row while a call rings, the line's row with its
// heartbeat, and a file that cannot be written, which monitoring and the
// DOS log never notice but the notice line and the journal do, until a
// later write goes in.

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "tests/telvig/monitor/engine_harness.h"
#include "telvig/store/history_store.h"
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

// An ISO time -> seconds since the month began (the runs stay in one month).
int Seconds(const std::string& iso) {
  return std::stoi(iso.substr(8, 2)) * 86400 + std::stoi(iso.substr(11, 2)) * 3600 + std::stoi(iso.substr(14, 2)) * 60 + std::stoi(iso.substr(17, 2));
}

// Every write of the kitchen's row, kept by triggers in the file itself:
// each change of what the row says, and the time of each write.
struct LineWrites {
  std::vector<std::string> rows;     // state|since|forwarding|answer_beep_hangup|exit_code
  std::vector<std::string> updates;  // updated

  // Before the run: the schema, and the triggers that keep the writes.
  static void Prepare() {
    store::HistoryStore schema(kFile, "kitchen");
    ASSERT_EQ(schema.Open(), "");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(kFile, &db), SQLITE_OK);
    const char* triggers =
        "CREATE TABLE writes (id INTEGER PRIMARY KEY, row TEXT, updated TEXT);"
        "CREATE TRIGGER line_inserted AFTER INSERT ON lines WHEN NEW.line = 'kitchen' BEGIN"
        " INSERT INTO writes (row, updated) VALUES (NEW.state || '|' || NEW.since || '|' || NEW.forwarding || '|' ||"
        " NEW.answer_beep_hangup || '|' || ifnull(NEW.exit_code, 'NULL'), NEW.updated); END;"
        "CREATE TRIGGER line_updated AFTER UPDATE ON lines WHEN NEW.line = 'kitchen' BEGIN"
        " INSERT INTO writes (row, updated) VALUES (NEW.state || '|' || NEW.since || '|' || NEW.forwarding || '|' ||"
        " NEW.answer_beep_hangup || '|' || ifnull(NEW.exit_code, 'NULL'), NEW.updated); END;";
    EXPECT_EQ(sqlite3_exec(db, triggers, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  // After the run.
  static LineWrites Read() {
    LineWrites writes;
    for (const std::string& row : Rows(kFile, "SELECT row FROM writes ORDER BY id")) {
      if (writes.rows.empty() || writes.rows.back() != row) writes.rows.push_back(row);
    }
    writes.updates = Rows(kFile, "SELECT updated FROM writes ORDER BY id");
    return writes;
  }

  // The longest time between two writes, in seconds.
  int LongestGap() const {
    int longest = 0;
    for (std::size_t i = 1; i < updates.size(); ++i) {
      longest = std::max(longest, Seconds(updates[i]) - Seconds(updates[i - 1]));
    }
    return longest;
  }
};

TEST_F(HistoryTest, TheLinesRowFollowsMonitoringWithAHeartbeat) {
  LineWrites::Prepare();
  TelvigState state = Features();
  constexpr int kThursdayIndex = 4;
  state.config.answer_beep_hangup = -1;
  state.config.answer_beep_hangup_schedule[kThursdayIndex] = {1320, 1410, ""};
  Run("start 1996-07-04 14:00:00\nlimit 1996-07-04 14:20:00\n"
      "at 14:01:30 ring LL 4 from 5551212 \"SMITH JOHN\"\nat 14:06:00 key ALT-H\nat 14:08:00 signal TERM\n",
      state);
  const LineWrites writes = LineWrites::Read();
  // Monitoring from the modem's reset on; forwarding switched on by its
  // schedule, answer-beep-hangup turned off for the day with Alt-H,
  // forwarding off again once its window has passed, the stop by the signal.
  EXPECT_THAT(writes.rows, ::testing::ElementsAre("monitoring|1996-07-04T14:00:04|off|22:00-23:30|NULL",
                                                  "monitoring|1996-07-04T14:00:04|on|22:00-23:30|NULL",
                                                  "monitoring|1996-07-04T14:00:04|on||NULL",
                                                  "monitoring|1996-07-04T14:00:04|off||NULL",
                                                  "stopped|1996-07-04T14:00:04|off||0"));
  EXPECT_EQ(One(kFile, "SELECT pid, updated FROM lines"), std::to_string(getpid()) + "|1996-07-04T14:08:00");
  // A write at least every 60 s all through, the call, the notification's
  // and the forwarding switches' dialling included, and none more often
  // than the passes need.
  EXPECT_LE(writes.LongestGap(), 60) << ::testing::PrintToString(writes.updates);
  EXPECT_GE(writes.updates.size(), 9u);
  EXPECT_LE(writes.updates.size(), 16u) << ::testing::PrintToString(writes.updates);
}

TEST_F(HistoryTest, TheLinesRowSaysHowMonitoringEnded) {
  struct Case {
    const char* name;
    const char* ending;  // scenario lines
    bool abort_at_1402;
    std::string row;
  };
  const Case cases[] = {
      {"stop request", "at 14:02:30 signal TERM\n", false, "stopped|0"},
      {"back to the menu", "at 14:02:30 key ALT-Q\n", false, "stopped|NULL"},
      {"configuration abort", "", true, "stopped|255"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(kFile);
    TelvigState state = Features();
    state.config.forwarding = 0;
    state.config.notify = 0;
    if (c.abort_at_1402) {
      state.config.abort = -1;
      state.config.abort_schedule[4] = {0, 842, ""};
    }
    Run(std::string("start 1996-07-04 14:00:00\nlimit 1996-07-04 14:10:00\n") + c.ending, state);
    EXPECT_EQ(One(kFile, "SELECT state, exit_code FROM lines"), c.row) << c.name;
    EXPECT_THAT(One(kFile, "SELECT updated FROM lines"), ::testing::StartsWith("1996-07-04T14:02:")) << c.name;
  }
}

TEST_F(HistoryTest, ANewDaysAnswerBeepHangupHoursGoInAtMidnight) {
  LineWrites::Prepare();
  TelvigState state = Features();
  state.config.forwarding = 0;
  state.config.notify = 0;
  state.config.answer_beep_hangup = -1;
  state.config.answer_beep_hangup_schedule[4] = {0, 0, ""};     // Thursday: none
  state.config.answer_beep_hangup_schedule[5] = {60, 390, ""};  // Friday
  Run("start 1996-07-04 23:58:00\nlimit 1996-07-05 00:03:00\nat 1996-07-05 00:02:00 signal TERM\n", state);
  const LineWrites writes = LineWrites::Read();
  EXPECT_THAT(writes.rows, ::testing::ElementsAre("monitoring|1996-07-04T23:58:04|||NULL",
                                                  "monitoring|1996-07-04T23:58:04||01:00-06:30|NULL",
                                                  "stopped|1996-07-04T23:58:04||01:00-06:30|0"));
  EXPECT_LE(writes.LongestGap(), 60) << ::testing::PrintToString(writes.updates);
}

TEST_F(HistoryTest, AFileThatCannotBeWrittenIsSaidAndALaterWriteGoesIn) {
  ASSERT_TRUE(test::WriteFileBytes(kFile, std::string(4096, 'x')));
  // Mended once the first call is in the DOS log.
  bool mended = false;
  std::string line_row;  // the line's row in the mended file while monitoring runs
  watcher_.look = [&mended, &line_row] {
    if (mended) {
      if (line_row.empty() && std::filesystem::exists(kFile)) line_row = One(kFile, "SELECT state, since FROM lines");
      return;
    }
    if (test::FileBytes("LINEX.LOG").find("Incoming Call") == std::string::npos) return;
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
                                       "14:01 call history written again: history.db"}));
  // The first pass after the mending writes the line's whole row again,
  // and the next call goes in.
  EXPECT_EQ(line_row, "monitoring|1996-07-04T14:00:04");
  EXPECT_EQ(Rows(kFile, "SELECT pattern, bursts FROM calls"), std::vector<std::string>{"SS|4"});
}

}  // namespace
}  // namespace tv::monitor::testing
