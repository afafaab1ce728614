// The modem's own reports, read from literal text: cadence reports become
// ring edges with their times, caller-ID packets (formatted in any order,
// or raw SDMF / MDMF hex) become a number and a name, and a damaged packet
// gives no caller ID rather than a wrong one.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "line/modem.h"

namespace tv::line {
namespace {

// One packet as the modem would print it. The lines stand without line ends, which the test adds,
// and the expected texts are what TakeCallerId gives back.
struct CallerCase {
  const char* name;
  std::vector<std::string> lines;
  std::string number;  // "" for none
  std::string caller_name;  // UTF-8; both "" for no caller ID
};

void PrintTo(const CallerCase& c, std::ostream* os) { *os << c.name; }

// A raw packet as hex: the message type, the length, the bytes, and the
// checksum that makes them add up to 0 (`wrong` added to it).
std::string Raw(int type, const std::string& bytes, int wrong = 0) {
  std::string packet;
  packet += static_cast<char>(type);
  // The length is a single byte, so a test packet can carry at most 255 bytes of data.
  packet += static_cast<char>(bytes.size());
  packet += bytes;
  unsigned sum = 0;
  for (char c : packet) sum += static_cast<unsigned char>(c);
  // For type 04 with "070414005551212" the bytes, length 0F included, add up to 776, which is 8
  // over a multiple of 256, so the checksum is 248, or F8. With wrong set to 1 it becomes F9. The
  // outer remainder turns 256 into 0 when the sum is already a multiple.
  packet += static_cast<char>((256 - sum % 256 + wrong) % 256);
  std::string hex;
  for (char c : packet) {
    char two[3];
    // The cast matters for name bytes such as C9: where char is signed they would widen to
    // FFFFFFC9, and the buffer, with room for two digits and the end mark, would keep only "FF".
    std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(c));
    hex += two;
  }
  return hex;
}

// Goes through unsigned char because tolower is undefined for negative values other than EOF.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One MDMF parameter: type, length, data.
std::string Parameter(int type, const std::string& data) {
  // Starts from a std::string so that each + joins text and does not add numbers. Parameter(7,
  // "DOE J") gives the bytes 07 and 05, then the five letters. The length is one byte here too.
  return std::string(1, static_cast<char>(type)) + static_cast<char>(data.size()) + data;
}

class CallerIdPackets : public ::testing::TestWithParam<CallerCase> {};

// Puts the packet between two RING results, as it comes in a real call, so the result words around
// it must neither become part of it nor spoil it.
TEST_P(CallerIdPackets, GiveTheNumberAndNameOrNothing) {
  const CallerCase& c = GetParam();
  ModemReports reports;
  std::string text = "\r\nRING\r\n";
  for (const std::string& line : c.lines) text += line + "\r\n";
  text += "\r\nRING\r\n";
  FeedModemText(reports, text, 100.0);
  // The second argument is the earliest time a packet may have. This one came at 100, so 99 lets
  // it through.
  const CallerId caller = TakeCallerId(reports, 99.0);
  EXPECT_EQ(caller.number, c.number);
  EXPECT_EQ(caller.name, c.caller_name);
  EXPECT_EQ(caller.known(), !c.number.empty() || !c.caller_name.empty());
  // Taken once only.
  EXPECT_FALSE(TakeCallerId(reports, 99.0).known());
}

// One letter more than 64; the ANameTooLong case expects the good number beside it to be given up
// as well.
const std::string kLongName(65, 'A');

// A field that cannot be right costs the whole packet: a name or number too long, a letter in the
// number or noise in a tag leaves even a good number unused. Control characters inside a name are
// only dropped. Names come in as Latin-1 and go out as UTF-8, so the byte C9 becomes U+00C9. In
// DlePrefixedLines the first literal is split before DATE because D and A are hex digits and would
// be read as part of the \x18 escape.
INSTANTIATE_TEST_SUITE_P(
    Formatted, CallerIdPackets,
    ::testing::Values(
        CallerCase{"NumberAndName", {"DATE = 0704", "TIME = 1400", "NMBR = 5551212", "NAME = SMITH JOHN"},
                   "5551212", "SMITH JOHN"},
        CallerCase{"WithoutBlanks", {"DATE=0704", "TIME=1400", "NMBR=4155551212"}, "4155551212", ""},
        CallerCase{"NameBeforeNumber", {"DATE = 0704", "TIME = 1400", "NAME = DOE J", "NMBR = 5550100"},
                   "5550100", "DOE J"},
        CallerCase{"NameAfterADateAfterTheNumber", {"NMBR = 5551212", "DATE = 0704", "NAME = SMITH JOHN", "TIME = 1400"},
                   "5551212", "SMITH JOHN"},
        CallerCase{"DdnNumber", {"DATE = 0704", "TIME = 1400", "DDN_NMBR = 4185551234"}, "4185551234", ""},
        CallerCase{"NameOnly", {"DATE = 0704", "TIME = 1400", "NAME = SMITH JOHN"}, "", "SMITH JOHN"},
        CallerCase{"TheFirstNumberCounts", {"NMBR = 5551212", "NMBR = O", "DDN_NMBR = 5550000"}, "5551212", ""},
        CallerCase{"MesgPassedOver", {"MESG = 030132", "DATE = 0704", "NMBR = 5551212"}, "5551212", ""},
        CallerCase{"Private", {"DATE = 0704", "TIME = 1400", "NMBR = P", "NAME = P"}, "P", "P"},
        CallerCase{"OutOfArea", {"DATE = 0704", "TIME = 1400", "NMBR = O"}, "O", ""},
        CallerCase{"Latin1NameAsUtf8", {"NMBR = 4185551234", "NAME = GAGNON H\xc9L\xc8NE"}, "4185551234",
                   "GAGNON H\u00c9L\u00c8NE"},
        CallerCase{"ControlCharactersDropped", {"NMBR = 5551212", "NAME = SMITH\x07 JO\x9bHN\x7f"}, "5551212",
                   "SMITH JOHN"},
        CallerCase{"DlePrefixedLines", {"\x10.\x18" "DATE = 0704", "\x10.\x18NMBR = 5551212", "\x10.\x18NAME = SMITH JOHN"},
                   "5551212", "SMITH JOHN"},
        CallerCase{"StarHashPlusDashBlank", {"NMBR = +1 418-555*12#4"}, "+1 418-555*12#4", ""},
        CallerCase{"ThirtyTwoCharacters", {"NMBR = 12345678901234567890123456789012"},
                   "12345678901234567890123456789012", ""},
        CallerCase{"ThirtyThreeCharactersRefusedWhole",
                   {"NMBR = 123456789012345678901234567890123", "NAME = SMITH JOHN"}, "", ""},
        CallerCase{"ANameTooLong", {"NMBR = 5551212", "NAME = " + kLongName}, "", ""},
        CallerCase{"ALineCutShort", {"NMBR = 5551212", "NAME = " + std::string(260, 'B')}, "", ""},
        CallerCase{"AForgingNameIsOnlyAName",
                   {"NMBR = 5551212", "NAME = X\" answering_machine=yes taken=\"three-way"}, "5551212",
                   "X\" answering_machine=yes taken=\"three-way"},
        CallerCase{"NoiseBeforeTheNumber",
                   {"DATE = 0704", "TIME = 14\x03\xb7", "NMBR = 555\xf1\x8e"}, "", ""},
        CallerCase{"NoiseAfterTheNumber", {"DATE = 0704", "TIME = 1400", "NMBR = 5551212", "NA\x8eME"}, "", ""},
        CallerCase{"NotANumber", {"DATE = 0704", "TIME = 1400", "NMBR = 55X1212"}, "", ""},
        CallerCase{"DateAndTimeOnly", {"DATE = 0704", "TIME = 1400"}, "", ""}),
    [](const ::testing::TestParamInfo<CallerCase>& info) { return std::string(info.param.name); });

// The packet for "070414005551212" is 36 hex digits long, so substr(34) is its checksum, and the
// blanks case writes the other pairs out by hand. WrongLength puts 20, which is 32, where 0F
// belongs. ParameterPastTheEnd claims 9 bytes but has 7, and like SdmfBadNumber and
// OtherMessageType its checksum is right, so these must be refused for their content. In MDMF,
// parameters 2 and 7 carry the number and the name, 4 and 8 the letter given in their place.
INSTANTIATE_TEST_SUITE_P(
    Raw, CallerIdPackets,
    ::testing::Values(
        CallerCase{"Sdmf", {Raw(0x04, "07041400" "5551212")}, "5551212", ""},
        CallerCase{"SdmfPrivate", {Raw(0x04, "07041400P")}, "P", ""},
        CallerCase{"SdmfWithBlanksBetweenPairs", {"04 0F 30 37 30 34 31 34 30 30 35 35 35 31 32 31 32 " +
                                                  Raw(0x04, "070414005551212").substr(34)},
                   "5551212", ""},
        CallerCase{"Mdmf",
                   {Raw(0x80, Parameter(1, "07041400") + Parameter(2, "4185551234") + Parameter(7, "GAGNON H\xc9L\xc8NE"))},
                   "4185551234", "GAGNON H\u00c9L\u00c8NE"},
        CallerCase{"MdmfNameFirst", {Raw(0x80, Parameter(7, "SMITH JOHN") + Parameter(2, "5551212"))}, "5551212",
                   "SMITH JOHN"},
        CallerCase{"MdmfNoNumberReasons", {Raw(0x80, Parameter(1, "07041400") + Parameter(4, "O") + Parameter(8, "P"))},
                   "O", "P"},
        CallerCase{"MdmfNameOnly", {Raw(0x80, Parameter(7, "DOE J"))}, "", "DOE J"},
        CallerCase{"LowerCaseHex", {Lower(Raw(0x80, Parameter(7, "SMITH")))}, "", "SMITH"},
        CallerCase{"BadChecksum", {Raw(0x04, "070414005551212", 1)}, "", ""},
        CallerCase{"WrongLength", {Raw(0x04, "070414005551212").substr(0, 2) + "20" + Raw(0x04, "070414005551212").substr(4)},
                   "", ""},
        CallerCase{"ParameterPastTheEnd", {Raw(0x80, std::string("\x02\x09") + "5551212")}, "", ""},
        CallerCase{"SdmfBadNumber", {Raw(0x04, "07041400555X212")}, "", ""},
        CallerCase{"OtherMessageType", {Raw(0x06, "07041400")}, "", ""}),
    [](const ::testing::TestParamInfo<CallerCase>& info) { return std::string(info.param.name); });

// Feeds one ModemReports with packets at chosen times, so each part also depends on the take
// before it having left nothing behind.
TEST(CallerIdPackets, EachPacketKeepsItsTimeAndTextsNameTheSpecialValues) {
  ModemReports reports;
  // Before the call's first ring (at 60): its packet when at most 10 s older.
  FeedModemText(reports, "DATE = 0704\r\nNMBR = 5551212\r\n", 50.0);
  // The earliest time allowed is 60 - 10 + 0.5 = 50.5, half a second after the packet, so it is
  // too old for this call. It is fed anew afterwards, so the next check does not depend on what a
  // take without a result leaves.
  EXPECT_FALSE(TakeCallerId(reports, 60.0 - kCallerIdBeforeRing + 0.5).known());
  FeedModemText(reports, "DATE = 0704\r\nNMBR = 5551212\r\n", 50.0);
  // Here the limit is exactly 50, the packet's own time: the bound is inclusive.
  const CallerId before = TakeCallerId(reports, 60.0 - kCallerIdBeforeRing);
  EXPECT_EQ(before.number, "5551212");
  EXPECT_EQ(before.time, 50.0);
  // Lines more than 2 s apart are two packets: the later one is believed.
  FeedModemText(reports, "NMBR = 5551212\r\n", 70.0);
  FeedModemText(reports, "NAME = SMITH JOHN\r\n", 70.5);
  // Comes 2.5 s after the NAME line at 70.5 and so starts a new packet. The name belongs to the
  // older one and must not be joined to this number, which is why later.name is empty.
  FeedModemText(reports, "NMBR = 5550000\r\n", 73.0);
  const CallerId later = TakeCallerId(reports, 60.0);
  EXPECT_EQ(later.number, "5550000");
  EXPECT_EQ(later.name, "");
  EXPECT_EQ(later.time, 73.0);
  // A packet cut into pieces as the port hands them over is still one.
  FeedModemText(reports, "NMBR = 55", 80.0);
  // Finishes the number begun in the read before and leaves the name open for the next. Text
  // without its line end has to be kept between calls, or this would read as the number 55.
  FeedModemText(reports, "51212\r\nNAME = SMI", 80.1);
  FeedModemText(reports, "TH JOHN\r\n", 80.2);
  const CallerId pieces = TakeCallerId(reports, 60.0);
  EXPECT_EQ(pieces.number, "5551212");
  EXPECT_EQ(pieces.name, "SMITH JOHN");
  // Only the two letters that stand for a missing number are turned into words; a real number
  // comes back as it is.
  EXPECT_EQ(CallerIdText("P"), "private");
  EXPECT_EQ(CallerIdText("O"), "out of area");
  EXPECT_EQ(CallerIdText("5551212"), "5551212");
}

struct EdgeCase {
  const char* name;
  // Decides which lines count: cadence reports give edges only for kReports, RING results only for
  // kDistinctive and kRings, and with kLine the modem's text gives none.
  RingSource source;
  // Text and the time it came, in order.
  std::vector<std::pair<std::string, double>> texts;
  // The edges expected from all the texts together. The pattern is written only at the first edge
  // of a ring; where it is left out, the default of Edge is expected.
  std::vector<ModemReports::Edge> edges;
  // Stands last and has a default, so only the case with another order has to give it. The first
  // entry is the pattern for RING 1 or A, the second for 2 or B, the third for 3 or C.
  DistinctivePatterns distinctive = kDefaultDistinctive;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class ModemRingLines : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ModemRingLines, BecomeEdgesWithTheirTimes) {
  const EdgeCase& c = GetParam();
  ModemReports reports;
  // The source and the patterns must be set before any text is fed, since the lines are turned
  // into edges while they are read.
  reports.source = c.source;
  reports.distinctive = c.distinctive;
  // All pieces go into the same ModemReports, so a line cut between two reads, such as "DR" and
  // "ON=8", is put together again.
  for (const auto& [text, time] : c.texts) FeedModemText(reports, text, time);
  // Stops here on a wrong count, because the loop below uses the same index for both lists and
  // would run past the end of the shorter one.
  ASSERT_EQ(reports.edges.size(), c.edges.size());
  for (std::size_t i = 0; i < c.edges.size(); ++i) {
    SCOPED_TRACE(i);
    // Times are sums and differences of decimal fractions, such as 5.5 - 0.8 for 4.7, and so need
    // not match to the last bit.
    EXPECT_NEAR(reports.edges[i].time, c.edges[i].time, 1e-9);
    EXPECT_EQ(reports.edges[i].active, c.edges[i].active);
    EXPECT_EQ(reports.edges[i].pattern, c.edges[i].pattern);
  }
}

// Report values are tenths of a second: DRON=20 at 10.0 is a burst from 8.0 to 10.0. In
// LostEndOfBurst, DROF=40 at 7.0 means 4 s of silence, so the burst before it ended at 3.0. A RING
// result gives all edges of its ring at once, some later than the text itself: RING B at 10.0 is
// 0.8 s on, 0.4 off and 0.8 on, ending at 12.0. Values that are no number, RING D and RINGING give
// no edge.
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

// Exactly three words are wanted, separated by commas; case and blanks around a word do not
// matter, and the same pattern may stand twice. An empty text means the default order, while a bad
// one gives nullopt, so the caller can tell the two apart.
TEST(DistinctivePatterns, WordsAndBadValues) {
  EXPECT_EQ(ParseDistinctivePatterns(""), kDefaultDistinctive);
  EXPECT_EQ(ParseDistinctivePatterns("sl, ll ,SS"), (DistinctivePatterns{3, 1, 2}));
  EXPECT_EQ(ParseDistinctivePatterns("LL,LL,SS"), (DistinctivePatterns{1, 1, 2}));
  for (const char* bad : {"LL,SS", "LL,SS,SL,LL", "LL,SS,XX", "LL SS SL", ",LL,SS", "LLSSSL"}) {
    EXPECT_EQ(ParseDistinctivePatterns(bad), std::nullopt) << bad;
  }
}

// An empty setting means auto, but an unknown word gives nullopt and is not quietly taken for
// auto. The words are read without regard to case.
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
