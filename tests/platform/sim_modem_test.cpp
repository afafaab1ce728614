// A dialogue with the simulated modem, line and exchange, on the simulated
// machine: echo and result codes, dial tone, busy, aborts, answering,
// forwarding and the ring indicator of each cadence.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/scenario.h"
#include "platform/sim/sim.h"
#include "tests/platform/sim_line_file.h"
#include "tests/support/case_names.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/transcript.h"

namespace tv::sim {
namespace {

constexpr double kStart = 14 * 3600.0;

class ModemDialogue {
 public:
  explicit ModemDialogue(const std::string& extra)
      : sim_("start 1996-07-04 14:00:00\nlimit 1996-07-04 16:00:00\n" + extra, "modem.scn"), m_(sim_.machine()) {
    m_.ports.Open("COM1:1200,n,8,1,DS,CS,CD");
  }
  // Sends a command line and collects what the modem says within `seconds`.
  std::string Say(const std::string& line, double seconds = 0.2) {
    m_.ports.Write(1, line + "\r");
    return Listen(seconds);
  }
  std::string Listen(double seconds) {
    m_.clock.Sleep(seconds);
    return m_.ports.ReadWaiting(1);
  }
  double Now() { return m_.clock.Now(); }
  bool Ringing() { return m_.ports.Status(1).ring; }
  bool Has(const std::string& event) const { return sim_.transcript().find(event) != std::string::npos; }
  Machine& m() { return m_; }
  const std::string& transcript() const { return sim_.transcript(); }

