// Call screening: the rules of the file as a table (number, prefix,
// private, out-of-area, unknown; first match; bad lines), then calls on the
// simulated line: a blocked one is cut off and counts as no call, a name
// is used for the caller, an allowed caller rings through answer-beep-
// hangup, and the file is read again when it changes.

#include <cstdio>
#include <string>
#include <vector>

#include "telvig/monitor/screening.h"
#include "tests/telvig/monitor/engine_harness.h"

namespace tv::monitor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::StampSeconds;

constexpr int kThursday = 4;  // index of weekday 5 (1996-07-04)

TEST(ScreenRules, TheFirstMatchingRuleWins) {
  const ScreenRules rules = ParseScreenRules(
      "# callers\r\n"
      "555-1212   block\r\n"
      "  # an indented comment\n"
      "415 555 1234 name  Aunt \"Jo\"\x01 \n"
      "415*       allow  Work\n"
      "private    block\n"
      "out-of-area allow\n"
      "UNKNOWN    Allow\n"
      "\n"
      "5551212    name Never Used\n"
      "hello      block\n"
      "5559999    ring\n"
      "5558888    name\n"
      "*          name Anyone\n",
      "CALLERS.TXT");
  EXPECT_THAT(rules.problems,
              ElementsAre("CALLERS.TXT:11: not a number, prefix*, private, out-of-area or unknown: hello; line passed over",
                          "CALLERS.TXT:12: expected NUMBER-PATTERN name|block|allow [NAME]; line passed over",
                          "CALLERS.TXT:13: the action name needs a name after it; line passed over"));
  struct Case {
    const char* number;  // the caller ID's number ("" none)
    int line;            // of the rule that matches, 0 none
    ScreenAction action;
    const char* name;
  };
  const Case cases[] = {
      {"5551212", 2, ScreenAction::kBlock, ""},
      {"555 - 1212", 2, ScreenAction::kBlock, ""},  // as a modem may write it
      {"4155551234", 4, ScreenAction::kName, "Aunt \"Jo\""},
      {"4155550000", 5, ScreenAction::kAllow, "Work"},
      {"P", 6, ScreenAction::kBlock, ""},
      {"O", 7, ScreenAction::kAllow, ""},
      {"", 8, ScreenAction::kAllow, ""},
      {"2125550000", 14, ScreenAction::kName, "Anyone"},
      {"41", 14, ScreenAction::kName, "Anyone"},  // shorter than the prefix 415
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    line::CallerId caller;
    caller.number = c.number;
    const ScreenRule* rule = MatchCaller(rules, caller);
    if (c.line == 0) {
      EXPECT_EQ(rule, nullptr);
      continue;
    }
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->line, c.line);
    EXPECT_EQ(rule->action, c.action);
    EXPECT_EQ(rule->name, c.name);
  }
  // Without the catch-all, a private caller matches no number rule.
  const ScreenRules numbers = ParseScreenRules("*  block\n5551212 allow\n", "F");
  line::CallerId hidden;
  hidden.number = "P";
  EXPECT_EQ(MatchCaller(numbers, hidden), nullptr);
  EXPECT_EQ(MatchCaller(numbers, {}), nullptr);
}

// Records what each event said.
struct Events : Background {
  void Start(const BackgroundRun& run) override {
    std::string text;
    for (const auto& [name, value] : run.environment) text += name + "=" + value + " ";
    seen.push_back(text);
    if (on_start) on_start(run);
  }
  void Tend() override {}
  double SecondsUntilDue() override { return 1e9; }
  std::vector<std::string> TakeFailures() override { return {}; }
  void Notice(const std::string& text) override { notices.push_back(text); }
  std::vector<std::string> seen;
  std::vector<std::string> notices;
  std::function<void(const BackgroundRun&)> on_start;
};

class ScreeningTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    background_ = &events_;
  }
  static TelvigState Screened() {
    TelvigState state = TrainedState();
    state.config.modem_init_string = "+VCID=1";
    state.config.log_all_calls = -1;
    state.line_settings.caller_id = true;
    state.line_settings.callers = "callers.txt";
    state.line_settings.on_event = {"e"};
    return state;
  }
  Events events_;
};

