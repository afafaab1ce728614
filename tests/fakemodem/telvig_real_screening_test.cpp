// Call screening with the built telvig, /G:M, on the real Linux serial
// path: COM1 is a fake modem on a pseudo-terminal, TELVIGIL_CALLERS names
// the rules and TELVIGIL_ON_EVENT a script that writes down each event. One
// table row a case: a blocked caller (its packet after the first ring, and
// before it) answered and dropped with the commands of the modem's family,
// as the fake modem received them; an allowed caller ringing through
// answer-beep-hangup; a name given by a rule; the file changed while it runs.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fakemodem/fake_modem.h"
#include "tests/fakemodem/telvig_on_fake.h"
#include "tests/support/case_names.h"
#include "tests/support/environment.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/transcript.h"

namespace tv::fake {
namespace {

struct ScreenCase {
  const char* name;
  const char* source;  // TELVIGIL_RING_SOURCE
  bool status_lines;   // the pty has a ring line
  const char* line;    // the fake modem's line: family and calls
  const char* callers;        // the file at the start
  const char* callers_later;  // written once the first call is logged ("" never)
  bool answer_beep_hangup;    // all day
  std::vector<std::string> log;       // DEMO.LOG, each line without its " on DATE at TIME"
  std::vector<std::string> commands;  // in this order among what the modem received
  std::vector<std::string> events;    // one a line of events.txt, in order (parts of it)
  int ring_edges;                     // of the ring line over the run; -1 not counted
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// The event script: the facts of each event, sorted, on one line.
constexpr const char* kHook =
    "#!/bin/sh\n"
    "env | grep -E '^TELVIGIL_(EVENT|TAKEN|NUMBER|NAME|BURSTS)=' | sort | tr '\\n' ' ' >>\"$1\"\n"
    "echo >>\"$1\"\n";

class RealPathScreening : public ::testing::TestWithParam<ScreenCase> {
 protected:
  void SetUp() override {
    test::ClearTelvigilSettings();
    std::filesystem::create_directories(dir_.path() / "state/telvigil");
    std::ofstream(dir_.path() / "state/telvigil/telvig.installed") << "";  // no introduction
  }

  std::string Path(const char* name) const { return (dir_.path() / name).string(); }

  // demo.cfg, with answer-beep-hangup all day when asked for.
  void WriteConfiguration(bool answer_beep_hangup) {
    std::vector<std::string> lines =
        test::TextLines(test::FileBytes(std::string(TELVIGIL_EXAMPLES_DIR) + "/demo.cfg"));
    std::string text;
    bool schedule = false;
    int days = 0;
    for (std::string line : lines) {
      if (answer_beep_hangup) {
        if (line.rfind("ANSWER, BEEP, HANGUP=", 0) == 0) line = "ANSWER, BEEP, HANGUP=-1 ";
        if (schedule && days < 7) {
          line = " 0  1439 ";
          ++days;
        }
        schedule = schedule || line == "ANSWER, BEEP, HANGUP SCHEDULE";
      }
      text += line + "\r\n";
    }
    ASSERT_TRUE(test::WriteFileBytes(Path("LINEX.CFG"), text));
  }

