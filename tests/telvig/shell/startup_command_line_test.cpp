// The command line: words, switches and the configuration file name, one
// table of whole command tails.

#include <gtest/gtest.h>

#include <map>

#include <string>
#include <vector>

#include "telvig/shell/command_line.h"
#include "telvig/shell/failure.h"
#include "telvig/shell/help_screen.h"

namespace tv {
namespace {

// Runs tables of whole inputs through the start-up parsing and compares complete results. A
// command tail becomes a command line, then words, and ReadSwitches fills a TelvigState from both,
// while help and introduction requests are asked of the command line directly. The later tests pin
// the layout of the fatal report line and the settings read from environment variables through a
// lookup function that the test supplies. A bad setting is expected to give a default and a
// problem text, not a failure.
TEST(StartupCommandLine, SplitCommandWords) {
  const struct {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"A", {"A"}},
      {"/S:1 /G:M", {"/S:1", "/G:M"}},
      {"/AA:LL/S:2", {"/AA:LL"}},          // one blank, one word
      {"MY-FILE X", {"MY", "FILE"}},       // cut at "-"
      {"  /S:1   /G:M  ", {"/S:1", "/G:M"}},  // extra blanks count once
      {"/C:A.CFG /AA:SS /3W:4", {"/C:A.CFG", "/AA:SS", "/3W:4"}},
  };
  // Runs of blanks set how many words come out, but the cuts also fall at other marks. "MY-FILE X"
  // has one inner blank and so two words; the cut at "-" uses up the second, and X is dropped.
  for (const auto& c : cases) EXPECT_EQ(SplitCommandWords(c.text), c.words) << "\"" << c.text << "\"";
}

// The defaults describe a start without switches, so a row names just what its tail changes.
// Designated initializers must follow the declaration order, so moving a field can break rows that
// name it.
struct Expected {
  bool help = false;
  bool intro = false;
  std::string file = "LINEX.CFG";
  bool monitor = false;
  AutoAbortFlags abort{};
  std::vector<RingSwitchEntry> entries{};
  bool three_way = false;
  int minutes = 1;
  bool alarm = false;
};

// The first three flags stand for LL, SS and SL in that order; the fourth is set as soon as one of
// them is.
constexpr AutoAbortFlags kLL{true, false, false, true};
constexpr AutoAbortFlags kLLSS{true, true, false, true};
constexpr AutoAbortFlags kSSSL{false, true, true, true};

// An entry holds the ring count, the pattern and whether "/S:" made it. Digits 4 to 6 mean counts
// 1 to 3 with pattern 2, so "/S:45" gives {1, 2, true} and {2, 2, true}; "/S:123456" ends after
// three entries. "/P:" takes a digit with two letters, LL as 1, SS as 2 and SL as 3, skips an
// unknown pair such as 2XX and stops at five entries.
TEST(StartupCommandLine, Switches) {
  const struct {
    const char* tail;
    Expected want;
  } cases[] = {
      {"", {}},
      {"/c:alt.cfg", {.file = "ALT.CFG"}},
      {"/C:MY.CFG /G:M", {.file = "MY.CFG", .monitor = true}},
      {"/C:", {}},
      {"/C: /G:M", {.monitor = true}},
      {"/C:WHAT?.CFG", {.help = true, .file = "WHAT?.CFG"}},
      {"/HELP", {.help = true}},
      {"/?", {.help = true}},
      {"?", {.help = true}},
      {"/intro", {.intro = true}},
      {"/S:123456", {.entries = {{1, 1, true}, {2, 1, true}, {3, 1, true}}}},
      {"/S:45", {.entries = {{1, 2, true}, {2, 2, true}}}},
      {"/S:1x3", {.entries = {{1, 1, true}, {3, 1, true}}}},
      {"/S:9", {}},
      {"/P:2SS /S:9", {}},  // "/S:" replaces the pattern option's entries
      {"/P:2SS /S:1", {.entries = {{1, 1, true}}}},
      {"/p:2ss3ll", {.entries = {{2, 2, false}, {3, 1, false}}}},
      {"/P:1LL2XX3SL0SS", {.entries = {{1, 1, false}, {3, 3, false}}}},
      {"/P:1LL2SS3SL4LL5SS6SL", {.entries = {{1, 1, false}, {2, 2, false}, {3, 3, false}, {4, 1, false}, {5, 2, false}}}},
      {"/AA:LLSS", {.abort = kLLSS}},
      {"/AA:LLS", {.abort = kLL}},
      {"/AA:LL SS", {.abort = kLL}},
      {"/AA:SSSL", {.abort = kSSSL}},
      {"/AA:XXLL", {.abort = kLL}},
      {"/AA:", {}},
      {"/AA:LL/S:2", {.abort = kLL}},  // "/S:2" is no word of its own
      {"/3W:15", {.three_way = true, .minutes = 9}},
      {"/3W:", {.three_way = true, .minutes = 1}},
      {"/3w:4", {.three_way = true, .minutes = 4}},
      {"/3W:0", {.three_way = true, .minutes = 1}},
      {"/3W:X", {.three_way = true, .minutes = 1}},
      {"/bell", {.alarm = true}},
      {"/G:M /S:2 /AA:SL /BELL /C:TV.CFG", {.file = "TV.CFG", .monitor = true,
                                            .abort = {false, false, true, true},
                                            .entries = {{2, 1, true}}, .alarm = true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("command tail \"") + c.tail + "\"");
    TelvigState state;
    state.command_line = CommandLineOfTail(c.tail);
    state.command_words = SplitCommandWords(state.command_line);
    // A question mark inside another switch counts too: "/C:WHAT?.CFG" asks for help and still
    // sets the file name.
    EXPECT_EQ(HelpRequested(state.command_line), c.want.help);
    EXPECT_EQ(IntroRequested(state.command_line), c.want.intro);
    ReadSwitches(state);
    EXPECT_EQ(state.configuration_file_name, c.want.file);
    EXPECT_EQ(state.monitoring_start_up_request, c.want.monitor);
    EXPECT_EQ(state.auto_abort, c.want.abort);
    EXPECT_EQ(state.ring_switch_entries, c.want.entries);
    EXPECT_EQ(state.three_way_mode, c.want.three_way);
    // The limit stays within 1 to 9: 15 becomes 9, while 0, X or no digit gives 1, which is also
    // the value without the switch.
    EXPECT_EQ(state.three_way_minute_limit, c.want.minutes);
    EXPECT_EQ(state.local_alarm, c.want.alarm);
  }
}

TEST(StartupCommandLine, HiddenOptionNamesKeepTheirLengthsAndStayOffTheHelpScreen) {
  EXPECT_EQ(std::string(kPatternOption).size(), 3u);
  EXPECT_EQ(std::string(kThreeWayOption).size(), 4u);
  EXPECT_EQ(std::string(kLocalAlarmOption).size(), 5u);
  for (const std::string& line : HelpScreenLines("1.13")) {
    for (const char* name : {kPatternOption, kThreeWayOption, kLocalAlarmOption}) {
      EXPECT_EQ(line.find(name), std::string::npos) << line;
    }
  }
}

TEST(StartupFailure, FatalReportLine) {
  // The number, then the next 14-column print zone, then the place.
  EXPECT_EQ(FatalReportLine(62, 1101), "Error # 62     at Compiler Address  1101 ");
  EXPECT_EQ(FatalReportLine(7, 1000), "Error # 7      at Compiler Address  1000 ");
  EXPECT_EQ(FatalReportLine(255, 3), "Error # 255    at Compiler Address  3 ");
  // The second print zone starts at offset 14, counted from 0, and its text opens with a blank.
  // "Error # 7" therefore gets one more padding blank than "Error # 62".
  EXPECT_EQ(std::string(FatalReportLine(61, 1102)).find(" at Compiler Address "), 14u);
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

TEST(LineSettings, FromTheEnvironmentWithAProblemForEachBadValue) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    line::RingSourceSetting source;
    bool caller_id, in_log;
    std::vector<std::string> command;
    std::vector<std::string> problems;
    // Last and with a default, so rows about other settings can leave it out. "sl,LL, SS" gives
    // {3, 1, 2}: the pattern numbers, LL 1, SS 2 and SL 3, for A, B and C in turn.
    line::DistinctivePatterns distinctive = line::kDefaultDistinctive;
  };
  const Case cases[] = {
      {"unset", {}, line::RingSourceSetting::kAuto, false, false, {}, {}},
      {"all set",
       {{"TELVIGIL_RING_SOURCE", "report"}, {"TELVIGIL_CALLER_ID", "LOG"},
        {"TELVIGIL_ON_EVENT", "  /usr/bin/notify  --to  me "}},
       line::RingSourceSetting::kReports, true, true, {"/usr/bin/notify", "--to", "me"}, {}},
      {"caller ID on", {{"TELVIGIL_CALLER_ID", "on"}, {"TELVIGIL_RING_SOURCE", "line"}},
       line::RingSourceSetting::kLine, true, false, {}, {}},
      {"bad values",
       {{"TELVIGIL_RING_SOURCE", "modem"}, {"TELVIGIL_CALLER_ID", "yes"}},
       line::RingSourceSetting::kAuto, false, false, {},
       {"TELVIGIL_RING_SOURCE=modem: expected auto, line, report, distinctive or ring; auto is used",
        "TELVIGIL_CALLER_ID=yes: expected on, log or off; off is used"}},
      {"distinctive rings numbered otherwise",
       {{"TELVIGIL_RING_SOURCE", "Distinctive"}, {"TELVIGIL_DISTINCTIVE", "sl,LL, SS"}},
       line::RingSourceSetting::kDistinctive, false, false, {}, {}, {3, 1, 2}},
      {"distinctive rings half given",
       {{"TELVIGIL_RING_SOURCE", "ring"}, {"TELVIGIL_DISTINCTIVE", "SS,LL"}},
       line::RingSourceSetting::kRings, false, false, {},
       {"TELVIGIL_DISTINCTIVE=SS,LL: expected three of LL, SS, SL for A/1, B/2, C/3, e.g. LL,SS,SL; LL,SS,SL is used"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> problems;
    const LineSettings s = ReadLineSettings(
        [&](const char* name) {
          const auto it = c.env.find(name);
          // The pointer leads into the map's own string, which outlives the call; a name absent
          // from the map plays an unset variable.
          return it == c.env.end() ? nullptr : it->second.c_str();
        },
        problems);
    EXPECT_EQ(s.ring_source, c.source);
    EXPECT_EQ(s.distinctive, c.distinctive);
    EXPECT_EQ(s.caller_id, c.caller_id);
    EXPECT_EQ(s.caller_id_in_log, c.in_log);
    EXPECT_EQ(s.on_event, c.command);
    EXPECT_EQ(problems, c.problems);
  }
}

TEST(LineSettings, TheScreeningFileIsTakenAsGiven) {
  std::vector<std::string> problems;
  const LineSettings s = ReadLineSettings(
      [](const char* name) -> const char* {
        return std::string(name) == "TELVIGIL_CALLERS" ? "/home/me/Callers List.txt" : nullptr;
      },
      problems);
  // The blank and the capitals survive, unlike in TELVIGIL_ON_EVENT, whose value is split at
  // blanks into a command and its arguments.
  EXPECT_EQ(s.callers, "/home/me/Callers List.txt");
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(ReadLineSettings([](const char*) -> const char* { return nullptr; }, problems).callers, "");
}

}  // namespace
}  // namespace tv