// The blocked caller is answered and dropped while the phone has rung
// once; the call is logged as blocked and is no call for the ring switch
// (a one-ring LL call would end the program with 11).
TEST_F(ScreeningTest, ABlockedCallIsCutOffAndCountsAsNoCall) {
  WriteFile("callers.txt", "5551212 block\n");
  TelvigState state = Screened();
  state.ring_switch_entries = {{1, 1, true}};
  const Outcome out = Run(
      "start 1996-07-04 14:05:00\n"
      "at 14:05:10 ring LL 4 from 5551212\n"
      "at 14:06:00 ring LL 2 from 5550000\n"
      "at 14:07:00 key ALT-Q\n",
      state);
  EXPECT_FALSE(out.result.end_program);
  EXPECT_EQ(ReadFile("LINEX.LOG"),
            "Blocked Call LL on 07-04-1996 at 14:05 from 5551212\r\n"
            "Incoming Call LL 2 rings on 07-04-1996 at 14:06\r\n");
  // Cut off when the packet came, in the pause after the first ring: on-hook
  // a second after the off-hook's OK.
  EXPECT_THAT(StampedStartingWith(Commands(out.transcript), "ATH"),
              ElementsAre("14:05:13.350 ATH1", "14:05:14.400 ATH0"));
  EXPECT_THAT(LinesContaining(out.transcript, "LINE "),
              ElementsAre("14:05:10.000 LINE RING LL 4", "14:05:13.350 LINE ANSWER", "14:05:14.400 LINE HANGUP",
                          "14:06:00.000 LINE RING LL 2"));
  // No ring event for it; its call event says it was blocked.
  ASSERT_EQ(events_.seen.size(), 3u);
  EXPECT_THAT(events_.seen[0], HasSubstr("TELVIGIL_EVENT=call TELVIGIL_PATTERN=LL TELVIGIL_BURSTS=1 TELVIGIL_RINGS=1 "
                                         "TELVIGIL_ANSWERING_MACHINE=no TELVIGIL_TAKEN=blocked TELVIGIL_NUMBER=5551212 "));
  EXPECT_THAT(events_.seen[1], HasSubstr("TELVIGIL_EVENT=ring "));
  EXPECT_THAT(events_.seen[2], HasSubstr("TELVIGIL_EVENT=call "));
}

// The packet after the first ring or before it: the name is the caller's
// either way, and a packet first that is not blocked rings as usual.
TEST_F(ScreeningTest, ANameIsUsedInTheEventsAndTheLog) {
  for (const char* before : {"", " before"}) {
    SCOPED_TRACE(before);
    WriteFile("callers.txt", "415* name Work\n");
    std::remove("LINEX.LOG");
    events_.seen.clear();
    TelvigState state = Screened();
    state.line_settings.caller_id_in_log = true;
    const Outcome out = Run(std::string("start 1996-07-04 14:05:00\n"
                                        "at 14:05:10 ring LL 2 from 4155551234 \"SMITH JOHN\"") +
                                before +
                                "\n"
                                "at 14:06:00 key ALT-Q\n",
                            state);
    EXPECT_EQ(ReadFile("LINEX.LOG"), "Incoming Call LL 2 rings on 07-04-1996 at 14:05 from 4155551234 \"Work\"\r\n");
    EXPECT_EQ(LinesContaining(out.transcript, "LINE ANSWER").size(), 0u);
    ASSERT_EQ(events_.seen.size(), 2u) << out.transcript;
    EXPECT_THAT(events_.seen[0], HasSubstr("TELVIGIL_EVENT=ring TELVIGIL_BURSTS=1 TELVIGIL_NUMBER=4155551234 TELVIGIL_NAME=Work "));
    EXPECT_THAT(events_.seen[1], HasSubstr("TELVIGIL_NUMBER=4155551234 TELVIGIL_NAME=Work "));
  }
}

