// Monitoring with the rings from the ring line, from the modem's cadence
// reports (a port without modem-status lines), its distinctive rings and
// its plain RING, through every chipset family: the same calls give the
// same log, byte for byte (plain RING reads every call as LL), and the
// same events; a port with no modem is named; and the caller ID in the
// call log only when it is asked for.

#include <string>
#include <vector>

#include "tests/telvig/monitor/engine_harness.h"

namespace tv::monitor::testing {
namespace {

// Plays one set of five calls through different simulated modems, ports and ring source settings,
// and compares the call log, the event lines and the modem commands of the runs. RunWith puts the
// port's scenario lines before the calls, runs monitoring, gathers the results and removes the
// log, so that runs within one test can be compared. Tests that need other calls, or a look at the
// whole outcome, use EngineTest's Run and read the log themselves. The expected logs count bursts,
// not rings: SS has two to a ring and SL three, so "ring SS 3" is logged as 6.
const char* const kCalls =
    "at 14:00:30 ring LL 4\n"
    "at +60 ring SS 2\n"
    "at +60 ring SL 1\n"
    "at +60 ring LL 1\n"
    "at +60 ring SS 3\n";

class LineSourcesTest : public EngineTest {
 protected:
  static TelvigState LogAll() {
    TelvigState state = TrainedState();
    state.config.log_all_calls = -1;
    state.config.answering_machine_answers_on_ring_count = 4;
    // The event checks look for the TELVIGIL_ variables in the transcript, which are there because
    // a command is set to run on events.
    state.line_settings.on_event = {"on-event"};
    return state;
  }
  // What one run left behind, copied out before the next run reuses the directory and the machine.
  struct Result {
    std::string log;
    std::vector<std::string> events;
    std::string transcript;
  };
  // Takes the state by value, because Run sets the weekday in it and hands it to the engine; the
  // caller's state stays as it was.
  Result RunWith(const std::string& extra, TelvigState state) {
    // The extra lines describe the machine and so come ahead of the calls. The "+60" steps count
    // on from the call before, which puts the five calls in the minutes 14:00 to 14:04.
    const Outcome outcome = Run("start 1996-07-04 14:00:00\n" + extra + kCalls, state);
    Result r{ReadFile("LINEX.LOG"), {}, outcome.transcript};
    for (std::string line : LinesContaining(outcome.transcript, "TELVIGIL_EVENT=\"call\"")) {
      // The source is the one thing that differs.
      const std::size_t at = line.find(" TELVIGIL_RING_SOURCE=");
      // Cuts the line from the source on, so variables printed after it are left out of the
      // comparison too. What remains still begins with the time stamp, so equal events also means
      // equal times.
      r.events.push_back(line.substr(0, at));
    }
    // Runs in one test share the fixture's directory, and a log left here would get into the next
    // run's result.
    std::remove("LINEX.LOG");
    return r;
  }
};

TEST_F(LineSourcesTest, BothSourcesLogAndReportTheSameCalls) {
  const Result line = RunWith("", LogAll());
  const Result reports = RunWith("statuslines no\n", LogAll());
  EXPECT_EQ(line.log,
            "Incoming Call LL 4 rings on 07-04-1996 at 14:00\r\n"
            "Incoming Call SS 4 rings on 07-04-1996 at 14:01\r\n"
            "Incoming Call SL 3 rings on 07-04-1996 at 14:02\r\n"
            "Incoming Call LL 1 rings on 07-04-1996 at 14:03\r\n"
            "Incoming Call SS 6 rings on 07-04-1996 at 14:04\r\n");
  EXPECT_EQ(reports.log, line.log);
  EXPECT_EQ(reports.events, line.events);
  ASSERT_EQ(line.events.size(), 5u);
  // The ring line as on DOS; the reports asked for and quiet mode left off.
  EXPECT_EQ(LinesContaining(line.transcript, "AT+VDR").size(), 0u);
  // Q1 silences the modem's result codes, which the ring line does not need. The command goes out
  // six times, one more than the number of calls, whereas the request for reports below is sent
  // just once.
  EXPECT_EQ(LinesContaining(line.transcript, "COM1 > ATX4S0=0E0Q1").size(), 6u);
  EXPECT_EQ(LinesContaining(reports.transcript, "COM1 > AT+VDR=1,0").size(), 1u);
  EXPECT_EQ(LinesContaining(reports.transcript, "COM1 > ATX4S0=0E0Q0").size(), 6u);
  EXPECT_EQ(LinesContaining(reports.transcript, "NOTICE COM1: ring source report (the device has no modem-status "
                                                "lines; the modem accepted AT+VDR=1,0)")
                .size(),
            1u);
  EXPECT_EQ(LinesContaining(line.transcript, "NOTICE").size(), 1u);
  EXPECT_EQ(LinesContaining(line.transcript, "NOTICE COM1: ring source line (a serial port that passes the ring line)")
                .size(),
            1u);
}

// Every source each family has on the simulated machine.
TEST_F(LineSourcesTest, EveryFamilyAndSourceLogsTheSameCalls) {
  // One way to hear the rings: the scenario lines for the port, the setting and init string given
  // to the engine, and the source it is expected to settle on.
  struct Way {
    const char* name;
    const char* port;
    RingSourceSetting setting;
    const char* init;
    const char* source;  // TELVIGIL_RING_SOURCE of the events
  };
  // The automatic choice depends on the init string as well as the port: without status lines,
  // usrobotics gives distinctive rings, but with FCLASS=8 in the init string it gives reports.
  // That string is written once with a leading AT and once without, for the ATAT check below.
  const Way ways[] = {
      {"ideal line", "", RingSourceSetting::kLine, "", "line"},
      {"ideal reports", "statuslines no\n", RingSourceSetting::kAuto, "", "report"},
      {"ideal plain RING", "statuslines no\n", RingSourceSetting::kRings, "", "ring"},
      {"conexant line", "chipset conexant\n", RingSourceSetting::kAuto, "", "line"},
      {"conexant RING 1/2/3", "chipset conexant usb\n", RingSourceSetting::kAuto, "", "distinctive"},
      {"conexant voice reports", "chipset conexant usb\n", RingSourceSetting::kReports, "+FCLASS=8", "report"},
      {"conexant plain RING", "chipset conexant usb\n", RingSourceSetting::kRings, "", "ring"},
      {"usrobotics line", "chipset usrobotics\n", RingSourceSetting::kLine, "", "line"},
      {"usrobotics RING A/B/C", "chipset usrobotics\nstatuslines no\n", RingSourceSetting::kAuto, "", "distinctive"},
      {"usrobotics voice reports", "chipset usrobotics usb\n", RingSourceSetting::kAuto, "AT+FCLASS=8", "report"},
      {"usrobotics plain RING", "chipset usrobotics usb\n", RingSourceSetting::kRings, "", "ring"},
      {"lucent line", "chipset lucent\n", RingSourceSetting::kAuto, "", "line"},
      {"lucent reports", "chipset lucent usb\n", RingSourceSetting::kAuto, "", "report"},
      {"lucent plain RING", "chipset lucent usb\n", RingSourceSetting::kRings, "", "ring"},
      {"multitech line", "chipset multitech\n", RingSourceSetting::kLine, "", "line"},
      {"multitech reports", "chipset multitech\nstatuslines no\n", RingSourceSetting::kAuto, "", "report"},
      {"multitech plain RING", "chipset multitech\nstatuslines no\n", RingSourceSetting::kRings, "", "ring"},
  };
  const std::string usual = RunWith("", LogAll()).log;
  // A plain RING carries no cadence, so the pattern is read as LL and the count is that of the
  // rings themselves: "ring SS 3" gives LL 3 here, against SS 6 from the other sources.
  const std::string plain =
      "Incoming Call LL 4 rings on 07-04-1996 at 14:00\r\n"
      "Incoming Call LL 2 rings on 07-04-1996 at 14:01\r\n"
      "Incoming Call LL 1 rings on 07-04-1996 at 14:02\r\n"
      "Incoming Call LL 1 rings on 07-04-1996 at 14:03\r\n"
      "Incoming Call LL 3 rings on 07-04-1996 at 14:04\r\n";
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    TelvigState state = LogAll();
    state.line_settings.ring_source = way.setting;
    state.config.modem_init_string = way.init;
    const Result r = RunWith(way.port, state);
    EXPECT_EQ(r.log, way.setting == RingSourceSetting::kRings ? plain : usual) << r.transcript;
    const std::vector<std::string> events = LinesContaining(r.transcript, "TELVIGIL_EVENT=\"call\"");
    ASSERT_EQ(events.size(), 5u);
    for (const std::string& event : events) {
      // Events are not compared with those of the usual run, since plain RING changes their
      // pattern and counts; the source must match exactly, while the reason need only be present.
      EXPECT_NE(event.find(std::string(" TELVIGIL_RING_SOURCE=\"") + way.source + "\""), std::string::npos) << event;
      EXPECT_NE(event.find(" TELVIGIL_RING_SOURCE_REASON=\""), std::string::npos) << event;
    }
    // Result codes stay on for every source but the ring line.
    const bool line = std::string(way.source) == "line";
    EXPECT_EQ(LinesContaining(r.transcript, "COM1 > ATX4S0=0E0Q1").size(), line ? 6u : 0u);
    EXPECT_EQ(LinesContaining(r.transcript, "COM1 > ATX4S0=0E0Q0").size(), line ? 0u : 6u);
    // An init string that already begins with AT must not be given a second one.
    EXPECT_EQ(LinesContaining(r.transcript, "COM1 > ATAT").size(), 0u);
  }
}

TEST_F(LineSourcesTest, APortWithNoModemIsNamedAtOnceAndMonitoringGoesOn) {
  for (const char* setting : {"auto", "report"}) {
    SCOPED_TRACE(setting);
    TelvigState state = LogAll();
    // The result is dereferenced unchecked, so the words in this loop must be ones the parser
    // knows.
    state.line_settings.ring_source = *ParseRingSourceSetting(setting);
    // RunWith would add the five usual calls, so Run is used with a scenario of its own. Alt-Q at
    // 14:06 ends it, and the journal line checked below shows that monitoring lasted until then.
    const Outcome r = Run("start 1996-07-04 14:00:00\nmodem none\nat 14:00:30 ring LL 2\nat 14:06:00 key ALT-Q\n", state);
    EXPECT_EQ(LinesContaining(r.transcript, "NOTICE COM1: no modem answered").size(), 1u) << r.transcript;
    const std::vector<std::string> journal = LinesContaining(r.transcript, " JOURNAL ");
    ASSERT_GE(journal.size(), 3u) << r.transcript;
    // The third journal line, after two from the start of monitoring; the size check above guards
    // the index. The 13 characters skipped are the time stamp "HH:MM:SS.mmm" and its space.
    EXPECT_EQ(journal[2].substr(13), "JOURNAL COM1: no modem answered");
    EXPECT_EQ(LinesContaining(r.transcript, "JOURNAL monitoring ended: back to the main menu").size(), 1u);
    EXPECT_EQ(ReadFile("LINEX.LOG"), "");
  }
}

TEST_F(LineSourcesTest, ASettingChoosesTheSource) {
  TelvigState forced = LogAll();
  // The machine does pass the ring line here, so this shows the setting overruling the automatic
  // choice.
  forced.line_settings.ring_source = RingSourceSetting::kReports;
  const Result reports = RunWith("", forced);
  EXPECT_EQ(LinesContaining(reports.transcript, "COM1 > AT+VDR=1,0").size(), 1u);
  TelvigState line_only = LogAll();
  line_only.line_settings.ring_source = RingSourceSetting::kLine;
  // Without status lines and without reports no ring is seen at all.
  const Result blind = RunWith("statuslines no\n", line_only);
  EXPECT_EQ(blind.log, "");
  // A forced ring line does not fall back: the engine does not even ask the modem for reports.
  EXPECT_EQ(LinesContaining(blind.transcript, "AT+VDR").size(), 0u);
  EXPECT_EQ(reports.log, RunWith("", LogAll()).log);
}

TEST_F(LineSourcesTest, CallerIdInTheLogOnlyWhenAskedFor) {
  const char* const calls =
      "at 14:00:30 ring LL 2 from 5551212 \"SMITH JOHN\"\n"
      "at +60 ring SS 2 from P\n"
      "at +60 ring LL 1 from 5550100 broken\n"
      "at +60 ring SL 1 from O \"O\"\n"
      "at +60 ring LL 2\n";
  struct Case {
    const char* name;
    bool caller_id, in_log;
    // What the log line of each call gains, in the order of the calls above. The third call's
    // broken caller ID adds nothing, just like the fifth call, which has none.
    std::string suffix[5];
  };
  const Case cases[] = {
      {"off", false, false, {"", "", "", "", ""}},
      {"on, not in the log", true, false, {"", "", "", "", ""}},
      {"log", true, true, {" from 5551212 \"SMITH JOHN\"", " from private", "", " from out of area", ""}},
  };
  const std::string usual[5] = {"Incoming Call LL 2 rings on 07-04-1996 at 14:00",
                                "Incoming Call SS 4 rings on 07-04-1996 at 14:01",
                                "Incoming Call LL 1 rings on 07-04-1996 at 14:02",
                                "Incoming Call SL 3 rings on 07-04-1996 at 14:03",
                                "Incoming Call LL 2 rings on 07-04-1996 at 14:04"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool status_lines : {true, false}) {
      SCOPED_TRACE(status_lines ? "ring line" : "reports");
      TelvigState state = LogAll();
      // The modem is told to send caller ID in all three cases, so that only the two settings
      // below differ.
      state.config.modem_init_string = "+VCID=1";
      state.line_settings.caller_id = c.caller_id;
      state.line_settings.caller_id_in_log = c.in_log;
      const Outcome outcome =
          Run(std::string("start 1996-07-04 14:00:00\n") + (status_lines ? "" : "statuslines no\n") + calls, state);
      std::string expected;
      for (int i = 0; i < 5; ++i) expected += usual[i] + c.suffix[i] + "\r\n";
      EXPECT_EQ(ReadFile("LINEX.LOG"), expected);
      const std::vector<std::string> events = LinesContaining(outcome.transcript, "TELVIGIL_EVENT=\"call\"");
      ASSERT_EQ(events.size(), 5u);
      // The event has the caller ID whenever the modem sent it.
      const bool sent = c.caller_id || !status_lines;
      EXPECT_EQ(events[0].find("TELVIGIL_NUMBER=\"5551212\" TELVIGIL_NAME=\"SMITH JOHN\"") != std::string::npos, sent)
          << events[0];
      EXPECT_EQ(events[1].find("TELVIGIL_NUMBER=\"private\"") != std::string::npos, sent) << events[1];
      EXPECT_EQ(events[2].find("TELVIGIL_NUMBER"), std::string::npos) << events[2];
      // The last call has no caller ID, so a number here would have been carried over from an
      // earlier call.
      EXPECT_EQ(events[4].find("TELVIGIL_NUMBER"), std::string::npos) << events[4];
      std::remove("LINEX.LOG");
    }
  }
}

}  // namespace
}  // namespace tv::monitor::testing
