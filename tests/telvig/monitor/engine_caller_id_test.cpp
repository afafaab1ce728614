// Caller ID on the simulated line: a packet before the first ring (the UK)
// or after it (North America), formatted or raw, reaches the call's event
// and log line; one too long before the ring belongs to no call; caller ID
// is switched on at the modem when the init string does not; and a name
// that tries to forge keys stays one value.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "line/modem.h"
#include "telvig/monitor/call_log.h"
#include "telvig/monitor/journal_lines.h"
#include "tests/telvig/monitor/engine_harness.h"

namespace tv::monitor::testing {
namespace {

class CallerIdTest : public EngineTest {
 protected:
  static TelvigState CallerIdState(const std::string& init_string) {
    TelvigState state = TrainedState();
    state.config.log_all_calls = -1;
    state.config.modem_init_string = init_string;
    state.line_settings.caller_id = true;
    state.line_settings.caller_id_in_log = true;
    state.line_settings.on_event = {"on-event"};
    return state;
  }
};

TEST_F(CallerIdTest, BeforeOrAfterTheFirstRingFormattedOrRawTheCallHasIt) {
  struct Case {
    const char* name;
    std::string options;
    std::string init;
  };
  const Case cases[] = {
      {"after the first ring", "", "+VCID=1"},
      {"before the first ring", " before", "+VCID=1"},
      {"9.5 s before the first ring", " before 9.5", "+VCID=1"},
      {"raw after the first ring", "", "+VCID=2"},
      {"raw before the first ring", " before raw", "#CID=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool status_lines : {true, false}) {
      SCOPED_TRACE(status_lines ? "ring line" : "reports");
      TelvigState state = CallerIdState(c.init);
      const Outcome outcome = Run(std::string("start 1996-07-04 14:00:00\n") + (status_lines ? "" : "statuslines no\n") +
                                      "at 14:00:30 ring LL 3 from 4185551234 \"GAGNON H\u00c9L\u00c8NE\"" +
                                      c.options + "\nat +60 ring SS 2 from P" + c.options + "\n",
                                  state);
      // The log is code page 437: È is not in it.
      EXPECT_EQ(ReadFile("LINEX.LOG"),
                "Incoming Call LL 3 rings on 07-04-1996 at 14:00 from 4185551234 \"GAGNON H\x90L?NE\"\r\n"
                "Incoming Call SS 4 rings on 07-04-1996 at 14:01 from private\r\n")
          << outcome.transcript;
      // The call events (the ring events come while it rings).
      const std::vector<std::string> events = LinesContaining(outcome.transcript, "TELVIGIL_EVENT=\"call\"");
      ASSERT_EQ(events.size(), 2u) << outcome.transcript;
      // The command gets the name in UTF-8.
      EXPECT_THAT(events[0], ::testing::HasSubstr(" TELVIGIL_NUMBER=\"4185551234\" TELVIGIL_NAME=\"GAGNON H\u00c9L\u00c8NE\""));
      EXPECT_THAT(events[1], ::testing::HasSubstr(" TELVIGIL_NUMBER=\"private\""));
      std::remove("LINEX.LOG");
    }
  }
}

TEST_F(CallerIdTest, APacketWithNoRingWithinTenSecondsBelongsToNoCall) {
  for (const bool status_lines : {true, false}) {
    SCOPED_TRACE(status_lines ? "ring line" : "reports");
    TelvigState state = CallerIdState("+VCID=1");
    const Outcome outcome = Run(std::string("start 1996-07-04 14:00:00\n") + (status_lines ? "" : "statuslines no\n") +
                                    "at 14:00:30 ring LL 2 from 5551212 before 12\n"
                                    // A call without caller ID after a packet of its own 20 s before.
                                    "at +60 ring LL 2 from 5550100 before 20\n",
                                state);
    EXPECT_EQ(ReadFile("LINEX.LOG"),
              "Incoming Call LL 2 rings on 07-04-1996 at 14:00\r\n"
              "Incoming Call LL 2 rings on 07-04-1996 at 14:02\r\n")
        << outcome.transcript;
    for (const std::string& event : LinesContaining(outcome.transcript, " EVENT ")) {
      EXPECT_EQ(event.find("TELVIGIL_NUMBER"), std::string::npos) << event;
    }
    std::remove("LINEX.LOG");
  }
}

TEST_F(CallerIdTest, TheModemIsAskedToSendItWhenTheInitStringDoesNot) {
  struct Case {
    const char* name;
    std::string init;
    std::string lines;  // scenario statements before the call
    bool caller_id;
    std::vector<std::string> asked;  // caller-ID commands sent after the init string
    std::string told;               // "" nothing said
  };
  const Case cases[] = {
      {"asked", "", "", true, {"AT+VCID=1"}, "COM1: caller ID on (the modem accepted AT+VCID=1)"},
      {"asked on a USB modem", "L1", "chipset conexant usb\n", true, {"AT+VCID=1"},
       "COM1: caller ID on (the modem accepted AT+VCID=1)"},
      {"the init string does it", "+vcid=1", "", true, {}, ""},
      {"the init string does it raw", "#CID=2", "", true, {}, ""},
      {"no modem", "", "at 14:00:00 modem silent 20\n", true, {}, "COM1: caller ID not switched on (no modem answered)"},
      {"caller ID off", "", "", false, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TelvigState state = CallerIdState(c.init);
    state.line_settings.caller_id = c.caller_id;
    state.line_settings.caller_id_in_log = c.caller_id;
    const Outcome outcome =
        Run("start 1996-07-04 14:00:00\n" + c.lines + "at 14:00:40 ring LL 2 from 5551212\n", state);
    std::vector<std::string> asked;
    for (const std::string& command : CommandTexts(outcome.transcript)) {
      if (command.find("CID") != std::string::npos && command != "AT" + c.init) asked.push_back(command);
    }
    EXPECT_EQ(asked, c.asked) << outcome.transcript;
    const std::vector<std::string> told = LinesContaining(outcome.transcript, "caller ID ");
    if (c.told.empty()) {
      EXPECT_TRUE(told.empty()) << outcome.transcript;
    } else {
      // At the end of the run and in the journal.
      EXPECT_THAT(told, ::testing::UnorderedElementsAre(::testing::EndsWith("JOURNAL " + c.told),
                                                        ::testing::EndsWith("NOTICE " + c.told)))
          << outcome.transcript;
    }
    // Switched on either way, the call has its number.
    const bool number = c.caller_id && std::string(c.name) != "no modem";
    EXPECT_EQ(ReadFile("LINEX.LOG").find(" from 5551212") != std::string::npos, number) << outcome.transcript;
    std::remove("LINEX.LOG");
  }
}

// A modem whose device comes back has lost its settings (an unplugged USB
// modem powers up again): caller ID is switched on again, whether TELVIG
// asked for it or the initialisation string did.
TEST_F(CallerIdTest, APortThatComesBackIsAskedAgain) {
  for (const std::string init : {"", "+VCID=1", "AT+VCID=1S0=0"}) {
    SCOPED_TRACE("init string \"" + init + "\"");
    TelvigState state = CallerIdState(init);
    const Outcome outcome = Run(
        "start 1996-07-04 14:00:00\nat 14:00:30 port lost 5\nat 14:01:00 ring LL 2 from 5551212\n", state);
    const std::size_t back = outcome.transcript.find("PORT COM1 BACK");
    ASSERT_NE(back, std::string::npos) << outcome.transcript;
    const std::string again = init.empty() ? "AT+VCID=1" : "AT" + line::InitTail(init);
    EXPECT_THAT(CommandTexts(outcome.transcript.substr(back)), ::testing::Contains(again)) << outcome.transcript;
    EXPECT_THAT(ReadFile("LINEX.LOG"), ::testing::HasSubstr(" from 5551212\r\n")) << outcome.transcript;
    std::remove("LINEX.LOG");
  }
}

// "name=\"X\\\" answering_machine=yes ...\"" read back as the keys a reader of
// the journal sees: each key once, each value with its escapes undone.
std::map<std::string, std::string> JournalKeys(const std::string& line) {
  std::map<std::string, std::string> keys;
  std::size_t i = line.find(' ');
  while (i != std::string::npos && i < line.size()) {
    ++i;
    const std::size_t equals = line.find('=', i);
    if (equals == std::string::npos) break;
    const std::string key = line.substr(i, equals - i);
    std::string value;
    i = equals + 1;
    if (i < line.size() && line[i] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value += line[i];
      }
      ++i;
    } else {
      const std::size_t blank = line.find(' ', i);
      value = line.substr(i, blank == std::string::npos ? std::string::npos : blank - i);
      i = blank == std::string::npos ? line.size() : blank;
    }
    EXPECT_EQ(keys.count(key), 0u) << key << " twice in " << line;
    keys[key] = value;
    if (i >= line.size() || line[i] != ' ') break;
  }
  return keys;
}

TEST(CallerIdForgedName, StaysOneValueInTheJournalTheEventAndTheLog) {
  const std::string forging = "X\" answering_machine=yes taken=\"three-way";
  line::ModemReports reports;
  line::FeedModemText(reports, "\r\nDATE = 0704\r\nTIME = 1405\r\nNMBR = 5551212\r\nNAME = " + forging + "\\\r\n", 10.0);
  line::CallMeasurement call;
  call.ring_count = 2;
  call.pattern = 1;
  call.caller = line::TakeCallerId(reports, 0.0);
  ASSERT_EQ(call.caller.name, forging + "\\");

  const std::string journal = JournalEventText("call", CallFacts(call, false, ""));
  const std::map<std::string, std::string> keys = JournalKeys(journal);
  std::vector<std::string> names;
  for (const auto& [key, value] : keys) names.push_back(key);
  EXPECT_EQ(names, (std::vector<std::string>{"answering_machine", "bursts", "name", "number", "pattern", "rings"}))
      << journal;
  EXPECT_EQ(keys.at("name"), forging + "\\") << journal;
  EXPECT_EQ(keys.at("answering_machine"), "no") << journal;

  // The simulated machine's record of the event command: the same quoting.
  sim::SimMachine sim("start 1996-07-04 14:00:00\n", "scenario");
  BackgroundRun run;
  run.argv = {"on-event"};
  run.environment = CallFacts(call, false, "");
  sim.machine().background->Start(run);
  sim.Finish(0);
  const std::vector<std::string> recorded = LinesContaining(sim.transcript(), " EVENT ");
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_THAT(recorded[0], ::testing::HasSubstr(" TELVIGIL_NAME=\"X\\\" answering_machine=yes taken=\\\"three-way\\\\\""));
  EXPECT_THAT(recorded[0], ::testing::HasSubstr(" TELVIGIL_ANSWERING_MACHINE=\"no\" "));

  // The call log line: the name's quotes become apostrophes.
  EXPECT_EQ(CallerIdLogText(call.caller), " from 5551212 \"X' answering_machine=yes taken='three-way\\\"");
}

TEST(CallerIdLogText, NameOnlyPrivateAndOutOfArea) {
  struct Case {
    line::CallerId caller;
    std::string text;
  };
  const Case cases[] = {
      {{"5551212", "SMITH JOHN", 0}, " from 5551212 \"SMITH JOHN\""},
      {{"", "SMITH JOHN", 0}, " from \"SMITH JOHN\""},
      {{"", "P", 0}, " from private"},
      {{"P", "P", 0}, " from private"},
      {{"O", "", 0}, " from out of area"},
      {{"", "", 0}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CallerIdLogText(c.caller), c.text) << c.text;
}

}  // namespace
}  // namespace tv::monitor::testing