// In quiet hours: the allowed caller rings through, a blocked one gets
// answer-beep-hangup's answer at once, the others are taken after their
// second ring.
TEST_F(ScreeningTest, AnswerBeepHangupLetsAllowedCallersRing) {
  WriteFile("callers.txt", "5551212 allow\nprivate block\n");
  TelvigState state = Screened();
  state.config.answer_beep_hangup = -1;
  state.config.answer_beep_hangup_schedule[kThursday] = {0, 1439, ""};
  const Outcome out = Run(
      "start 1996-07-04 14:05:00\n"
      "at 14:05:10 ring LL 4 from 5551212\n"
      "at 14:06:00 ring LL 4 from P\n"
      "at 14:07:00 ring LL 4 from 5550000\n"
      "at 14:08:00 key ALT-Q\n",
      state);
  EXPECT_EQ(ReadFile("LINEX.LOG"),
            "Incoming Call LL 4 rings on 07-04-1996 at 14:05\r\n"
            "Blocked Call LL on 07-04-1996 at 14:06 from private\r\n"
            "A-B-H Call LL on 07-04-1996 at 14:07\r\n");
  EXPECT_THAT(StampedStartingWith(Commands(out.transcript), "ATAR"),
              ElementsAre("14:06:04.350 ATAR", "14:07:09.000 ATAR"));
}

// The file is read again when it has changed: here between two calls of
// the same caller (the first call's event rewrites it). A bad line is
// told at the start and passed over.
TEST_F(ScreeningTest, TheFileIsReadAgainWhenItChanges) {
  WriteFile("callers.txt", "5551212 name First\nnonsense\n");
  TelvigState state = Screened();
  events_.on_start = [&](const BackgroundRun& run) {
    if (run.environment[0].second == "call") WriteFile("callers.txt", "5551212 block\n");
  };
  const Outcome out = Run(
      "start 1996-07-04 14:05:00\n"
      "at 14:05:10 ring LL 2 from 5551212\n"
      "at 14:06:00 ring LL 2 from 5551212\n"
      "at 14:07:00 key ALT-Q\n",
      state);
  EXPECT_EQ(ReadFile("LINEX.LOG"),
            "Incoming Call LL 2 rings on 07-04-1996 at 14:05\r\n"
            "Blocked Call LL on 07-04-1996 at 14:06 from 5551212\r\n");
  const std::string bad = "callers.txt:2: expected NUMBER-PATTERN name|block|allow [NAME]; line passed over";
  EXPECT_THAT(events_.notices, ::testing::Contains(bad));
  EXPECT_THAT(test::JournalLines(out.transcript), ::testing::Contains("14:05 " + bad));
}

// A double ring's packet follows its second burst: the ring event has gone
// without it, but the caller is still cut off before the next ring, and a
// name still reaches the call's event.
TEST_F(ScreeningTest, APacketAfterTheSecondBurstStillScreens) {
  WriteFile("callers.txt", "private block\n5550000 name Office\n");
  TelvigState state = Screened();
  const Outcome out = Run(
      "start 1996-07-04 14:05:00\n"
      "at 14:05:10 ring SS 3 from P\n"
      "at 14:06:00 ring SS 2 from 5550000\n"
      "at 14:07:00 key ALT-Q\n",
      state);
  EXPECT_EQ(ReadFile("LINEX.LOG"),
            "Blocked Call SS on 07-04-1996 at 14:05 from private\r\n"
            "Incoming Call SS 4 rings on 07-04-1996 at 14:06\r\n");
  EXPECT_THAT(LinesContaining(out.transcript, "LINE "),
              ElementsAre("14:05:10.000 LINE RING SS 3", "14:05:13.350 LINE ANSWER", "14:05:14.400 LINE HANGUP",
                          "14:06:00.000 LINE RING SS 2"));
  ASSERT_EQ(events_.seen.size(), 4u);
  EXPECT_THAT(events_.seen[0], HasSubstr("TELVIGIL_EVENT=ring TELVIGIL_PATTERN=SS TELVIGIL_BURSTS=2 TELVIGIL_TIME"));
  EXPECT_THAT(events_.seen[1], HasSubstr("TELVIGIL_TAKEN=blocked TELVIGIL_NUMBER=private "));
  EXPECT_THAT(events_.seen[3], HasSubstr("TELVIGIL_NUMBER=5550000 TELVIGIL_NAME=Office "));
}