  // The log's lines, each without its date and time.
  std::vector<std::string> Logged() const {
    // " on 07-04-1996 at 14:05"
    constexpr std::size_t kWhen = 23;
    std::vector<std::string> lines;
    if (!std::filesystem::exists(Path("DEMO.LOG"))) return lines;
    for (std::string line : test::TextLines(test::FileBytes(Path("DEMO.LOG")))) {
      const std::size_t on = line.find(" on ");
      if (on != std::string::npos && line.compare(on + 14, 4, " at ") == 0) line.erase(on, kWhen);
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }

  std::string Err() const { return test::FileBytes(Path("err.txt")); }

  test::ScratchDirectory dir_{"telvigil-realscreen"};
  TelvigOnFake telvig_;
};

TEST_P(RealPathScreening, CallersAreScreenedAsTheRulesSay) {
  const ScreenCase& c = GetParam();
  WriteConfiguration(c.answer_beep_hangup);
  ASSERT_TRUE(test::WriteFileBytes(Path("callers.txt"), c.callers));
  ASSERT_TRUE(test::WriteFileBytes(Path("hook.sh"), kHook));
  FakeModem fake(dir_.path().string(), c.line, c.status_lines);
  ASSERT_TRUE(telvig_.Start(TELVIGIL_TELVIG, fake, dir_.path().string(), dir_.path().string(),
                            {std::string("TELVIGIL_RING_SOURCE=") + c.source, "TELVIGIL_JOURNAL=0",
                             "TELVIGIL_CALLER_ID=log", "TELVIGIL_CALLERS=callers.txt",
                             "TELVIGIL_ON_EVENT=/bin/sh " + Path("hook.sh") + " " + Path("events.txt")}));
  if (*c.callers_later != '\0') {
    ASSERT_TRUE(fake.Run([&] { return !Logged().empty() || telvig_.Ended(); }, 60)) << Err();
    ASSERT_TRUE(test::WriteFileBytes(Path("callers.txt"), c.callers_later));
  }
  const bool all_in = fake.Run([&] { return Logged().size() >= c.log.size() || telvig_.Ended(); }, 90);
  // The last call's event runs as its line is written: a moment for it.
  fake.Run(nullptr, 1.0);
  ASSERT_GT(telvig_.pid(), 0) << "telvig ended by itself:\n" << Err();
  ASSERT_EQ(::kill(telvig_.pid(), SIGTERM), 0);
  ASSERT_TRUE(fake.Run([&] { return telvig_.Ended(); }, 20)) << "telvig did not end on SIGTERM";
  ASSERT_TRUE(WIFEXITED(telvig_.status)) << Err();
  EXPECT_EQ(WEXITSTATUS(telvig_.status), 0) << Err();
  EXPECT_TRUE(all_in) << "the modem got: " << fake.received();

  EXPECT_EQ(Logged(), c.log) << "the modem got: " << fake.received() << "\nerr: " << Err();
  // The commands in their order, each a whole line.
  const std::string& got = fake.received();
  std::size_t at = 0;
  for (const std::string& command : c.commands) {
    const std::size_t found = got.find("\r" + command + "\r", at == 0 ? 0 : at - 1);
    ASSERT_NE(found, std::string::npos) << "no " << command << " after the commands before it in: " << got;
    at = found + command.size() + 2;
  }
  std::vector<std::string> events;
  if (std::filesystem::exists(Path("events.txt"))) events = test::TextLines(test::FileBytes(Path("events.txt")));
  ASSERT_EQ(events.size(), c.events.size()) << test::FileBytes(Path("events.txt"));
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_NE(events[i].find(c.events[i]), std::string::npos) << events[i] << "\nlacks: " << c.events[i];
  }
  if (c.ring_edges >= 0) {
    EXPECT_EQ(fake.lines().edges.load(), c.ring_edges);
  }
  // Each start told the way callers are cut off.
  EXPECT_NE(Err().find("COM1 (" + fake.device() + "): a blocked caller is cut off by "), std::string::npos) << Err();
}

const ScreenCase kCases[] = {
    // The modem accepts AT-SDR=7: a Conexant, cut off by a voice answer,
    // then back in data mode; the next caller rings as usual.
    {"ConexantBlockedAfterTheFirstRing", "auto", false,
     "chipset conexant\nat +8 ring LL 4 from 5551212\nat +30 ring LL 2 from 5550000\n", "5551212 block\n", "", false,
     {"Blocked Call LL from 5551212", "Incoming Call LL 2 rings from 5550000"},
     {"AT-SDR=7", "AT+FCLASS=8", "ATA", "ATH", "AT+FCLASS=0"},
     {"TELVIGIL_BURSTS=1 TELVIGIL_EVENT=call TELVIGIL_NUMBER=5551212 TELVIGIL_TAKEN=blocked",
      "TELVIGIL_EVENT=ring TELVIGIL_NUMBER=5550000", "TELVIGIL_EVENT=call TELVIGIL_NUMBER=5550000"},
     -1},
    // ATS41=1 accepted: a USRobotics, cut off by ATH1 and ATH0. The packet
    // comes before the ring: the ring line never rings for that call, only
    // for the next (two bursts, four edges).
    {"UsRoboticsBlockedBeforeTheFirstRing", "distinctive", true,
     "chipset usrobotics\nat +8 ring LL 4 from 5551212 before\nat +30 ring LL 2 from 5550000\n", "5551212 block\n",
     "", false, {"Blocked Call LL from 5551212", "Incoming Call LL 2 rings from 5550000"},
     {"ATS41=1", "ATH1", "ATH0"},
     {"TELVIGIL_BURSTS=0 TELVIGIL_EVENT=call TELVIGIL_NUMBER=5551212 TELVIGIL_TAKEN=blocked",
      "TELVIGIL_EVENT=ring TELVIGIL_NUMBER=5550000", "TELVIGIL_EVENT=call TELVIGIL_NUMBER=5550000"},
     4},
    // In quiet hours: the allowed caller rings through, the next is taken
    // by answer-beep-hangup after its second burst (its one ATAR).
    {"AllowedRingsThroughAnswerBeepHangup", "line", true,
     "at +8 ring LL 3 from 5551212\nat +34 ring LL 4 from 5550000\n", "5551212 allow\n", "", true,
     {"Incoming Call LL 3 rings from 5551212", "A-B-H Call LL from 5550000"}, {"ATAR"},
     {"TELVIGIL_EVENT=ring TELVIGIL_NUMBER=5551212", "TELVIGIL_EVENT=call TELVIGIL_NUMBER=5551212",
      "TELVIGIL_EVENT=ring TELVIGIL_NUMBER=5550000", "TELVIGIL_EVENT=call TELVIGIL_NUMBER=5550000"},
     -1},
    // A prefix rule names the caller; the file then changed blocks the same
    // caller, under the name of its new rule, without a restart. The ring
    // line is trusted: nothing told of the family, the off-hook way.
    {"ANameThenTheFileChanged", "line", true,
     "at +8 ring LL 2 from 4155551234 \"SMITH JOHN\"\nat +32 ring LL 4 from 4155551234 \"SMITH JOHN\"\n",
     "# callers\n415* name Work\n", "4155551234 block Pest\n", false,
     {"Incoming Call LL 2 rings from 4155551234 \"Work\"", "Blocked Call LL from 4155551234 \"Pest\""},
     {"ATH1", "ATH0"},
     {"TELVIGIL_EVENT=ring TELVIGIL_NAME=Work TELVIGIL_NUMBER=4155551234",
      "TELVIGIL_EVENT=call TELVIGIL_NAME=Work TELVIGIL_NUMBER=4155551234",
      "TELVIGIL_EVENT=call TELVIGIL_NAME=Pest TELVIGIL_NUMBER=4155551234 TELVIGIL_TAKEN=blocked"},
     -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, RealPathScreening, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tv::fake