 private:
  SimMachine sim_;
  Machine& m_;
};

TEST(SimModem, EchoAndResultCodesFollowEAndQ) {
  ModemDialogue d("");
  EXPECT_EQ(d.Say("ATE1Q0"), "ATE1Q0\r\r\nOK\r\n");
  EXPECT_EQ(d.Say("ATE0"), "ATE0\r\r\nOK\r\n");  // echoed before E0 takes effect
  EXPECT_EQ(d.Say("AT"), "\r\nOK\r\n");
  EXPECT_EQ(d.Say("ATQ1"), "");
  EXPECT_EQ(d.Say("ATH"), "");
  EXPECT_EQ(d.Say("ATV0Q0"), "0\r");
  EXPECT_EQ(d.Say("ATV1Q0K9"), "\r\nERROR\r\n");
  EXPECT_EQ(d.Say("ATZ"), "\r\nOK\r\n");
  EXPECT_TRUE(d.Has("14:00:00.000 COM1 > ATE1Q0\n14:00:00.050 COM1 < OK\n")) << d.transcript();
}

TEST(SimModem, LineFeedsAreIgnoredAndGarbageLinesGetNoAnswer) {
  ModemDialogue d("");
  EXPECT_EQ(d.Say("ATE0\n"), "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(d.Say("\nHELLO"), "");
  EXPECT_TRUE(d.Has("COM1 > ATE0\n")) << d.transcript();
}

struct DialToneCase {
  const char* scenario;
  const char* command;
  const char* answer;
  double within;  // seconds after the command
};

void PrintTo(const DialToneCase& c, std::ostream* os) { *os << testing_names::CaseText(std::string(c.command) + " " + c.answer); }

class SimModemDialTone : public ::testing::TestWithParam<DialToneCase> {};

TEST_P(SimModemDialTone, AnswersOkOnlyWithADialTone) {
  const DialToneCase& c = GetParam();
  ModemDialogue d(c.scenario);
  d.Listen(1.0);
  d.Say("ATX4S0=0E0Q1");
  const std::string collected = d.Say(c.command, c.within);
  EXPECT_NE(collected.find(c.answer), std::string::npos) << collected;
  if (std::string(c.answer) != "OK") {
    EXPECT_EQ(collected.find("OK"), std::string::npos) << collected;
  }
  d.Say("ATE0Q1H");
  EXPECT_TRUE(d.Has("LINE HANGUP")) << d.transcript();
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimModemDialTone,
    ::testing::Values(DialToneCase{"", "ATE1Q0DT;", "OK", 4.1},
                      DialToneCase{"", "ATE1Q0DP;", "OK", 12.1},
                      DialToneCase{"at +0.5 dialtone off\n", "ATE1Q0DT;", "NO DIALTONE", 4.1},
                      DialToneCase{"at +0.5 dialtone off\n", "ATE1Q0DTW5551212;", "NO DIALTONE", 4.1},
                      // Blind dialling (X3) does not listen for the dial tone.
                      DialToneCase{"at +0.5 dialtone off\n", "ATX3E1Q0DT;", "OK", 4.1},
                      DialToneCase{"at +0.2 dialtone off\nat +0.3 dialtone on\n", "ATE1Q0DT;", "OK", 4.1}),
    [](const auto& info) { return testing_names::CaseName(std::string(info.param.command) + " " + info.param.answer, info.index); });

struct DialTimeCase {
  const char* command;
  double seconds;  // from the command to its "OK"
};

void PrintTo(const DialTimeCase& c, std::ostream* os) { *os << testing_names::CaseText(c.command); }

class SimModemDialTime : public ::testing::TestWithParam<DialTimeCase> {};

TEST_P(SimModemDialTime, DiallingTakesItsTime) {
  const DialTimeCase& c = GetParam();
  ModemDialogue d("");
  d.Say("ATE0Q0");
  const double sent = d.Now();
  d.m().ports.Write(1, std::string(c.command) + "\r");
  EXPECT_EQ(d.Listen(c.seconds - 0.01), "") << c.command;
  EXPECT_EQ(d.Listen(0.02), "\r\nOK\r\n") << c.command;
  EXPECT_GT(d.Now() - sent, c.seconds);
}

INSTANTIATE_TEST_SUITE_P(Table, SimModemDialTime,
                         ::testing::Values(DialTimeCase{"ATDT;", 0.5}, DialTimeCase{"ATDT123;", 0.8},
                                           DialTimeCase{"ATDP123;", 0.5 + 0.8 + 0.9 + 1.0},
                                           DialTimeCase{"ATDP0;", 0.5 + 1.7},
                                           DialTimeCase{"ATS8=5DT1,;", 5.6}, DialTimeCase{"ATX3DT;", 2.0},
                                           DialTimeCase{"ATDT@!*#-;", 0.5 + 1.0 + 0.5 + 0.2}),
    [](const auto& info) { return testing_names::CaseName(info.param.command, info.index); });

TEST(SimModem, ThreeWayDialAnswersTheRingingCallAndStaysOffHook) {
  ModemDialogue d("at +5 ring LL 4\n");
  d.Say("ATX4S0=0E0Q1");
  d.m().ports.WaitRing(1, true, kStart + 60);
  d.m().ports.WaitRing(1, false, kStart + 60);
  d.Say("ATX3DT@!,5551212,!;", 1.5 * 19);
  EXPECT_TRUE(d.Has("14:00:07.000 LINE ANSWER")) << d.transcript();
  EXPECT_FALSE(d.Has("LINE HANGUP")) << d.transcript();
  EXPECT_DOUBLE_EQ(d.m().ports.WaitRing(1, true, kStart + 60), kStart + 60);
  d.Say("ATX3DT9;", 4);
  d.Say("ATH;", 4);
  EXPECT_TRUE(d.Has("14:01:04.000 COM1 > ATH;\n14:01:04.000 LINE HANGUP\n")) << d.transcript();
}

TEST(SimModem, BusyCountAnswersBusyThenTheCallRingsOut) {
  ModemDialogue d("at +1 busy 2\n");
  d.Say("ATE0");
  d.Listen(1.5);
  EXPECT_NE(d.Say("ATQ0DT5551212", 10).find("BUSY"), std::string::npos);
  EXPECT_NE(d.Say("ATQ0DT5551212", 10).find("BUSY"), std::string::npos);
  std::string third = d.Say("ATQ0DT5551212", 10);
  EXPECT_EQ(third, "");
  third += d.Listen(30);
  EXPECT_EQ(third, "\r\nNO CARRIER\r\n");
  // A dial that keeps the modem in command mode does not use up a busy call.
  ModemDialogue e("at +1 busy 1\n");
  e.Listen(1.5);
  EXPECT_NE(e.Say("ATQ0DT;", 3).find("OK"), std::string::npos);
  EXPECT_NE(e.Say("ATQ0DT5551212", 10).find("BUSY"), std::string::npos);
  EXPECT_TRUE(e.Has("LINE BUSY 1")) << e.transcript();
}

TEST(SimModem, AnyCharacterAbortsADialAndHangsUp) {
  ModemDialogue d("");
  d.Say("ATE0Q0DT5551212,,,,", 1.0);
  const double sent = d.Now();
  d.m().ports.Write(1, "\r");
  EXPECT_EQ(d.Listen(0.01), "\r\nNO CARRIER\r\n");
  EXPECT_TRUE(d.Has("COM1 >\n")) << d.transcript();
  EXPECT_TRUE(d.Has("LINE HANGUP")) << d.transcript();
  // The aborting character is used up: what follows it lacks its "AT" and
  // does nothing, so the settings stay as they were.
  d.Say("ATDT5551212", 1.0);
  EXPECT_EQ(d.Say("ATE0Q1", 1.0), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(d.Say("AT", 1.0), "\r\nOK\r\n");
  EXPECT_LT(sent, kStart + 2);
}

TEST(SimModem, AbortedForwardingCodeDoesNotReachTheExchange) {
  ModemDialogue d("");
  d.Say("ATDP72,,5551212", 3.0);  // still dialling the pauses
  d.Say("", 1.0);
  EXPECT_FALSE(d.Has("LINE FORWARD")) << d.transcript();
}

TEST(SimModem, AnsweringStopsTheRinging) {
  ModemDialogue d("at +5 ring LL 4\n");
  const double start = d.m().ports.WaitRing(1, true, kStart + 60);
  EXPECT_DOUBLE_EQ(start, kStart + 5);
  d.Listen(1.0);
  EXPECT_TRUE(d.Ringing());
  d.m().ports.Write(1, "ATAR\r");
  EXPECT_FALSE(d.Ringing());
  EXPECT_TRUE(d.Has("14:00:06.000 LINE ANSWER")) << d.transcript();
  // The answer ends with any character, as the program sends 4 s later.
  EXPECT_DOUBLE_EQ(d.m().ports.WaitRing(1, true, kStart + 10), kStart + 10);
  d.m().ports.Write(1, "\r");
  EXPECT_TRUE(d.Has("14:00:10.000 LINE HANGUP")) << d.transcript();
  // No further burst of the call comes.
  EXPECT_DOUBLE_EQ(d.m().ports.WaitRing(1, true, kStart + 40), kStart + 40);
}

TEST(SimModem, GoingOffHookBetweenBurstsAnswersAndAnIncomingCallOnABusyLineDoesNotRing) {
  ModemDialogue d("at +5 ring SS 2\nat +20 ring LL 1\n");
  d.m().ports.WaitRing(1, true, kStart + 60);
  d.m().ports.WaitRing(1, false, kStart + 60);  // in the gap after the first burst
  d.Say("ATH1");
  EXPECT_TRUE(d.Has("LINE ANSWER")) << d.transcript();
  EXPECT_DOUBLE_EQ(d.m().ports.WaitRing(1, true, kStart + 30), kStart + 30);
  EXPECT_TRUE(d.Has("14:00:25.000 LINE RING LL 1 BUSY")) << d.transcript();
}

TEST(SimModem, AutoAnswerAfterS0Rings) {
  ModemDialogue d("at +5 ring LL 4\n");
  d.Say("ATS0=2");
  d.Listen(20);
  EXPECT_TRUE(d.Has("14:00:11.000 LINE ANSWER")) << d.transcript();
}

struct ForwardCase {
  const char* on;
  const char* off;
};

void PrintTo(const ForwardCase& c, std::ostream* os) { *os << testing_names::CaseText(c.on); }

class SimExchangeForwarding : public ::testing::TestWithParam<ForwardCase> {};

TEST_P(SimExchangeForwarding, SwitchesOnAndOffAndGivesAReminderBurst) {
  const ForwardCase& c = GetParam();
  ModemDialogue d("at 14:02:00 ring LL 2\nat 14:04:00 ring LL 1\n");
  d.Say("ATX4S0=0E0Q1");
  d.Say(c.on, 25);
  d.Say("", 1);
  EXPECT_TRUE(d.Has("LINE FORWARD ON 5551212")) << d.transcript();

  // Forwarded: one short reminder burst instead of the call's rings.
  const double on = d.m().ports.WaitRing(1, true, kStart + 200);
  EXPECT_DOUBLE_EQ(on, kStart + 120);
  EXPECT_DOUBLE_EQ(d.m().ports.WaitRing(1, false, kStart + 200), kStart + 120.5);
  EXPECT_DOUBLE_EQ(d.m().ports.WaitRing(1, true, kStart + 150), kStart + 150);
  EXPECT_TRUE(d.Has("14:02:00.000 LINE RING LL 2 FORWARDED")) << d.transcript();

  d.Say(c.off, 10);
  d.Say("", 1);
  EXPECT_TRUE(d.Has("LINE FORWARD OFF")) << d.transcript();
  EXPECT_DOUBLE_EQ(d.m().ports.WaitRing(1, true, kStart + 300), kStart + 240);
  EXPECT_DOUBLE_EQ(d.m().ports.WaitRing(1, false, kStart + 300), kStart + 242);
  EXPECT_TRUE(d.Has("14:04:00.000 LINE RING LL 1\n")) << d.transcript();
}

INSTANTIATE_TEST_SUITE_P(Table, SimExchangeForwarding,
                         ::testing::Values(ForwardCase{"ATDT72#5551212", "ATDT73#"},
                                           ForwardCase{"ATDP72,,5551212", "ATDP1173"}),
    [](const auto& info) { return testing_names::CaseName(info.param.on, info.index); });

struct CadenceCase {
  const char* scenario;
  std::vector<std::pair<double, double>> bursts;  // seconds after the ring starts
};

void PrintTo(const CadenceCase& c, std::ostream* os) { *os << testing_names::CaseText(c.scenario); }

class SimRingIndicator : public ::testing::TestWithParam<CadenceCase> {};

TEST_P(SimRingIndicator, FollowsTheBurstsOfTheCadence) {
  const CadenceCase& c = GetParam();
  ModemDialogue d(c.scenario);
  const double t0 = kStart + 10;
  std::vector<std::pair<double, double>> seen;
  while (true) {
    const double on = d.m().ports.WaitRing(1, true, t0 + 60);
    if (on >= t0 + 60) break;
    const double off = d.m().ports.WaitRing(1, false, t0 + 60);
    seen.push_back({on - t0, off - t0});
  }
  ASSERT_EQ(seen.size(), c.bursts.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_NEAR(seen[i].first, c.bursts[i].first, 1e-9) << i;
    EXPECT_NEAR(seen[i].second, c.bursts[i].second, 1e-9) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimRingIndicator,
    ::testing::Values(CadenceCase{"at +10 ring LL 2\n", {{0, 2}, {6, 8}}},
                      CadenceCase{"at +10 ring SS 2\n", {{0, 0.8}, {1.2, 2.0}, {6, 6.8}, {7.2, 8.0}}},
                      CadenceCase{"at +10 ring SL 1\n", {{0, 0.4}, {0.6, 1.4}, {1.6, 2.0}}},
                      CadenceCase{"cadence LL 1.5 3.5\nat +10 ring LL 2\n", {{0, 1.5}, {5, 6.5}}}),
    [](const auto& info) { return testing_names::CaseName(info.param.scenario, info.index); });

TEST(SimRingIndicator, WaitInputWakesAtTheRingAndOnlyForTheRingPort) {
  ModemDialogue d("at +30 ring LL 1\n");
  d.m().events.WaitInput(kStart + 100, 2);
  EXPECT_DOUBLE_EQ(d.Now(), kStart + 100);  // port 2 does not ring
  ModemDialogue e("at +30 ring LL 1\n");
  e.m().events.WaitInput(kStart + 100, 1);
  EXPECT_DOUBLE_EQ(e.Now(), kStart + 30);
}

TEST(SimRingIndicator, CarrierFollowsTheScenario) {
  ModemDialogue d("at +10 carrier on\nat +60 carrier off\n");
  EXPECT_FALSE(d.m().ports.Status(1).carrier);
  d.Listen(10);
  EXPECT_TRUE(d.m().ports.Status(1).carrier);
  d.Listen(60);
  EXPECT_FALSE(d.m().ports.Status(1).carrier);
  EXPECT_TRUE(d.Has("14:00:10.000 LINE CARRIER ON\n14:01:10.000 LINE CARRIER OFF")) << d.transcript();
}

}  // namespace
}  // namespace tv::sim

namespace tv::sim {
namespace {

using fixture::HandClock;
using fixture::LineFile;

TEST(SimLineOnAClock, TimesRelativeToTheFirstOpeningAndToday) {
  // The clock of a program started the day before, now at 00:01:40.
  HandClock clock(86400 + 100, {1996, 7, 5, 6});
  LineFile file("start 1990-01-01 00:00:00  # ignored here\ntranscript line.log\n"
                "at +5 ring LL 1\nat 00:10:00 carrier on\nat 1996-07-06 00:00:10 dialtone off\n");
  auto line = LoadSimLine(file.path(), clock, 2);
  // Silent until the port is first opened, at 00:02:00.
  EXPECT_GE(line->NextChange(), 1e9);
  clock.Sleep(20);
  EXPECT_EQ(line->ReadWaiting(), "");
  line->Opened();
  EXPECT_DOUBLE_EQ(line->NextChange(), 86400 + 125);
  clock.Sleep(5);
  line->Opened();  // opened again: the line goes on
  EXPECT_TRUE(line->Status().ring);
  EXPECT_DOUBLE_EQ(line->NextChange(), 86400 + 127);  // the end of the burst
  clock.Sleep(2);
  EXPECT_FALSE(line->Status().ring);
  clock.Sleep(600 - 127);
  EXPECT_TRUE(line->Status().carrier);
  EXPECT_EQ(line->ReadWaiting(), "\r\nRING\r\n");  // a modem reports rings with Q0
  line->Write("ATE0Q0\r");
  EXPECT_EQ(line->ReadWaiting(), "ATE0Q0\r");  // the result comes a moment later
  EXPECT_DOUBLE_EQ(line->NextChange(), 86400 + 600.05);
  clock.Sleep(0.05);
  EXPECT_EQ(line->ReadWaiting(), "\r\nOK\r\n");
  EXPECT_DOUBLE_EQ(line->NextChange(), 2 * 86400 + 10);
  clock.Sleep(86400);
  line->Write("ATDT;\r");
  clock.Sleep(3);
  EXPECT_EQ(line->ReadWaiting(), "\r\nNO DIALTONE\r\n");
  EXPECT_GE(line->NextChange(), 1e9);  // nothing more scheduled
  EXPECT_EQ(file.Log(),
            "1996-07-05\n"
            "00:02:05.000 LINE RING LL 1\n"
            "00:02:05.000 LINE BURST 1 2.0\n"
            "00:02:05.000 COM2 < RING\n"
            "00:10:00.000 LINE CARRIER ON\n"
            "00:10:00.000 COM2 > ATE0Q0\n"
            "00:10:00.050 COM2 < OK\n"
            "1996-07-06\n"
            "00:00:10.000 LINE DIALTONE OFF\n"
            "00:10:00.050 COM2 > ATDT;\n"
            "00:10:02.050 LINE HANGUP\n"
            "00:10:02.050 COM2 < NO DIALTONE\n");
}

// A watchdog reads the status lines without ever opening the port: for it
// the line's times count from the program start.
TEST(SimLineOnAClock, StatusReadWithoutOpeningCountsFromTheStart) {
  HandClock clock(100, {1996, 7, 5, 6});
  LineFile file("at +5 carrier on\nat +10 carrier off\n");
  auto line = LoadSimLine(file.path(), clock, 2);
  clock.Sleep(3);
  EXPECT_FALSE(line->Status().carrier);
  clock.Sleep(3);
  EXPECT_TRUE(line->Status().carrier);
  line->Opened();  // opened late: the line goes on as it was
  clock.Sleep(10);  // 00:01:56, past the carrier's end 15 s after the start
  EXPECT_FALSE(line->Status().carrier);
}

TEST(SimLineOnAClock, ABadLineFileIsAScenarioError) {
  HandClock clock(100, {1996, 7, 5, 6});
  LineFile file("at +5 ring QQ 1\n");
  try {
    LoadSimLine(file.path(), clock, 1);
    FAIL();
  } catch (const ScenarioError& e) {
    EXPECT_EQ(std::string(e.what()), file.path() + ":1: expected a known cadence (LL, SS, SL or one defined by cadence)");
  }
  EXPECT_THROW(LoadSimLine("/nonexistent/line.scn", clock), ScenarioError);
}

}  // namespace
}  // namespace tv::sim

namespace tv::sim {
namespace {

// What the modem sent on COM1, as "HH:MM:SS.mmm text" lines of the transcript.
std::vector<std::string> Said(const std::string& transcript) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < transcript.size()) {
    std::size_t end = transcript.find('\n', pos);
    if (end == std::string::npos) end = transcript.size();
    const std::string line = transcript.substr(pos, end - pos);
    const std::size_t at = line.find(" COM1 < ");
    if (at != std::string::npos && line.find("OK") == std::string::npos) {
      out.push_back(line.substr(0, at) + " " + line.substr(at + 8));
    }
    pos = end + 1;
  }
  return out;
}

struct ReportCase {
  const char* name;
  std::string setup;    // command lines before the call
  std::string ring;     // the "ring" action
  std::vector<std::string> said;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class SimModemReports : public ::testing::TestWithParam<ReportCase> {};

TEST_P(SimModemReports, FollowTheCallAndTheSettings) {
  const ReportCase& c = GetParam();
  ModemDialogue d("at 14:00:10 ring " + c.ring + "\n");
  if (!c.setup.empty()) d.Say(c.setup);
  d.Listen(30);
  EXPECT_EQ(Said(d.transcript()), c.said) << d.transcript();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimModemReports,
    ::testing::Values(
        ReportCase{"RingWithoutReports", "", "SS 1", {"14:00:10.000 RING"}},
        // DROF when a burst starts (its silence), DRON when it ends; no RING.
        ReportCase{"CadenceReports", "AT+VDR=1,0", "SS 2",
                   {"14:00:10.800 DRON=8", "14:00:11.200 DROF=4", "14:00:12.000 DRON=8", "14:00:16.000 DROF=40",
                    "14:00:16.800 DRON=8", "14:00:17.200 DROF=4", "14:00:18.000 DRON=8"}},
        ReportCase{"QuietModeSendsNoReports", "AT+VDR=1,0Q1", "SS 1", {}},
        ReportCase{"ResetEndsThem", "AT+VDR=1,0;Z", "LL 1", {"14:00:10.000 RING"}},
        // The packet comes 1.2 s into the silence after the first ring.
        ReportCase{"CallerId", "AT+VCID=1", "LL 2 from 5551212 \"SMITH JOHN\"",
                   {"14:00:10.000 RING", "14:00:13.200 DATE = 0704", "14:00:13.200 TIME = 1400",
                    "14:00:13.200 NMBR = 5551212", "14:00:13.200 NAME = SMITH JOHN", "14:00:16.000 RING"}},
        ReportCase{"CallerIdWithHashCid", "AT#CID=1", "SS 1 from P",
                   {"14:00:10.000 RING", "14:00:13.200 DATE = 0704", "14:00:13.200 TIME = 1400",
                    "14:00:13.200 NMBR = P"}},
        ReportCase{"CallerIdOff", "", "LL 1 from 5551212", {"14:00:10.000 RING"}},
        ReportCase{"CallerIdInQuietMode", "AT+VCID=1Q1", "LL 1 from 5551212", {}},
        ReportCase{"BrokenPacket", "AT+VCID=1", "LL 1 from 5551212 broken",
                   {"14:00:10.000 RING", "14:00:13.200 DATE = 0704", "14:00:13.200 TIME = 1400\u2665\u2556",
                    "14:00:13.200 NMBR = 555\u00b1\u00c4"}},
        // Before the ring (the UK): the packet at the call's time, the first ring 2 s later.
        ReportCase{"CallerIdBeforeTheRing", "AT+VCID=1", "LL 1 from 5551212 before",
                   {"14:00:10.000 DATE = 0704", "14:00:10.000 TIME = 1400", "14:00:10.000 NMBR = 5551212",
                    "14:00:12.000 RING"}},
        // The raw form: SDMF for a number alone, MDMF with a name (its bytes
        // in Latin-1), each with its checksum.
        ReportCase{"RawWhenAskedFor", "AT+VCID=2", "LL 1 from 5551212",
                   {"14:00:10.000 RING", "14:00:13.200 040F303730343134303035353531323132F8"}},
        ReportCase{"RawWithANameWhateverTheModemWasTold", "AT#CID=1", "LL 1 from 5551212 \"SMITH JOHN\" raw",
                   {"14:00:10.000 RING",
                    "14:00:13.200 801F01083037303431343030020735353531323132070A534D495448204A4F484E75"}},
        ReportCase{"RawPrivateBeforeTheRing", "AT+VCID=2", "LL 1 from P \"GAGNON H\u00c9L\u00c8NE\" before",
                   {"14:00:10.000 801C01083037303431343030040150070D4741474E4F4E2048C94CC84E45D0",
                    "14:00:12.000 RING"}},
        ReportCase{"LatinOneNameFormatted", "AT+VCID=1", "LL 1 from 4185551234 \"H\u00c9L\u00c8NE\" before",
                   {"14:00:10.000 DATE = 0704", "14:00:10.000 TIME = 1400", "14:00:10.000 NMBR = 4185551234",
                    // The modem's Latin-1 bytes C9 and C8 as the transcript shows every byte: code page 437.
                    "14:00:10.000 NAME = H\u2554L\u255aNE", "14:00:12.000 RING"}}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

TEST(SimModemReports, ExtendedCommandsTheModemDoesNotKnowAreErrors) {
  ModemDialogue d("");
  EXPECT_EQ(d.Say("AT+VDR=?"), "AT+VDR=?\r\r\nOK\r\n");
  EXPECT_EQ(d.Say("ATE0+FCLASS=8"), "ATE0+FCLASS=8\r\r\nOK\r\n");
  EXPECT_EQ(d.Say("AT+VDR=2,0"), "\r\nERROR\r\n");
  EXPECT_EQ(d.Say("AT+GCI=3D"), "\r\nERROR\r\n");
  EXPECT_EQ(d.Say("AT+VCID"), "\r\nERROR\r\n");
  EXPECT_EQ(d.Say("AT+VCID=3"), "\r\nERROR\r\n");
  // No family has the %CCID of other chipsets.
  EXPECT_EQ(d.Say("AT%CCID=1"), "\r\nERROR\r\n");
}

TEST(SimModemReports, APortWithoutStatusLinesNeverShowsTheRing) {
  ModemDialogue d("statuslines no\nat 14:00:10 ring LL 2\n");
  d.Listen(10.5);
  const ModemLines lines = d.m().ports.Status(1);
  EXPECT_TRUE(lines.unavailable);
  EXPECT_FALSE(lines.ring);
  ModemDialogue with("at 14:00:10 ring LL 2\n");
  with.Listen(10.5);
  EXPECT_FALSE(with.m().ports.Status(1).unavailable);
  EXPECT_TRUE(with.m().ports.Status(1).ring);
}

// ---- chipset families ----

struct FamilyCase {
  const char* name;
  const char* chipset;
  // OK or ERROR for each of kFamilyCommands.
  std::vector<std::string> answers;
  double answer_delay, reset_delay;  // after a command, after ATZ
};

void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.name; }

// Cadence reports (in data and in voice mode), the two distinctive-ring
// commands and the two caller-ID commands.
const char* const kFamilyCommands[] = {"AT+VDR=1,0", "AT+FCLASS=8;+VDR=1,0", "AT-SDR=7",
                                       "ATS41=1",    "AT+VCID=1",            "AT#CID=1"};

class SimModemFamilies : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(SimModemFamilies, AcceptWhatTheirManualsSayAndAnswerAsLate) {
  const FamilyCase& c = GetParam();
  ModemDialogue d(std::string("chipset ") + c.chipset + "\n");
  ASSERT_EQ(d.Say("ATE0", 0.2), "ATE0\r\r\nOK\r\n");
  std::vector<std::string> answers;
  for (const char* command : kFamilyCommands) {
    // Voice mode takes its firmware's time to load.
    const std::string said = d.Say(command, 1.0);
    answers.push_back(said == "\r\nOK\r\n" ? "OK" : said == "\r\nERROR\r\n" ? "ERROR" : said);
    d.Say("ATZE0", 2.0);  // each command on a fresh modem
  }
  EXPECT_EQ(answers, c.answers);
  // When the results came: the first command's, and the first reset's.
  ModemDialogue timed(std::string("chipset ") + c.chipset + "\n");
  timed.Say("AT");
  timed.Say("ATZ", 2.0);
  const std::vector<std::string> said = test::LinesContaining(timed.transcript(), " COM1 < OK");
  ASSERT_EQ(said.size(), 2u) << timed.transcript();
  const auto at = [](double seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "14:00:%06.3f", seconds);
    return std::string(text);
  };
  EXPECT_EQ(said[0].substr(0, 12), at(c.answer_delay));
  EXPECT_EQ(said[1].substr(0, 12), at(0.2 + c.reset_delay));
}

INSTANTIATE_TEST_SUITE_P(
    Families, SimModemFamilies,
    ::testing::Values(
        FamilyCase{"Ideal", "ideal", {"OK", "OK", "ERROR", "ERROR", "OK", "OK"}, 0.05, 0.05},
        // +VDR only in voice mode; -SDR; +VCID only.
        FamilyCase{"Conexant", "conexant", {"ERROR", "OK", "OK", "ERROR", "OK", "ERROR"}, 0.03, 0.6},
        FamilyCase{"Rockwell", "rockwell", {"ERROR", "OK", "OK", "ERROR", "OK", "ERROR"}, 0.03, 0.6},
        // +VDR only in voice mode; S41; #CID and +VCID.
        FamilyCase{"UsRobotics", "usrobotics", {"ERROR", "OK", "ERROR", "OK", "OK", "OK"}, 0.08, 1.2},
        FamilyCase{"Lucent", "lucent", {"OK", "OK", "ERROR", "ERROR", "OK", "ERROR"}, 0.05, 0.8},
        // No voice mode.
        FamilyCase{"MultiTech", "multitech", {"OK", "ERROR", "ERROR", "ERROR", "OK", "ERROR"}, 0.1, 1.5}),
    [](const ::testing::TestParamInfo<FamilyCase>& info) { return std::string(info.param.name); });

struct RingResultCase {
  const char* name;
  std::string scenario;  // chipset and the call
  std::string setup;     // command lines before the call
  std::vector<std::string> said;
};

void PrintTo(const RingResultCase& c, std::ostream* os) { *os << c.name; }

class SimModemRingResults : public ::testing::TestWithParam<RingResultCase> {};

TEST_P(SimModemRingResults, TellTheRingAsTheFamilyDoes) {
  const RingResultCase& c = GetParam();
  ModemDialogue d(c.scenario);
  d.Say("ATE0");
  if (!c.setup.empty()) d.Say(c.setup);
  d.Listen(30);
  EXPECT_EQ(Said(d.transcript()), c.said) << d.transcript();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimModemRingResults,
    ::testing::Values(
        // A distinctive ring is told once the whole ring was heard.
        RingResultCase{"ConexantDigits", "chipset conexant\nat 14:00:10 ring SS 2\n", "AT-SDR=7",
                       {"14:00:12.120 RING 2", "14:00:18.120 RING 2"}},
        RingResultCase{"ConexantMaskLeavesOthersPlain", "chipset conexant\nat 14:00:10 ring SL 1\n", "AT-SDR=1",
                       {"14:00:10.120 RING"}},
        RingResultCase{"UsRoboticsLetters", "chipset usrobotics\nat 14:00:10 ring SL 1\nat +10 ring LL 1\n",
                       "ATS41=1", {"14:00:12.200 RING C", "14:00:22.200 RING A"}},
        RingResultCase{"UsRoboticsResetEndsThem", "chipset usrobotics\nat 14:00:10 ring SS 1\n", "ATS41=1;Z",
                       {"14:00:10.200 RING"}},
        // Another cadence than the exchange's three is plain RING.
        RingResultCase{"OwnCadenceIsPlain", "chipset usrobotics\ncadence UK 0.4 0.2 0.4 2.0\nat 14:00:10 ring UK 1\n",
                       "ATS41=1", {"14:00:10.200 RING"}},
        RingResultCase{"LucentPlainRing", "chipset lucent\nat 14:00:10 ring SS 2\n", "",
                       {"14:00:10.150 RING", "14:00:16.150 RING"}},
        // Reports in voice mode on a USRobotics.
        RingResultCase{"UsRoboticsVoiceReports", "chipset usrobotics\nat 14:00:10 ring LL 1\n",
                       "AT+FCLASS=8+VDR=1,0", {"14:00:12.000 DRON=20"}}),
    [](const ::testing::TestParamInfo<RingResultCase>& info) { return std::string(info.param.name); });

// Going on and off the line takes a family its time: the relay, the voice
// firmware, a voice answer, a data answer winding down. A command sent
// meanwhile is read once the one before is done, so its answer follows.
TEST(SimModemFamilies, GoingOnAndOffTheLineTakesTheirTime) {
  struct Case {
    const char* chipset;
    const char* commands;             // written at 14:00:12.5, in the first ring's pause
    std::vector<std::string> events;  // results and line events, stamped
  };
  const Case cases[] = {
      {"usrobotics", "ATH1\rAT\r",
       {"14:00:12.600 LINE ANSWER", "14:00:12.600 OK", "14:00:12.680 OK"}},
      {"multitech", "ATH0\r", {"14:00:12.650 OK"}},
      {"conexant", "AT+FCLASS=8\rATA\r",
       {"14:00:12.600 OK", "14:00:12.900 LINE ANSWER", "14:00:12.900 VCON"}},
      // The firmware first, then the answer.
      {"lucent", "AT+FCLASS=8;A\r", {"14:00:14.200 LINE ANSWER", "14:00:14.200 VCON"}},
      // The abort of a data answer ends it only as its carrier search winds down.
      {"conexant", "ATA\rX", {"14:00:12.500 LINE ANSWER", "14:00:15.500 LINE HANGUP", "14:00:15.500 NO CARRIER"}},
      {"ideal", "ATA\rX", {"14:00:12.500 LINE ANSWER", "14:00:12.500 NO CARRIER", "14:00:12.500 LINE HANGUP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chipset) + " " + c.commands);
    ModemDialogue d(std::string("chipset ") + c.chipset + "\nat 14:00:10 ring LL 4\n");
    d.Say("ATE0");
    d.Listen(12.3);
    d.m().ports.Write(1, c.commands);
    d.Listen(3.4);  // before the second ring's RING, on a line hung up again
    std::vector<std::string> events;
    for (const std::string& line : test::TextLines(d.transcript())) {
      if (line < "14:00:12.5") continue;
      for (const char* what : {" COM1 < ", " LINE ANSWER", " LINE HANGUP"}) {
        const std::size_t at = line.find(what);
        if (at == std::string::npos) continue;
        events.push_back(line.substr(0, 12) + " " + line.substr(at + (what[1] == 'C' ? 8 : 1)));
      }
    }
    EXPECT_EQ(events, c.events) << d.transcript();
  }
}

TEST(SimModemFamilies, BehindCdcAcmTheRingLineNeverShows) {
  ModemDialogue usb("chipset conexant usb\nat 14:00:10 ring LL 2\n");
  usb.Listen(10.5);
  const ModemLines lines = usb.m().ports.Status(1);
  EXPECT_FALSE(lines.unavailable);
  EXPECT_TRUE(lines.ring_unsure);
  EXPECT_FALSE(lines.ring);
  EXPECT_FALSE(lines.ring_seen);
  ModemDialogue serial("chipset conexant\nat 14:00:10 ring LL 2\n");
  serial.Listen(10.5);
  EXPECT_TRUE(serial.m().ports.Status(1).ring);
  serial.Listen(5.0);
  EXPECT_FALSE(serial.m().ports.Status(1).ring);
  EXPECT_TRUE(serial.m().ports.Status(1).ring_seen);
  EXPECT_FALSE(serial.m().ports.Status(1).ring_unsure);
}

TEST(SimModemFamilies, TheStatementNamesWhatItExpects) {
  EXPECT_EQ(ParseScenario("start 1996-07-04 14:00:00\n", "ok.scn").chipset.family, ModemFamily::kIdeal);
  const Scenario usb = ParseScenario("start 1996-07-04 14:00:00\nchipset 3Com usb\n", "ok.scn");
  EXPECT_EQ(usb.chipset.family, ModemFamily::kUsRobotics);
  EXPECT_TRUE(usb.chipset.usb);
  for (const char* bad : {"chipset", "chipset hayes", "chipset lucent serial", "chipset lucent usb more",
                          "chipset \"lucent\""}) {
    SCOPED_TRACE(bad);
    try {
      ParseScenario(std::string("start 1996-07-04 14:00:00\n") + bad + "\n", "bad.scn");
      ADD_FAILURE() << "parsed";
    } catch (const ScenarioError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("bad.scn:2: expected", 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace tv::sim