// Every chipset family, with the packet after the first ring and before
// it: the commands that cut the caller off, as the family's answers chose
// them, each at its time from the first (the one before it has answered),
// the moment the line is seized and the moment the caller is let go (the
// modem on-hook), and the next caller ringing as usual. The packet after
// the first ring is cut off before the second (14:05:16); the packet
// first, before the first burst (14:05:12): the telephone never rings.
TEST_F(ScreeningTest, EachFamilyCutsTheBlockedCallerOffItsQuickestWay) {
  struct Way {
    const char* name;
    const char* port;  // scenario statements
    line::RingSourceSetting setting;
    const char* init;
    std::vector<std::string> commands;  // the cut-off's, "+S.SSS COMMAND" from the first
    double answer, hangup;              // LINE ANSWER, LINE HANGUP (the caller let go), from the first
    const char* told;                   // the start's word on the way
  };
  const char* const kUnknown = "going off-hook (ATH1, ATH0 a second later) (the modem's family is not known";
  const std::vector<std::string> kIdealOffHook = {"+0.000 ATH1", "+1.050 ATH0"};
  const Way ways[] = {
      // The ring line is trusted: nothing asked, nothing told of the family.
      {"ideal line", "", line::RingSourceSetting::kLine, "+VCID=1", kIdealOffHook, 0, 1.05, kUnknown},
      // AT-SDR=7 accepted: Conexant, whose voice answer is the quick one;
      // data mode again once the caller is gone.
      {"conexant RING 1/2/3", "chipset conexant usb\n", line::RingSourceSetting::kAuto, "+VCID=1",
       {"+0.000 AT+FCLASS=8", "+0.100 ATA", "+0.400 ATH", "+0.450 AT+FCLASS=0"}, 0.4, 0.45,
       "a voice answer (AT+FCLASS=8, ATA, ATH) (the quickest on a Conexant / Rockwell chipset"},
      // Already in voice mode for its reports: the family is not told.
      {"conexant voice reports", "chipset conexant usb\n", line::RingSourceSetting::kReports, "+FCLASS=8+VCID=1",
       {"+0.000 ATH1", "+1.050 ATH0"}, 0.05, 1.1, kUnknown},
      // ATS41=1 accepted: USRobotics, whose relay takes 0.1 s.
      {"usrobotics RING A/B/C", "chipset usrobotics\nstatuslines no\n", line::RingSourceSetting::kAuto, "#CID=1",
       {"+0.000 ATH1", "+1.100 ATH0"}, 0.1, 1.2,
       "going off-hook (ATH1, ATH0 a second later) (the quickest on a USRobotics / 3Com / TI chipset"},
      // Reports in data mode: Lucent or Multi-Tech.
      {"lucent reports", "chipset lucent usb\n", line::RingSourceSetting::kAuto, "+VCID=1",
       {"+0.000 ATH1", "+1.050 ATH0"}, 0.05, 1.1,
       "going off-hook (ATH1, ATH0 a second later) (the quickest on a Lucent / Agere or Multi-Tech chipset"},
      {"multitech reports", "chipset multitech\nstatuslines no\n", line::RingSourceSetting::kAuto, "+VCID=1",
       {"+0.000 ATH1", "+1.150 ATH0"}, 0.15, 1.3, "going off-hook (ATH1, ATH0 a second later) (the quickest on a Lucent"},
      {"multitech line", "chipset multitech\n", line::RingSourceSetting::kLine, "+VCID=1",
       {"+0.000 ATH1", "+1.150 ATH0"}, 0.15, 1.3, kUnknown},
  };
  for (const Way& way : ways) {
    for (const bool before : {false, true}) {
      SCOPED_TRACE(std::string(way.name) + (before ? ", packet first" : ""));
      WriteFile("callers.txt", "5551212 block\n");
      std::remove("LINEX.LOG");
      events_.seen.clear();
      events_.notices.clear();
      TelvigState state = Screened();
      state.line_settings.ring_source = way.setting;
      state.config.modem_init_string = way.init;
      const Outcome out = Run(std::string("start 1996-07-04 14:05:00\n") + way.port +
                                  "at 14:05:10 ring LL 4 from 5551212" + (before ? " before" : "") +
                                  "\n"
                                  "at 14:06:00 ring LL 2 from 5550000\n"
                                  "at 14:07:00 key ALT-Q\n",
                              state);
      EXPECT_EQ(ReadFile("LINEX.LOG"),
                "Blocked Call LL on 07-04-1996 at 14:05 from 5551212\r\n"
                "Incoming Call LL 2 rings on 07-04-1996 at 14:06\r\n")
          << out.transcript;
      std::vector<std::string> cut;
      double first = 0;
      for (const std::string& command : Commands(out.transcript)) {
        const std::string text = command.substr(13);
        const bool cutting = text.rfind("ATH", 0) == 0 || text.rfind("ATA", 0) == 0 || text.rfind("AT+FCLASS", 0) == 0;
        if (command < "14:05:10" || command > "14:05:30" || !cutting) continue;
        if (cut.empty()) first = StampSeconds(command);
        char offset[16];
        std::snprintf(offset, sizeof offset, "+%.3f ", StampSeconds(command) - first);
        cut.push_back(offset + text);
      }
      EXPECT_EQ(cut, way.commands) << out.transcript;
      const std::vector<std::string> line = LinesContaining(out.transcript, "LINE ");
      ASSERT_EQ(line.size(), 4u) << out.transcript;
      EXPECT_EQ(line[1].substr(12), " LINE ANSWER");
      EXPECT_EQ(line[2].substr(12), " LINE HANGUP");
      EXPECT_NEAR(StampSeconds(line[1]) - first, way.answer, 1e-6);
      EXPECT_NEAR(StampSeconds(line[2]) - first, way.hangup, 1e-6);
      EXPECT_LT(line[2].substr(0, 12), before ? "14:05:12.000" : "14:05:16.000");
      ASSERT_FALSE(events_.seen.empty());
      EXPECT_THAT(events_.seen[0], HasSubstr(std::string("TELVIGIL_EVENT=call TELVIGIL_PATTERN=LL TELVIGIL_BURSTS=") +
                                             (before ? "0" : "1") + " "));
      EXPECT_THAT(events_.seen[0], HasSubstr("TELVIGIL_TAKEN=blocked TELVIGIL_NUMBER=5551212 "));
      EXPECT_THAT(events_.notices, ::testing::Contains(HasSubstr(std::string("a blocked caller is cut off by ") + way.told)));
    }
  }
}

