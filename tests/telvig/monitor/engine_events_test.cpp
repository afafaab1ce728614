// The event command: the facts of a call, a forwarding switch, a
// notification, a wake-up call and an abort as the simulated machine
// records them; a real stand-in script that writes them to a file; and
// commands that hang, which are ended while monitoring goes on.

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/background.h"
#include "tests/telvig/monitor/engine_harness.h"

namespace tv::monitor::testing {
namespace {

// Plays scripted phone calls through the simulated monitor and checks which event command runs
// follow, when, and with which TELVIGIL_ variables. Each test builds a state, puts a command in
// line_settings.on_event and hands scenario text to Run. Most tests then read the " EVENT " lines
// of the returned transcript. Two tests instead point background_ at a real process runner before
// Run, so that shell scripts are started, and drain it before they look at files or failures.
// Times in scenarios and transcripts are virtual; only the hanging-command test measures real
// time.
constexpr int kThursday = 4;  // index of weekday 5 (1996-07-04)

class EventsTest : public EngineTest {
 protected:
  // The command is a list of words, the program first. An empty list means that no event is sent,
  // which NoCommandNoEvents relies on.
  static TelvigState Features(const std::vector<std::string>& command) {
    TelvigState state = FeaturesState();
    state.line_settings.on_event = command;
    return state;
  }
  // The scenario holds only the call. The notification and the two forwarding switches come from
  // the state that Features returns, within the eight minutes up to the limit.
  static constexpr const char* kScenario =
      "start 1996-07-04 14:00:00\nlimit 1996-07-04 14:08:00\n"
      "at 14:00:30 ring LL 4 from 5551212 \"SMITH JOHN\"\n";
};

// The call event's time follows from the LL rhythm of 2 s bursts and 4 s pauses: the fourth burst
// starts 18 s after 14:00:30 and ends at 14:00:50, and the call counts as over 4.6 s later, at
// 14:00:54.600. TELVIGIL_TIME drops the fraction.
TEST_F(EventsTest, CallForwardingAndNotificationGiveTheirFacts) {
  TelvigState state = Features({"/usr/local/bin/on-event", "--line", "1"});
  const Outcome outcome = Run(kScenario, state);
  const std::string tail =
      " TELVIGIL_RING_SOURCE=\"line\" TELVIGIL_RING_SOURCE_REASON=\"a serial port that passes the ring line\"";
  // ElementsAre fixes the number and order of the events as well as their text, so an extra or
  // repeated event fails here. The first two lines are compared whole; the later ones only by the
  // facts that matter and a rough time, since their exact moment depends on the dialling before
  // them.
  EXPECT_THAT(LinesContaining(outcome.transcript, " EVENT "),
              ::testing::ElementsAre(
                  "14:00:33.350 EVENT /usr/local/bin/on-event --line 1 TELVIGIL_EVENT=\"ring\" TELVIGIL_BURSTS=\"1\" "
                  "TELVIGIL_NUMBER=\"5551212\" TELVIGIL_NAME=\"SMITH JOHN\" TELVIGIL_TIME=\"1996-07-04 14:00:33\"" + tail,
                  "14:00:54.600 EVENT /usr/local/bin/on-event --line 1 TELVIGIL_EVENT=\"call\" "
                  "TELVIGIL_PATTERN=\"LL\" TELVIGIL_BURSTS=\"4\" TELVIGIL_RINGS=\"4\" "
                  "TELVIGIL_ANSWERING_MACHINE=\"yes\" TELVIGIL_NUMBER=\"5551212\" TELVIGIL_NAME=\"SMITH JOHN\" "
                  "TELVIGIL_TIME=\"1996-07-04 14:00:54\"" + tail,
                  ::testing::StartsWith("14:01:0"),
                  ::testing::AllOf(::testing::HasSubstr(" TELVIGIL_EVENT=\"forwarding\" TELVIGIL_FORWARDING=\"on\" "
                                                        "TELVIGIL_FORWARDING_KIND=\"scheduled\" TELVIGIL_NUMBER=\"5559999\""),
                                   ::testing::StartsWith("14:03:")),
                  ::testing::AllOf(::testing::HasSubstr(" TELVIGIL_EVENT=\"forwarding\" TELVIGIL_FORWARDING=\"off\" "
                                                        "TELVIGIL_FORWARDING_KIND=\"scheduled\" TELVIGIL_TIME"),
                                   ::testing::StartsWith("14:06:"))))
      << outcome.transcript;
  // The notification: delivered at the first attempt, to today's number.
  EXPECT_THAT(LinesContaining(outcome.transcript, " EVENT ")[2],
              ::testing::HasSubstr(" TELVIGIL_EVENT=\"notify\" TELVIGIL_RESULT=\"delivered\" TELVIGIL_ATTEMPT=\"1\" "
                                   "TELVIGIL_NUMBER=\"5557777\" TELVIGIL_TIME"));
}

TEST_F(EventsTest, WakeUpAndAbortGiveTheirFacts) {
  TelvigState state = TrainedState();
  state.line_settings.on_event = {"on-event"};
  state.config.wake_up = -1;
  // Times are minutes after midnight: 841 is 14 x 60 + 1, so 14:01, one minute after the start. An
  // on time already past at the start would leave the wake-up disarmed. Equal on and off times
  // give a single call, which the count of four events below needs.
  state.config.wake_up_schedule[kThursday] = {841, 841, "5550123"};
  state.ring_switch_entries = {{2, 1, true}};
  const Outcome outcome = Run(
      "start 1996-07-04 14:00:00\nlimit 1996-07-04 14:08:00\nat 14:03:00 ring LL 2\n", state);
  const std::vector<std::string> events = LinesContaining(outcome.transcript, " EVENT ");
  ASSERT_EQ(events.size(), 4u) << outcome.transcript;
  EXPECT_THAT(events[0], ::testing::HasSubstr(" TELVIGIL_EVENT=\"wakeup\" TELVIGIL_NUMBER=\"5550123\" TELVIGIL_TIME"));
  // No caller ID: the ring event comes at the end of the second burst.
  EXPECT_THAT(events[1], ::testing::StartsWith("14:03:08.000 EVENT on-event TELVIGIL_EVENT=\"ring\" "
                                               "TELVIGIL_PATTERN=\"LL\" TELVIGIL_BURSTS=\"2\" TELVIGIL_TIME"));
  EXPECT_THAT(events[2], ::testing::HasSubstr(" TELVIGIL_EVENT=\"call\" TELVIGIL_PATTERN=\"LL\" TELVIGIL_BURSTS=\"2\""));
  EXPECT_THAT(events[3], ::testing::HasSubstr(" TELVIGIL_EVENT=\"abort\" TELVIGIL_EXIT_CODE=\"12\" "
                                              "TELVIGIL_REASON=\"ring switch\""));
  // The code that the abort event reports must be the one the run really ends with.
  EXPECT_EQ(outcome.result.exit_code, 12);
}

// The ring event: once a call, while it still rings.
TEST_F(EventsTest, TheRingEventComesOnceWhileItRings) {
  struct Case {
    const char* ring;      // the scenario's ring at 14:00:30
    bool caller_id;        // TELVIGIL_CALLER_ID=on
    const char* expected;  // the ring event's line up to TELVIGIL_TIME; "" none
  };
  // The end of the second burst depends on the pattern. SS takes 0.8 + 0.4 + 0.8 = 2.0 s, hence
  // 14:00:32.000; LL takes 2 + 4 + 2 = 8 s, hence 14:00:38.000. An event sent with the packet has
  // no TELVIGIL_PATTERN, because one burst doesn't settle it.
  const Case cases[] = {
      // The packet comes about a second after the first ring: the event
      // comes with it, in the pause, before the pattern is known.
      {"ring LL 3 from 5551212", true, "14:00:33.350 EVENT e TELVIGIL_EVENT=\"ring\" TELVIGIL_BURSTS=\"1\" TELVIGIL_NUMBER=\"5551212\""},
      // Caller ID off, none sent, or one that follows the whole first
      // ring of SS: at the end of the second burst.
      {"ring SS 2 from P", true, "14:00:32.000 EVENT e TELVIGIL_EVENT=\"ring\" TELVIGIL_PATTERN=\"SS\" TELVIGIL_BURSTS=\"2\""},
      {"ring LL 3 from 5551212", false, "14:00:38.000 EVENT e TELVIGIL_EVENT=\"ring\" TELVIGIL_PATTERN=\"LL\" TELVIGIL_BURSTS=\"2\""},
      {"ring SL 2", true, "14:00:31.400 EVENT e TELVIGIL_EVENT=\"ring\" TELVIGIL_PATTERN=\"SL\" TELVIGIL_BURSTS=\"2\""},
      // One burst and no caller ID: only the call event.
      {"ring LL 1", true, ""},
      {"ring LL 1 from 5551212", true, "14:00:33.350 EVENT e TELVIGIL_EVENT=\"ring\" TELVIGIL_BURSTS=\"1\" TELVIGIL_NUMBER=\"5551212\""},
  };
  for (const Case& c : cases) {
    TelvigState state = TrainedState();
    // The modem is set up for caller ID in every case, even the one with caller_id false. That
    // case therefore shows that the setting alone keeps the number out and moves the event to the
    // second burst.
    state.config.modem_init_string = "+VCID=1";
    state.line_settings.caller_id = c.caller_id;
    state.line_settings.on_event = {"e"};
    const Outcome outcome =
        Run(std::string("start 1996-07-04 14:00:00\nlimit 1996-07-04 14:02:00\nat 14:00:30 ") + c.ring + "\n", state);
    const std::vector<std::string> rings = LinesContaining(outcome.transcript, "TELVIGIL_EVENT=\"ring\"");
    const std::vector<std::string> events = LinesContaining(outcome.transcript, " EVENT ");
    SCOPED_TRACE(std::string(c.ring) + (c.caller_id ? " caller ID on" : " caller ID off"));
    // Exactly one event besides the ring events is allowed, and the next check makes it the call
    // event, in last place. This holds for a call of one burst too.
    ASSERT_EQ(events.size(), rings.size() + 1) << outcome.transcript;
    EXPECT_THAT(events.back(), ::testing::HasSubstr("TELVIGIL_EVENT=\"call\""));
    if (*c.expected == '\0') {
      EXPECT_TRUE(rings.empty());
    } else {
      ASSERT_EQ(rings.size(), 1u);
      // Adding TELVIGIL_TIME to the prefix proves that no other variable stands between the
      // expected facts and the time, such as a pattern sent too early.
      EXPECT_THAT(rings[0], ::testing::StartsWith(std::string(c.expected) + " TELVIGIL_TIME"));
    }
  }
}

// An automatic abort ends the program during the call: the call's event
// with its caller ID comes first, then the abort.
TEST_F(EventsTest, AnAutomaticAbortSendsTheCallFirst) {
  TelvigState state = TrainedState();
  state.config.modem_init_string = "+VCID=1";
  state.line_settings.caller_id = true;
  state.line_settings.on_event = {"e"};
  state.auto_abort.ll = true;
  state.auto_abort.any = true;
  // No limit or quit key is given, since the abort itself ends the run. It comes at 14:00:38,
  // after two of the four bursts, so the call event reports two rings and no answering machine,
  // where the full call would report four and "yes".
  const Outcome outcome =
      Run("start 1996-07-04 14:00:00\nat 14:00:30 ring LL 4 from 5551212 \"SMITH JOHN\"\n", state);
  EXPECT_EQ(outcome.result.exit_code, 251);
  const std::vector<std::string> events = LinesContaining(outcome.transcript, " EVENT ");
  ASSERT_EQ(events.size(), 3u) << outcome.transcript;
  EXPECT_THAT(events[0], ::testing::StartsWith("14:00:33.350 EVENT e TELVIGIL_EVENT=\"ring\""));
  EXPECT_THAT(events[1], ::testing::StartsWith("14:00:38.000 EVENT e TELVIGIL_EVENT=\"call\" TELVIGIL_PATTERN=\"LL\" "
                                               "TELVIGIL_BURSTS=\"2\" TELVIGIL_RINGS=\"2\" TELVIGIL_ANSWERING_MACHINE=\"no\" "
                                               "TELVIGIL_NUMBER=\"5551212\" TELVIGIL_NAME=\"SMITH JOHN\""));
  // The call and the abort carry the same stamp, so only their order in the transcript shows which
  // was sent first.
  EXPECT_THAT(events[2], ::testing::StartsWith("14:00:38.000 EVENT e TELVIGIL_EVENT=\"abort\" TELVIGIL_EXIT_CODE=\"251\""));
}

// The same scenario and features give five events once a command is set, so the empty result is
// due to the missing command alone.
TEST_F(EventsTest, NoCommandNoEvents) {
  TelvigState state = Features({});
  const Outcome outcome = Run(kScenario, state);
  EXPECT_TRUE(LinesContaining(outcome.transcript, " EVENT ").empty());
}

// Returns an absolute path. The temporary stream closes at the end of its statement, so the text
// is complete and the file no longer open for writing when the script is started; Linux refuses to
// execute a file that is still open for writing.
std::string Script(const std::string& name, const std::string& body) {
  const std::string path = std::filesystem::current_path().string() + "/" + name;
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST_F(EventsTest, AStandInScriptGetsTheVariables) {
  host::LinuxBackground runner;
  background_ = &runner;
  // $1 is the second word of the command, the path ending in "seen". The shell's process number $$
  // keeps the two forwarding events in separate files, and sorting puts the variables in a fixed
  // order for the comparisons below.
  const std::string script = Script("facts", "env | grep '^TELVIGIL_' | sort > \"$1.$TELVIGIL_EVENT.$$\"\n");
  TelvigState state = Features({script, std::filesystem::current_path().string() + "/seen"});
  Run(kScenario, state);
  // Run does not wait for the scripts, so their files can be counted and read only after the
  // drain.
  runner.Drain(10.0);
  EXPECT_TRUE(runner.TakeFailures().empty());
  std::vector<std::string> seen;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("seen.", 0) == 0) seen.push_back(ReadFile(name));
  }
  std::sort(seen.begin(), seen.end());
  ASSERT_EQ(seen.size(), 5u);
  // Looks for the text within one file at a time, so a run of several lines proves that these
  // facts belong to the same event and stand next to each other.
  const auto has = [&](const std::string& facts) {
    return std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return s.find(facts) != std::string::npos; });
  };
  // The values have no quotes here: those in the transcript are only its notation, and "SMITH
  // JOHN" arrives as one variable despite the space.
  EXPECT_TRUE(has("TELVIGIL_ANSWERING_MACHINE=yes\nTELVIGIL_BURSTS=4\nTELVIGIL_EVENT=call\n"
                  "TELVIGIL_NAME=SMITH JOHN\nTELVIGIL_NUMBER=5551212\nTELVIGIL_PATTERN=LL\n"
                  "TELVIGIL_RINGS=4\nTELVIGIL_RING_SOURCE=line\n"
                  "TELVIGIL_RING_SOURCE_REASON=a serial port that passes the ring line\nTELVIGIL_TIME=1996-07-04 14:00:54\n"));
  EXPECT_TRUE(has("TELVIGIL_BURSTS=1\nTELVIGIL_EVENT=ring\nTELVIGIL_NAME=SMITH JOHN\nTELVIGIL_NUMBER=5551212\n"));
  EXPECT_TRUE(has("TELVIGIL_ATTEMPT=1\nTELVIGIL_EVENT=notify\nTELVIGIL_NUMBER=5557777\nTELVIGIL_RESULT=delivered\n"));
  EXPECT_TRUE(has("TELVIGIL_EVENT=forwarding\nTELVIGIL_FORWARDING=on\nTELVIGIL_FORWARDING_KIND=scheduled\n"
                  "TELVIGIL_NUMBER=5559999\n"));
  EXPECT_TRUE(has("TELVIGIL_EVENT=forwarding\nTELVIGIL_FORWARDING=off\n"));
}

