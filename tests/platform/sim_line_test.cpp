// A line file in sessions (TELVIGIL_COMn=sim:FILE): each opening of the
// port plays a session from its start, the first whose calls have not rung
// yet, and the line is silent while the port is closed.

#include <gtest/gtest.h>

#include <string>

#include "platform/sim/scenario.h"
#include "platform/sim/sim.h"
#include "tests/platform/sim_line_file.h"

namespace tv::sim {
namespace {

using fixture::HandClock;
using fixture::LineFile;

// The ring timings of a setup: a modem search that opens and closes the port
// before any call, a timing given up before its call, then three timings.
TEST(SimLineSessions, EachOpeningPlaysTheFirstSessionNotYetRungFromItsStart) {
  HandClock clock(50000, {1996, 7, 4, 5});  // 13:53:20
  LineFile file("transcript line.log\n"
                "session\nat +8 ring LL 3\n"
                "session\nat +8 ring SS 2\nat +20 carrier on\n"
                "session\nat +8 ring SL 1\n");
  auto line = LoadSimLine(file.path(), clock, 2);

  line->Opened();  // the modem search: 5 s and closed again
  clock.Sleep(5);
  EXPECT_FALSE(line->Status().ring);
  line->Closed();
  clock.Sleep(30);
  EXPECT_FALSE(line->Status().ring) << "silent while the port is closed";
  EXPECT_GE(line->NextChange(), 1e9);

  line->Opened();  // a timing given up before the call
  clock.Sleep(7);
  line->Closed();

  line->Opened();  // the first session again, from its start
  EXPECT_DOUBLE_EQ(line->NextChange(), clock.Now() + 8);
  clock.Sleep(8);
  EXPECT_TRUE(line->Status().ring);
  line->Write("ATH1\r");  // off-hook ends the test call
  clock.Sleep(1);
  EXPECT_FALSE(line->Status().ring);
  line->Closed();

  clock.Sleep(60);
  line->Opened();  // the second session, its carrier 28 s after this opening
  clock.Sleep(27.9);
  EXPECT_FALSE(line->Status().carrier);
  clock.Sleep(0.2);
  EXPECT_TRUE(line->Status().carrier);
  line->Closed();
  line->Opened();  // the third
  clock.Sleep(8);
  EXPECT_TRUE(line->Status().ring);
  line->Closed();
  line->Opened();  // after the last, the first again
  clock.Sleep(8);
  EXPECT_TRUE(line->Status().ring);

  const std::string log = file.Log();
  EXPECT_NE(log.find("13:53:20.000 LINE SESSION 1\n13:53:55.000 LINE SESSION 1\n13:54:02.000 LINE SESSION 1\n"
                     "13:54:10.000 LINE RING LL 3\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("13:55:11.000 LINE SESSION 2\n13:55:19.000 LINE RING SS 2\n"), std::string::npos) << log;
  EXPECT_NE(log.find("13:55:39.100 LINE SESSION 3\n13:55:47.100 LINE RING SL 1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("13:55:47.100 LINE SESSION 1\n13:55:55.100 LINE RING LL 3\n"), std::string::npos) << log;
}

// A call that rang while the port was open uses its session up even when
// the program closed the port in the middle of it.
TEST(SimLineSessions, ACallCutShortByTheCloseStillUsesItsSessionUp) {
  HandClock clock(50000, {1996, 7, 4, 5});
  LineFile file("session\nat +2 ring LL 4\nsession\nat +2 ring SS 4\n");
  auto line = LoadSimLine(file.path(), clock, 1);
  line->Opened();
  clock.Sleep(2.5);
  line->Closed();  // rang (in the close's last look), then closed
  line->Opened();
  clock.Sleep(2);
  ASSERT_TRUE(line->Status().ring);
  clock.Sleep(1);  // an SS burst is 0.8 s, an LL one 2 s
  EXPECT_FALSE(line->Status().ring) << "the second session's SS call";
}

// Without sessions the line goes on from the first opening, closed or not.
TEST(SimLineSessions, WithoutSessionsTheLineGoesOnAcrossOpenings) {
  HandClock clock(50000, {1996, 7, 4, 5});
  LineFile file("at +8 ring LL 1\n");
  auto line = LoadSimLine(file.path(), clock, 1);
  line->Opened();
  clock.Sleep(5);
  line->Closed();
  line->Opened();
  clock.Sleep(3);
  EXPECT_TRUE(line->Status().ring);
}

TEST(SimLineSessions, MisplacedSessionsAreScenarioErrors) {
  struct Case {
    const char* text;
    bool line_only;
    const char* message;
  };
  const Case cases[] = {
      {"start 1996-07-04 14:00:00\nsession\n", false,
       ":2: expected session only in a line file (TELVIGIL_COMn=sim:FILE)"},
      {"at +5 ring LL 1\nsession\nat +5 ring SS 1\n", true, ":2: expected session before the first at"},
      {"session\nat 14:00:10 ring LL 1\n", true,
       ":2: expected at +SECONDS in a session (its times count from the port's opening)"},
      {"session now\n", true, ":1: expected the end of the line before \"now\""},
  };
  const auto options = [](bool line_only) {
    ParseOptions options;
    options.line_only = line_only;
    options.start_date = {1996, 7, 4, 5};
    options.start_time = 14 * 3600.0;
    return options;
  };
  for (const Case& c : cases) {
    try {
      ParseScenario(c.text, "line.scn", options(c.line_only));
      ADD_FAILURE() << c.text;
    } catch (const ScenarioError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("line.scn") + c.message) << c.text;
    }
  }
  // Sessions number their events; times count again from each session's start.
  const Scenario parsed = ParseScenario("session\nat +5 ring LL 1\nat +5 ring SS 1\nsession\nat +3 ring SL 1\n",
                                        "line.scn", options(true));
  ASSERT_EQ(parsed.sessions, 2);
  ASSERT_EQ(parsed.events.size(), 3u);
  EXPECT_EQ(parsed.events[1].session, 1);
  EXPECT_DOUBLE_EQ(parsed.events[1].time, 14 * 3600.0 + 10);
  EXPECT_EQ(parsed.events[2].session, 2);
  EXPECT_DOUBLE_EQ(parsed.events[2].time, 14 * 3600.0 + 3);
}

}  // namespace
}  // namespace tv::sim