// A file that cannot be read is said once; the calls ring on unscreened.
TEST_F(ScreeningTest, AMissingFileIsSaidAndNothingIsScreened) {
  TelvigState state = Screened();
  state.line_settings.callers = "missing.txt";
  Run("start 1996-07-04 14:05:00\nat 14:05:10 ring LL 2 from 5551212\nat 14:06:00 ring LL 2\nat 14:07:00 key ALT-Q\n",
      state);
  EXPECT_EQ(ReadFile("LINEX.LOG"),
            "Incoming Call LL 2 rings on 07-04-1996 at 14:05\r\n"
            "Incoming Call LL 2 rings on 07-04-1996 at 14:06\r\n");
  EXPECT_THAT(events_.notices, ::testing::Contains(::testing::StartsWith("TELVIGIL_CALLERS=missing.txt: cannot be read (error ")));
}

// Caller ID off: the file is not used, and the user is told why.
TEST_F(ScreeningTest, WithoutCallerIdNothingIsScreened) {
  WriteFile("callers.txt", "unknown block\n");
  TelvigState state = Screened();
  state.line_settings.caller_id = false;
  Run("start 1996-07-04 14:05:00\nat 14:05:10 ring LL 2\nat 14:06:00 key ALT-Q\n", state);
  EXPECT_EQ(ReadFile("LINEX.LOG"), "Incoming Call LL 2 rings on 07-04-1996 at 14:05\r\n");
  EXPECT_THAT(events_.notices,
              ::testing::Contains("TELVIGIL_CALLERS=callers.txt: caller ID is off (TELVIGIL_CALLER_ID=on or log), "
                                  "so no call is screened"));
}

}  // namespace
}  // namespace tv::monitor::testing