TEST_F(EventsTest, CommandsThatHangAreEndedAndMonitoringGoesOn) {
  host::LinuxBackground runner({2, 16, 0.5, 0.5});
  background_ = &runner;
  TelvigState state = TrainedState();
  state.config.log_all_calls = -1;
  state.line_settings.on_event = {Script("hang", "sleep 30\n")};
  const auto start = std::chrono::steady_clock::now();
  // Each "+60" counts from the entry before it, so the calls start at 14:00:30, 14:01:30 and
  // 14:02:30.
  Run("start 1996-07-04 14:00:00\nat 14:00:30 ring LL 2\nat +60 ring SS 2\nat +60 ring SL 1\n", state);
  // Monitoring never waited for the commands: a day of virtual time later
  // all calls are logged, in much less than their 30 s.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
  // The log's "rings" are bursts: two SS rings of two bursts make 4, and one SL ring makes 3.
  EXPECT_EQ(ReadFile("LINEX.LOG"),
            "Incoming Call LL 2 rings on 07-04-1996 at 14:00\r\n"
            "Incoming Call SS 4 rings on 07-04-1996 at 14:01\r\n"
            "Incoming Call SL 3 rings on 07-04-1996 at 14:02\r\n");
  // The time limits must run out before the failures are taken, or some commands would still be
  // running and missing from the list.
  runner.Drain(5.0);
  const std::vector<std::string> failures = runner.TakeFailures();
  ASSERT_EQ(failures.size(), 6u);  // each call's ring and call events
  for (const std::string& failure : failures) {
    EXPECT_EQ(failure, state.line_settings.on_event[0] + ": took longer than 0.5 s and was ended");
  }
  // A single command left to finish its sleep would take 30 s, so staying under 4 s shows that all
  // six were cut short.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 4.0);
}

}  // namespace
}  // namespace tv::monitor::testing
