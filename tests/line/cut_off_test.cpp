// Cutting a caller off, on the simulated families: what each family's
// answers tell of it, and every way through each family's modem during a
// ringing call, timed to the moment the modem lets the line go. The way
// chosen for a family is the one that lets the caller go soonest on it.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "line/modem.h"
#include "platform/sim/sim.h"
#include "tests/support/transcript.h"

namespace tv::line {
namespace {

// The first burst of the call ends at 14:00:12; the cut-off starts at 12.5.
constexpr double kCutStart = 14 * 3600.0 + 12.5;

struct Cut {
  double released = 0;  // as CutOffCall returned it
  std::string transcript;
  bool rang_again = false;  // in the second burst's time (14:00:16-18)
};

std::string Scenario(const std::string& chipset) {
  return "start 1996-07-04 14:00:00\nlimit 1996-07-04 15:00:00\nchipset " + chipset + "\nat 14:00:10 ring LL 4\n";
}

// Monitoring as it is while caller ID is read: result codes on.
void Prepare(Machine& m, Modem& modem) {
  OpenModemPort(m, modem);
  ResetModem(m, modem, "+VCID=1");
  modem.keep_results = true;
  modem.read_caller_id = true;
  ChooseRingSource(m, modem, RingSourceSetting::kAuto);
  SetMonitorMode(m, modem);
}

Cut CutWith(const std::string& chipset, CutOffWay way) {
  sim::SimMachine sim(Scenario(chipset), "cut.scn");
  Machine& m = sim.machine();
  Modem modem;
  Prepare(m, modem);
  m.clock.SleepUntil(kCutStart);
  Cut cut;
  cut.released = CutOffCall(m, modem, way);
  m.clock.SleepUntil(kCutStart + 4.5);
  cut.rang_again = m.ports.Status(1).ring;
  m.clock.SleepUntil(kCutStart + 20);
  cut.transcript = sim.transcript();
  return cut;
}

// The time of the first transcript line holding `what`, in seconds of the day.
double TimeOf(const std::string& transcript, const std::string& what) {
  const std::size_t at = transcript.find(what);
  if (at == std::string::npos) return -1;
  return test::StampSeconds(transcript.substr(transcript.rfind('\n', at) + 1));
}

// What the ring-source commands had for answers names the family; a ring
// line that is trusted asks nothing and tells nothing; an init string that
// puts the modem in voice mode hides what cadence reports would tell.
TEST(CutOff, TheRingSourceAnswersTellTheFamily) {
  struct Case {
    const char* scenario;
    const char* init;
    ChipsetFamily family;
  };
  const Case cases[] = {
      {"chipset conexant usb\n", "", ChipsetFamily::kConexant},
      {"chipset usrobotics usb\n", "", ChipsetFamily::kUsRobotics},
      {"chipset lucent usb\n", "", ChipsetFamily::kDataModeReports},
      {"chipset multitech\nstatuslines no\n", "", ChipsetFamily::kDataModeReports},
      {"chipset conexant\n", "", ChipsetFamily::kUnknown},
      {"chipset usrobotics usb\n", "+FCLASS=8", ChipsetFamily::kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + c.init);
    sim::SimMachine sim(std::string("start 1996-07-04 14:00:00\nlimit 1996-07-04 15:00:00\n") + c.scenario, "family.scn");
    Machine& m = sim.machine();
    Modem modem;
    OpenModemPort(m, modem);
    ResetModem(m, modem, c.init);
    ChooseRingSource(m, modem, RingSourceSetting::kAuto);
    EXPECT_EQ(modem.family, c.family);
  }
}

// Each way through each family: the caller is answered (the ringing stops)
// and let go when CutOffCall returns; the way chosen for the family lets go
// soonest. The data answer keeps the line while its carrier search winds
// down; Conexant's voice answer is quick; elsewhere the voice firmware is
// slow to start and the off-hook way wins.
TEST(CutOff, TheWayChosenForAFamilyLetsTheCallerGoSoonest) {
  struct Case {
    const char* chipset;
    ChipsetFamily family;
    double off_hook, voice, data;  // seconds from the start of the cut-off to the line let go
  };
  const Case cases[] = {
      {"conexant", ChipsetFamily::kConexant, 1.1, 0.45, 4.0},
      {"usrobotics", ChipsetFamily::kUsRobotics, 1.2, 2.0, 2.8},
      {"lucent", ChipsetFamily::kDataModeReports, 1.1, 1.75, 3.5},
      // No voice mode: the refused AT+FCLASS=8, then the off-hook way.
      {"multitech", ChipsetFamily::kDataModeReports, 1.3, 1.4, 3.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chipset);
    std::map<CutOffWay, double> took;
    for (const auto& [way, expected] : {std::pair{CutOffWay::kOffHook, c.off_hook}, std::pair{CutOffWay::kVoiceAnswer, c.voice},
                                        std::pair{CutOffWay::kDataAnswer, c.data}}) {
      SCOPED_TRACE(CutOffWayText(way));
      const Cut cut = CutWith(c.chipset, way);
      const double answered = TimeOf(cut.transcript, "LINE ANSWER");
      const double hung_up = TimeOf(cut.transcript, "LINE HANGUP");
      ASSERT_GE(answered, kCutStart) << cut.transcript;
      EXPECT_GT(hung_up, answered) << cut.transcript;
      // Let go at the on-hook result: the modem has dropped the line by then.
      EXPECT_NEAR(cut.released, hung_up, 1e-6) << cut.transcript;
      EXPECT_NEAR(hung_up - kCutStart, expected, 1e-6) << cut.transcript;
      EXPECT_FALSE(cut.rang_again);
      took[way] = hung_up - kCutStart;
    }
    const CutOffWay chosen = CutOffWayFor(c.family);
    for (const auto& [way, seconds] : took) {
      if (way != chosen) {
        EXPECT_LT(took[chosen], seconds) << CutOffWayText(way);
      }
    }
  }
}

// A modem without voice mode refuses AT+FCLASS=8: the caller is cut off
// the off-hook way instead, and no voice command follows.
TEST(CutOff, AVoiceAnswerRefusedGoesOffHookInstead) {
  const Cut cut = CutWith("multitech", CutOffWay::kVoiceAnswer);
  std::vector<std::string> sent;
  std::size_t at = 0;
  while ((at = cut.transcript.find(" COM1 > ", at)) != std::string::npos) {
    const std::size_t end = cut.transcript.find('\n', at);
    if (cut.transcript.compare(at - 12, 7, "14:00:1") == 0) sent.push_back(cut.transcript.substr(at + 8, end - at - 8));
    at = end;
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"AT+FCLASS=8", "ATH1", "ATH0"})) << cut.transcript;
  EXPECT_NE(cut.transcript.find("COM1 < ERROR"), std::string::npos);
}

// The voice answer leaves the modem in data mode again, where its ring
// source and caller ID were set up: cadence reports are refused there on
// a Conexant, as before the cut-off.
TEST(CutOff, AVoiceAnswerReturnsToDataMode) {
  sim::SimMachine sim(Scenario("conexant"), "voice.scn");
  Machine& m = sim.machine();
  Modem modem;
  Prepare(m, modem);
  m.clock.SleepUntil(kCutStart);
  CutOffCall(m, modem, CutOffWay::kVoiceAnswer);
  EXPECT_EQ(AskModem(m, modem, "AT+VDR=1,0"), ModemAnswer::kError);
  EXPECT_EQ(AskModem(m, modem, "AT+FCLASS=8"), ModemAnswer::kOk);
  EXPECT_EQ(AskModem(m, modem, "AT+VDR=1,0"), ModemAnswer::kOk);
}

}  // namespace
}  // namespace tv::line
