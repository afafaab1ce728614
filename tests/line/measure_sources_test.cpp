// Ring sources on the simulated machine, with each chipset family: which
// source auto chooses and why, what a refused command leaves, and the same
// calls measured from every source a family has (ring line, cadence
// reports, distinctive rings, plain RING) giving the same pattern and the
// same burst count.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "line/measure.h"
#include "line/modem.h"
#include "platform/sim/sim.h"
#include "tests/support/forwarding_ports.h"

namespace tv::line {
namespace {

// The port as the scenario describes it: the family and how its ring
// line shows ("" with status lines, "statuslines no", "usb").
struct Port {
  // "absent" stands for no modem at all: ScenarioHead then writes "modem none" in place of a
  // chipset line.
  std::string chipset = "ideal";
  std::string lines;  // "", "none" (no status lines) or "usb" (cdc-acm)
  // Choose passes it to ResetModem as it stands, while MeasureOne adds "+VCID=1" to its end first.
  std::string init;   // MODEM INIT STRING
};

// Each line written here ends with a newline, so a caller can add further scenario lines directly,
// as MeasureOne does with its "at 14:00:10 ring" line.
std::string ScenarioHead(const Port& port) {
  std::string text = "start 1996-07-04 14:00:00\nlimit 1996-07-04 15:00:00\n";
  // Returns before the chipset and status lines are written, so port.lines has no effect when
  // there is no modem.
  if (port.chipset == "absent") return text + "modem none\n";
  text += "chipset " + port.chipset + (port.lines == "usb" ? " usb" : "") + "\n";
  if (port.lines == "none") text += "statuslines no\n";
  return text;
}

// What is left of one Choose run. The values are copied out because the simulated machine and the
// Modem are locals of Choose and end with it.
struct Chosen {
  RingSource source = RingSource::kLine;
  std::string told;
  bool no_modem = false;
  std::vector<std::string> sent;  // the commands, in order
};

// Recovers the commands from the simulator's transcript by looking for the "COM1 > " mark, so a
// test sees what went out on the port and not what the code says it sent.
std::vector<std::string> Sent(const std::string& transcript) {
  std::vector<std::string> sent;
  std::size_t at = 0;
  while ((at = transcript.find("COM1 > ", at)) != std::string::npos) {
    const std::size_t end = transcript.find('\n', at);
    // The mark is 7 characters long. For "COM1 > ATZ" at the start of the transcript, at is 0 and
    // end is 10, so 3 characters from position 7 give "ATZ".
    sent.push_back(transcript.substr(at + 7, end - at - 7));
    // The search goes on from the end of this line. If the last line has no newline, end is npos:
    // substr has then taken the rest of the text, and the next find from npos ends the loop.
    at = end;
  }
  return sent;
}

// Runs the start-up steps in their order: open the port, reset with the init string, then choose.
// The transcript is read at the end, so the reset's own commands stand first in sent, and the
// expected lists have to include them.
Chosen Choose(const Port& port, RingSourceSetting setting) {
  sim::SimMachine sim(ScenarioHead(port), "choose.scn");
  Machine& m = sim.machine();
  Modem modem;
  OpenModemPort(m, modem);
  ResetModem(m, modem, port.init);
  Chosen out;
  out.told = ChooseRingSource(m, modem, setting);
  out.source = modem.ring_source;
  out.no_modem = modem.no_modem;
  out.sent = Sent(sim.transcript());
  return out;
}

// told is compared as a whole, so any change to the wording of a ChooseRingSource message has to
// be made in these cases too.
struct ChoiceCase {
  const char* name;
  Port port;
  RingSourceSetting setting;
  RingSource source;
  std::string told;
  std::vector<std::string> sent;
};

// Found by googletest through the parameter's namespace; a failing case is then printed by its
// name and not as a dump of the struct's bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class SourceChoice : public ::testing::TestWithParam<ChoiceCase> {};

// Checks three things that must agree: the source stored in the modem, the message for the user,
// and the exact commands in order. The last one shows a question too many even when the choice
// itself is right.
TEST_P(SourceChoice, FollowsWhatTheModemAccepts) {
  const ChoiceCase& c = GetParam();
  const Chosen chosen = Choose(c.port, c.setting);
  EXPECT_EQ(chosen.source, c.source);
  EXPECT_EQ(chosen.told, c.told);
  EXPECT_EQ(chosen.sent, c.sent);
}

// What ResetModem sends when the init string is empty. A non-empty one goes between the two
// commands, which is why the ConexantVoiceMode case writes its list out in full instead of using
// ResetThen.
const std::vector<std::string> kReset{"ATZ", "AT"};
std::vector<std::string> ResetThen(std::vector<std::string> more) {
  std::vector<std::string> sent = kReset;
  sent.insert(sent.end(), more.begin(), more.end());
  return sent;
}

// The sent lists show how auto goes on: a plain AT to see whether a modem answers, then
// AT+VDR=1,0, then AT-SDR=7, then ATS41=1, stopping at the first one accepted. UsRoboticsUsb goes
// through all four, ConexantUsb stops at the third. A source that was asked for by name is kept
// even when its command is refused, and only the message tells of it. The names become part of the
// test names, so they must be unique and hold no blanks or dashes.
INSTANTIATE_TEST_SUITE_P(
    Families, SourceChoice,
    ::testing::Values(
        // A port that passes the ring line: nothing beyond the reset is sent.
        ChoiceCase{"RingLine", {"conexant", "", ""}, RingSourceSetting::kAuto, RingSource::kLine,
                   "COM1: ring source line (a serial port that passes the ring line)", kReset},
        ChoiceCase{"IdealWithoutStatusLines", {"ideal", "none", ""}, RingSourceSetting::kAuto, RingSource::kReports,
                   "COM1: ring source report (the device has no modem-status lines; the modem accepted AT+VDR=1,0)",
                   ResetThen({"AT", "AT+VDR=1,0"})},
        // Conexant and USRobotics refuse +VDR in data mode: their own
        // distinctive rings are next.
        ChoiceCase{"ConexantUsb", {"conexant", "usb", ""}, RingSourceSetting::kAuto, RingSource::kDistinctive,
                   "COM1: ring source distinctive (the device's ring line cannot be trusted (a USB modem or a "
                   "pseudo-terminal); the modem did not accept AT+VDR=1,0 but accepted AT-SDR=7)",
                   ResetThen({"AT", "AT+VDR=1,0", "AT-SDR=7"})},
        ChoiceCase{"UsRoboticsUsb", {"usrobotics", "usb", ""}, RingSourceSetting::kAuto, RingSource::kDistinctive,
                   "COM1: ring source distinctive (the device's ring line cannot be trusted (a USB modem or a "
                   "pseudo-terminal); the modem did not accept AT+VDR=1,0 but accepted ATS41=1)",
                   ResetThen({"AT", "AT+VDR=1,0", "AT-SDR=7", "ATS41=1"})},
        // In voice mode (an init string that asks for it) +VDR is accepted.
        ChoiceCase{"ConexantVoiceMode", {"conexant", "usb", "AT+FCLASS=8"}, RingSourceSetting::kAuto,
                   RingSource::kReports,
                   "COM1: ring source report (the device's ring line cannot be trusted (a USB modem or a "
                   "pseudo-terminal); the modem accepted AT+VDR=1,0)",
                   {"ATZ", "AT+FCLASS=8", "AT", "AT+VDR=1,0"}},
        ChoiceCase{"LucentUsb", {"lucent", "usb", ""}, RingSourceSetting::kAuto, RingSource::kReports,
                   "COM1: ring source report (the device's ring line cannot be trusted (a USB modem or a "
                   "pseudo-terminal); the modem accepted AT+VDR=1,0)",
                   ResetThen({"AT", "AT+VDR=1,0"})},
        ChoiceCase{"MultiTechWithoutStatusLines", {"multitech", "none", ""}, RingSourceSetting::kAuto,
                   RingSource::kReports,
                   "COM1: ring source report (the device has no modem-status lines; the modem accepted AT+VDR=1,0)",
                   ResetThen({"AT", "AT+VDR=1,0"})},
        // A refused +VDR is never taken for accepted, even when asked for.
        ChoiceCase{"ReportRefused", {"usrobotics", "none", ""}, RingSourceSetting::kReports, RingSource::kReports,
                   "COM1: ring source report (set by TELVIGIL_RING_SOURCE, but the modem did not accept AT+VDR=1,0: "
                   "no ring can be seen)",
                   ResetThen({"AT", "AT+VDR=1,0"})},
        ChoiceCase{"DistinctiveRefused", {"lucent", "", ""}, RingSourceSetting::kDistinctive,
                   RingSource::kDistinctive,
                   "COM1: ring source distinctive (set by TELVIGIL_RING_SOURCE, but the modem accepted neither "
                   "AT-SDR=7 nor ATS41=1: every call reads as LL)",
                   ResetThen({"AT", "AT-SDR=7", "ATS41=1"})},
        ChoiceCase{"PlainRing", {"multitech", "", ""}, RingSourceSetting::kRings, RingSource::kRings,
                   "COM1: ring source ring (set by TELVIGIL_RING_SOURCE; every call reads as LL)", ResetThen({"AT"})},
        ChoiceCase{"LineAsked", {"lucent", "none", ""}, RingSourceSetting::kLine, RingSource::kLine,
                   "COM1: ring source line (set by TELVIGIL_RING_SOURCE, but the device has no modem-status "
                   "lines: no ring can be seen)",
                   kReset},
        // No modem: with the ring line only the reset's silence tells; the
        // other sources ask AT and nothing more.
        ChoiceCase{"NoModemRingLine", {"absent", "", ""}, RingSourceSetting::kAuto, RingSource::kLine,
                   "COM1: ring source line (a serial port that passes the ring line)", kReset},
        ChoiceCase{"NoModemAsked", {"absent", "", ""}, RingSourceSetting::kReports, RingSource::kReports,
                   "COM1: ring source report (set by TELVIGIL_RING_SOURCE, but no modem answered)",
                   ResetThen({"AT"})}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// The ring line asks the modem nothing after the reset, while plain RING asks AT, so no_modem has
// to be set on both paths. The last line is the counter-check: a modem that is there must not be
// reported missing. The parameterized tests are registered as Families/SourceChoice, so this plain
// TEST can share the name.
TEST(SourceChoice, NoModemIsToldWithTheRingLineToo) {
  EXPECT_TRUE(Choose({"absent", "", ""}, RingSourceSetting::kAuto).no_modem);
  EXPECT_TRUE(Choose({"absent", "", ""}, RingSourceSetting::kLine).no_modem);
  EXPECT_TRUE(Choose({"absent", "", ""}, RingSourceSetting::kRings).no_modem);
  EXPECT_FALSE(Choose({"multitech", "", ""}, RingSourceSetting::kLine).no_modem);
}

// The init's OK comes late (Multi-Tech: 1.5 s after ATZ, 0.1 s after a
// command); an answer asked for right after it must be the command's own.
TEST(AskModem, WaitsForTheCommandsOwnAnswer) {
  sim::SimMachine sim(ScenarioHead({"conexant", "none", ""}), "ask.scn");
  Machine& m = sim.machine();
  Modem modem;
  OpenModemPort(m, modem);
  // Leaves an OK on its way to the port. The first question below is one this modem refuses: were
  // the late OK taken for its answer, the result would be kOk and the test would fail.
  ResetModem(m, modem, "");
  // The reset's "AT" has its OK still on the way.
  EXPECT_EQ(AskModem(m, modem, "AT+VDR=1,0"), ModemAnswer::kError);
  // Accepted right after a refusal, so an ERROR left over from the command before would show here
  // in the same way.
  EXPECT_EQ(AskModem(m, modem, "AT-SDR=7"), ModemAnswer::kOk);
  // The order from here on matters, because these commands change how the modem answers. ATV0
  // turns result words into digits, which the next question must still understand, and ATQ1 comes
  // last since the modem is silent after it.
  EXPECT_EQ(AskModem(m, modem, "ATV0"), ModemAnswer::kOk);
  EXPECT_EQ(AskModem(m, modem, "ATS41=1"), ModemAnswer::kError);  // "4" without words
  EXPECT_EQ(AskModem(m, modem, "ATQ1"), ModemAnswer::kNone);  // quiet mode: nothing
}

// A modem that refuses some caller-ID commands (sent on as an unknown
// command, which the simulated modem answers with ERROR) and takes
// %CCID=1 where asked to; the caller-ID commands asked are recorded.
struct CallerIdModem : test::ForwardingPorts {
  CallerIdModem(Ports& real, std::vector<std::string> refused, bool takes_ccid)
      : ForwardingPorts(real), refused_(std::move(refused)), takes_ccid_(takes_ccid) {}
  // Takes each call as one command ended by a carriage return, and compares and records it without
  // that ending.
  void Write(int port, const std::string& bytes) override {
    std::string line = bytes.substr(0, bytes.find('\r'));
    // Recorded before any rewriting, so asked holds what the code under test sent and not the
    // AT+NOPE put in its place. The lower-case search is for init strings such as "#cid=2".
    if (line.find("CID") != std::string::npos || line.find("cid") != std::string::npos) asked.push_back(line);
    for (const std::string& refused : refused_) {
      if (line == refused) line = "AT+NOPE";
    }
    // Stands after the loop on purpose: in the case named "the third", AT+VCID=1 is itself on the
    // refused list, yet the one put in here for %CCID still reaches the modem and gets its OK.
    if (line == "AT%CCID=1" && takes_ccid_) line = "AT+VCID=1";
    // An unchanged command goes on with its bytes as they came; a replaced one is built anew and
    // needs its own carriage return.
    ForwardingPorts::Write(port, line == bytes.substr(0, bytes.find('\r')) ? bytes : line + "\r");
  }
  std::vector<std::string> asked;

 private:
  std::vector<std::string> refused_;
  bool takes_ccid_;
};

// Runs each case through the wrapped port, and checks the message, the commands asked and the
// command remembered in the modem.
TEST(SwitchCallerIdOn, AsksInTurnUnlessTheInitStringDoesIt) {
  struct Case {
    const char* name;
    std::string chipset;
    std::string init;
    std::vector<std::string> refused;
    bool takes_ccid;
    std::vector<std::string> asked;
    std::string told;
    std::string command;  // kept for a port that comes back
  };
  const std::string none = "COM1: caller ID not switched on (the modem accepted none of AT+VCID=1, AT#CID=1, AT%CCID=1)";
  // asked also holds the caller-ID command of the init string, because the wrapper sees the reset
  // as well. In the two init string cases that is the single entry: nothing more is asked, nothing
  // is told and no command is kept. With no modem the list stays empty, so not one of the three is
  // tried.
  const Case cases[] = {
      {"the usual command", "ideal", "", {}, false, {"AT+VCID=1"}, "COM1: caller ID on (the modem accepted AT+VCID=1)",
       "AT+VCID=1"},
      {"the older one", "ideal", "", {"AT+VCID=1"}, false, {"AT+VCID=1", "AT#CID=1"},
       "COM1: caller ID on (the modem accepted AT#CID=1)", "AT#CID=1"},
      {"the third", "ideal", "", {"AT+VCID=1", "AT#CID=1"}, true, {"AT+VCID=1", "AT#CID=1", "AT%CCID=1"},
       "COM1: caller ID on (the modem accepted AT%CCID=1)", "AT%CCID=1"},
      // Conexant has no #CID, and no family here has %CCID.
      {"none taken", "conexant", "", {"AT+VCID=1"}, false, {"AT+VCID=1", "AT#CID=1", "AT%CCID=1"}, none, ""},
      {"the init string does it", "ideal", "AT+VCID=1", {}, false, {"AT+VCID=1"}, "", ""},
      {"the init string does it raw", "usrobotics", "#cid=2", {}, false, {"AT#cid=2"}, "", ""},
      {"no modem", "absent", "", {}, false, {}, "COM1: caller ID not switched on (no modem answered)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimMachine sim(ScenarioHead({c.chipset, "", ""}), "cid.scn");
    Machine& real = sim.machine();
    CallerIdModem ports(real.ports, c.refused, c.takes_ccid);
    // The real machine with only its ports exchanged for the wrapper. The parts are given by
    // position, so this list must follow the order in which Machine takes them.
    Machine m{real.clock,   real.screen,    real.keyboard, real.mouse,    real.speaker,
              ports,        real.files,     real.printer,  real.commands, real.disks,
              real.resident, real.restart,  real.events,   real.journal,  real.background};
    Modem modem;
    OpenModemPort(m, modem);
    ResetModem(m, modem, c.init);
    // Choosing the ring line sends nothing after the reset, so the commands that follow come from
    // SwitchCallerIdOn alone.
    ChooseRingSource(m, modem, RingSourceSetting::kLine);
    EXPECT_EQ(SwitchCallerIdOn(m, modem, c.init), c.told);
    EXPECT_EQ(ports.asked, c.asked);
    EXPECT_EQ(modem.caller_id_command, c.command);
  }
}

// The prefix is found in either case and removed once: "ATAT" keeps its second "AT". Text shorter
// than the prefix, such as "A" or nothing, comes back unchanged.
TEST(InitTail, DropsOneLeadingAt) {
  EXPECT_EQ(InitTail("AT+VCID=1"), "+VCID=1");
  EXPECT_EQ(InitTail("at&f1"), "&f1");
  EXPECT_EQ(InitTail("+VCID=1"), "+VCID=1");
  EXPECT_EQ(InitTail("ATAT"), "AT");
  EXPECT_EQ(InitTail("A"), "A");
  EXPECT_EQ(InitTail(""), "");
}

// The same call measured through one family and one source.
struct Measured {
  CallMeasurement call;
  // The source really in use, so a test can tell that the call was measured the way it meant to.
  RingSource source = RingSource::kLine;
};

// Plays one call, 10 seconds after the start, and measures it as the monitor would: set up the
// modem, wait until a ring shows, then hand over to MeasureCall. The wait is made in steps of at
// most 60 seconds and repeated, as it can also end without a ring.
Measured MeasureOne(const Port& port, RingSourceSetting setting, const std::string& ring) {
  sim::SimMachine sim(ScenarioHead(port) + "at 14:00:10 ring " + ring + "\n", "measure.scn");
  Machine& m = sim.machine();
  Modem modem;
  // The same table goes into setup.table below, so the modem and the measurement work from the
  // same ring shapes.
  modem.rings = kStandardRings;
  OpenModemPort(m, modem);
  // Switches caller ID on as part of the reset, so SwitchCallerIdOn is not needed here. With an
  // init of "+FCLASS=8" the string becomes "+FCLASS=8+VCID=1".
  ResetModem(m, modem, port.init + "+VCID=1");
  ChooseRingSource(m, modem, setting);
  modem.keep_results = true;  // caller ID wanted
  modem.read_caller_id = true;
  SetMonitorMode(m, modem);
  while (!RingLineActive(m, modem)) WaitInputOrRing(m, modem, m.clock.Now() + 60.0);
  MeasureSetup setup;
  setup.table = kStandardRings;
  setup.window = EndOfCallWindow(setup.table, 1, 0);
  // The setup keeps only a pointer to this, so it has to live until MeasureCall has returned.
  int last = 0;
  setup.last_result = &last;
  Measured out;
  out.call = MeasureCall(m, modem, setup);
  out.source = modem.ring_source;
  return out;
}

// One way to see a call. Where setting is kAuto, source says what auto has to arrive at for this
// port; otherwise it repeats the source asked for.
struct Way {
  const char* name;
  Port port;
  RingSourceSetting setting;
  RingSource source;
};

// Every source each family has on the simulated machine.
const Way kWays[] = {
    {"ideal line", {"ideal", "", ""}, RingSourceSetting::kLine, RingSource::kLine},
    {"ideal reports", {"ideal", "none", ""}, RingSourceSetting::kAuto, RingSource::kReports},
    {"conexant line", {"conexant", "", ""}, RingSourceSetting::kAuto, RingSource::kLine},
    {"conexant RING 1/2/3", {"conexant", "usb", ""}, RingSourceSetting::kAuto, RingSource::kDistinctive},
    {"conexant voice reports", {"conexant", "none", "+FCLASS=8"}, RingSourceSetting::kReports, RingSource::kReports},
    {"usrobotics line", {"usrobotics", "", ""}, RingSourceSetting::kLine, RingSource::kLine},
    {"usrobotics RING A/B/C", {"usrobotics", "none", ""}, RingSourceSetting::kAuto, RingSource::kDistinctive},
    {"usrobotics voice reports", {"usrobotics", "usb", "+FCLASS=8"}, RingSourceSetting::kAuto, RingSource::kReports},
    {"lucent line", {"lucent", "", ""}, RingSourceSetting::kLine, RingSource::kLine},
    {"lucent reports", {"lucent", "usb", ""}, RingSourceSetting::kAuto, RingSource::kReports},
    {"multitech reports", {"multitech", "none", ""}, RingSourceSetting::kReports, RingSource::kReports},
};

struct CallCase {
  const char* name;
  // The scenario's ring command without the word "ring": the pattern, the number of rings, and
  // optionally the caller, the name in quotes, and words such as before, raw or broken.
  std::string ring;
  // 1 for LL, 2 for SS and 3 for SL, the same numbers the distinctive patterns use.
  int pattern;
  // Bursts and not rings: "SS 2" is 2 rings of 2 bursts, so 4, and "SL 2" is 2 rings of 3 bursts,
  // so 6.
  int bursts;
  std::string number;  // expected caller ID
};

void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

class EverySource : public ::testing::TestWithParam<CallCase> {};

TEST_P(EverySource, MeasuresTheSameCall) {
  const CallCase& c = GetParam();
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    const Measured measured = MeasureOne(way.port, way.setting, c.ring);
    // Ends the test at once, because a call measured from another source than the one meant would
    // make the comparisons below say nothing about this way.
    ASSERT_EQ(measured.source, way.source);
    EXPECT_EQ(measured.call.pattern, c.pattern);
    EXPECT_EQ(measured.call.ring_count, c.bursts);
    EXPECT_EQ(measured.call.caller.number, c.number);
  }
  // Plain RING counts the rings and reads every call as LL.
  for (const char* chipset : {"ideal", "conexant", "usrobotics", "lucent", "multitech"}) {
    SCOPED_TRACE(chipset);
    const Measured plain = MeasureOne({chipset, "usb", ""}, RingSourceSetting::kRings, c.ring);
    EXPECT_EQ(plain.call.pattern, 1);
    // The modem gives one RING for each whole ring, so bursts must be turned back into rings.
    // Dividing by the pattern works because LL, SS and SL happen to have 1, 2 and 3 bursts: for
    // "SL 2", 6 / 3 = 2.
    EXPECT_EQ(plain.call.ring_count, c.bursts / c.pattern);
    EXPECT_EQ(plain.call.caller.number, c.number);
  }
}

// Uses one modem family for both sides, so that only the source differs. The times are compared
// with a small tolerance because a reported burst start is worked out by subtracting the burst's
// length, which need not give the same last digits as an edge seen on the line.
TEST_P(EverySource, ReportsTimeTheCallAsTheRingLineDoes) {
  const CallCase& c = GetParam();
  const Measured line = MeasureOne({"lucent", "", ""}, RingSourceSetting::kLine, c.ring);
  const Measured reports = MeasureOne({"lucent", "none", ""}, RingSourceSetting::kReports, c.ring);
  EXPECT_NEAR(reports.call.ring1, line.call.ring1, 1e-6);
  EXPECT_NEAR(reports.call.pause1, line.call.pause1, 1e-6);
  EXPECT_NEAR(reports.call.ring2, line.call.ring2, 1e-6);
}

// The two cases with a number after "before" lie on either side of the 10 seconds a packet may
// come ahead of the first ring: at 9 the number is kept, at 11 it is dropped while the pattern and
// count stay right. P and O are passed on as letters here; CallerIdText makes words of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, EverySource,
    ::testing::Values(CallCase{"LL", "LL 4 from 5551212 \"SMITH JOHN\"", 1, 4, "5551212"},
                      CallCase{"SS", "SS 2 from P", 2, 4, "P"},
                      CallCase{"SL", "SL 2 from O", 3, 6, "O"},
                      CallCase{"OneBurst", "LL 1 from 5550100", 1, 1, "5550100"},
                      CallCase{"NoCallerId", "SS 3", 2, 6, ""},
                      // Before the first ring (the UK), and in the raw form.
                      CallCase{"LLBefore", "LL 4 from 5551212 \"SMITH JOHN\" before", 1, 4, "5551212"},
                      CallCase{"SSRaw", "SS 2 from 5550100 \"DOE J\" raw", 2, 4, "5550100"},
                      CallCase{"SLBeforeRaw", "SL 2 from P before raw", 3, 6, "P"},
                      CallCase{"OneBurstBefore", "LL 1 from 5550100 before 9", 1, 1, "5550100"},
                      CallCase{"TooLongBefore", "LL 2 from 5550100 before 11", 1, 2, ""}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

TEST(EverySource, ABrokenPacketGivesNoCallerIdAndTheSameTiming) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    // The loop variable is a std::string because it is added to a literal below, and two plain
    // literals could not be added with +.
    for (const std::string form : {"", " before", " raw", " before raw"}) {
      SCOPED_TRACE(form);
      // The whole packet is measured first, by the same way and in the same form. Only because its
      // name arrives can the missing caller ID of the broken one be put down to the damage.
      const Measured good = MeasureOne(way.port, way.setting, "LL 3 from 5551212 \"SMITH JOHN\"" + form);
      const Measured broken = MeasureOne(way.port, way.setting, "LL 3 from 5551212 \"SMITH JOHN\" broken" + form);
      EXPECT_EQ(good.call.caller.name, "SMITH JOHN");
      EXPECT_FALSE(broken.call.caller.known());
      EXPECT_EQ(broken.call.ring_count, 3);
      EXPECT_EQ(broken.call.pattern, good.call.pattern);
      // Both runs take the same path through the same source, so the times are held to
      // floating-point equality and not to the wider tolerance used between two sources.
      EXPECT_DOUBLE_EQ(broken.call.ring1, good.call.ring1);
      EXPECT_DOUBLE_EQ(broken.call.pause1, good.call.pause1);
      EXPECT_DOUBLE_EQ(broken.call.ring2, good.call.ring2);
    }
  }
}

}  // namespace
}  // namespace tv::line
