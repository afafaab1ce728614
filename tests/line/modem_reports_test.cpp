// The modem's own reports, read from literal text: cadence reports become
// ring edges with their times, caller-ID packets become a number and a name,
// and a damaged packet gives no caller ID rather than a wrong one.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "line/modem.h"

namespace tv::line {
namespace {

struct CallerCase {
  const char* name;
  std::vector<std::string> lines;
  std::string number;  // "" for no caller ID
  std::string caller_name;
};

void PrintTo(const CallerCase& c, std::ostream* os) { *os << c.name; }

class CallerIdPackets : public ::testing::TestWithParam<CallerCase> {};

TEST_P(CallerIdPackets, GiveTheNumberAndNameOrNothing) {
  const CallerCase& c = GetParam();
  ModemReports reports;
  std::string text = "\r\nRING\r\n";
  for (const std::string& line : c.lines) text += line + "\r\n";
  FeedModemText(reports, text, 100.0);
  const CallerId caller = TakeCallerId(reports, 99.0);
  EXPECT_EQ(caller.number, c.number);
  EXPECT_EQ(caller.name, c.caller_name);
  EXPECT_EQ(caller.known(), !c.number.empty());
  // Taken once only.
  EXPECT_FALSE(TakeCallerId(reports, 99.0).known());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallerIdPackets,
    ::testing::Values(
        CallerCase{"NumberAndName", {"DATE = 0704", "TIME = 1400", "NMBR = 5551212", "NAME = SMITH JOHN"},
                   "5551212", "SMITH JOHN"},
        CallerCase{"WithoutBlanks", {"DATE=0704", "TIME=1400", "NMBR=4155551212"}, "4155551212", ""},
        CallerCase{"NameBeforeNumber", {"DATE = 0704", "TIME = 1400", "NAME = DOE J", "NMBR = 5550100"},
                   "5550100", "DOE J"},
        CallerCase{"Private", {"DATE = 0704", "TIME = 1400", "NMBR = P", "NAME = P"}, "P", "P"},
        CallerCase{"OutOfArea", {"DATE = 0704", "TIME = 1400", "NMBR = O"}, "O", ""},
        CallerCase{"NoiseBeforeTheNumber",
                   {"DATE = 0704", "TIME = 14\x03\xb7", "NMBR = 555\xf1\x8e"}, "", ""},
        CallerCase{"NoiseAfterTheNumber", {"DATE = 0704", "TIME = 1400", "NMBR = 5551212", "NA\x8eME"}, "", ""},
        CallerCase{"NotANumber", {"DATE = 0704", "TIME = 1400", "NMBR = 55X1212"}, "", ""},
        CallerCase{"DateAndTimeOnly", {"DATE = 0704", "TIME = 1400"}, "", ""}),
    [](const ::testing::TestParamInfo<CallerCase>& info) { return std::string(info.param.name); });

TEST(CallerIdPackets, AnOlderPacketIsNotTheCallsAndTextsNameTheSpecialValues) {
  ModemReports reports;
  FeedModemText(reports, "DATE = 0704\r\nNMBR = 5551212\r\n", 50.0);
  EXPECT_FALSE(TakeCallerId(reports, 60.0).known());
  EXPECT_EQ(CallerIdText("P"), "private");
  EXPECT_EQ(CallerIdText("O"), "out of area");
  EXPECT_EQ(CallerIdText("5551212"), "5551212");
}

struct EdgeCase {
  const char* name;
  RingSource source;
  // Text and the time it came, in order.
  std::vector<std::pair<std::string, double>> texts;
  std::vector<ModemReports::Edge> edges;
  DistinctivePatterns distinctive = kDefaultDistinctive;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class ModemRingLines : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ModemRingLines, BecomeEdgesWithTheirTimes) {
  const EdgeCase& c = GetParam();
  ModemReports reports;
  reports.source = c.source;
  reports.distinctive = c.distinctive;
  for (const auto& [text, time] : c.texts) FeedModemText(reports, text, time);
  ASSERT_EQ(reports.edges.size(), c.edges.size());
  for (std::size_t i = 0; i < c.edges.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(reports.edges[i].time, c.edges[i].time, 1e-9);
    EXPECT_EQ(reports.edges[i].active, c.edges[i].active);
    EXPECT_EQ(reports.edges[i].pattern, c.edges[i].pattern);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModemRingLines,
    ::testing::Values(
        // The first burst is reported only when it ends: its start lies its
        // length back. Later bursts start with their DROF.
        EdgeCase{"FirstBurstThenNext", RingSource::kReports,
                 {{"\r\nDRON=20\r\n", 10.0}, {"\r\nDROF=40\r\n", 14.0}, {"\r\nDRON=20\r\n", 16.0}},
                 {{8.0, true}, {10.0, false}, {14.0, true}, {16.0, false}}},
        // A lost DRON: the DROF still ends the burst before its silence.
        EdgeCase{"LostEndOfBurst", RingSource::kReports,
                 {{"DROF=4\r\n", 1.0}, {"DROF=40\r\n", 7.0}},
                 {{1.0, true}, {3.0, false}, {7.0, true}}},
        // A line cut in two reads, result words around it, nonsense values.
        EdgeCase{"SplitAndMixed", RingSource::kReports,
                 {{"\r\nOK\r\nDR", 5.0}, {"ON=8\r\nRING\r\nDRON=x\r\nDROF=\r\n", 5.5}},
                 {{4.7, true}, {5.5, false}}},
        EdgeCase{"ReportsAreNoEdgesForTheRingLine", RingSource::kLine,
                 {{"DRON=20\r\nDROF=40\r\nRING\r\n", 10.0}}, {}},
        // Each RING result is one ring of its pattern, shaped as the
        // standard ring: RING B (SS) is two bursts, RING 3 (SL) three.
        EdgeCase{"DistinctiveLetters", RingSource::kDistinctive,
                 {{"\r\nRING B\r\n", 10.0}, {"RING A\r\n", 20.0}},
                 {{10.0, true, 2}, {10.8, false}, {11.2, true}, {12.0, false}, {20.0, true, 1}, {22.0, false}}},
        EdgeCase{"DistinctiveDigitsAndPlainRing", RingSource::kDistinctive,
                 {{"RING 3\r", 10.0}, {"\nRING\n", 20.0}, {"RING D\r\nRINGING\r\n", 30.0}},
                 {{10.0, true, 3}, {10.4, false}, {10.6, true}, {11.4, false}, {11.6, true}, {12.0, false},
                  {20.0, true, 1}, {22.0, false}}},
        // The exchange numbers them otherwise: TELVIGIL_DISTINCTIVE=SL,LL,SS.
        EdgeCase{"DistinctiveReordered", RingSource::kDistinctive,
                 {{"RING 1\r\n", 10.0}, {"RING C\r\n", 20.0}},
                 {{10.0, true, 3}, {10.4, false}, {10.6, true}, {11.4, false}, {11.6, true}, {12.0, false},
                  {20.0, true, 2}, {20.8, false}, {21.2, true}, {22.0, false}},
                 {3, 1, 2}},
        // Plain RING counts rings of LL, whatever the modem adds; cadence
        // reports mean nothing to it.
        EdgeCase{"PlainRings", RingSource::kRings,
                 {{"RING\r\nDRON=20\r\n", 10.0}, {"RING B\r\n", 16.0}},
                 {{10.0, true, 1}, {12.0, false}, {16.0, true, 1}, {18.0, false}}}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

TEST(DistinctivePatterns, WordsAndBadValues) {
  EXPECT_EQ(ParseDistinctivePatterns(""), kDefaultDistinctive);
  EXPECT_EQ(ParseDistinctivePatterns("sl, ll ,SS"), (DistinctivePatterns{3, 1, 2}));
  EXPECT_EQ(ParseDistinctivePatterns("LL,LL,SS"), (DistinctivePatterns{1, 1, 2}));
  for (const char* bad : {"LL,SS", "LL,SS,SL,LL", "LL,SS,XX", "LL SS SL", ",LL,SS", "LLSSSL"}) {
    EXPECT_EQ(ParseDistinctivePatterns(bad), std::nullopt) << bad;
  }
}

TEST(RingSourceSetting, WordsAndBadValues) {
  EXPECT_EQ(ParseRingSourceSetting(""), RingSourceSetting::kAuto);
  EXPECT_EQ(ParseRingSourceSetting("AUTO"), RingSourceSetting::kAuto);
  EXPECT_EQ(ParseRingSourceSetting("line"), RingSourceSetting::kLine);
  EXPECT_EQ(ParseRingSourceSetting("Report"), RingSourceSetting::kReports);
  EXPECT_EQ(ParseRingSourceSetting("Distinctive"), RingSourceSetting::kDistinctive);
  EXPECT_EQ(ParseRingSourceSetting("ring"), RingSourceSetting::kRings);
  EXPECT_EQ(ParseRingSourceSetting("modem"), std::nullopt);
}

}  // namespace
}  // namespace tv::line
