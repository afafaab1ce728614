#pragma once
// TELVIG's command line: the upper-cased tail, its words and the switches.
//
// Switches are found anywhere in the upper-cased command line, so they may be
// typed in any case. The documented ones are "/INTRO", "/HELP", "/?", "?",
// "/G:M", "/C:file", "/S:n[nn]" and "/AA:aa[bb[cc]]". Three more stay off the
// help screen:
//   "/P:"  + up to five groups digit + pattern ("/P:2SS3LL"): ring switch
//          with exit code 10 x pattern + rings;
//   "/3W:" + minutes 1-9 ("/3W:5"): three-way forwarding mode;
//   "/BELL": wake-up calls ring the PC speaker instead of dialling.

#include <string>
#include <vector>

#include "telvig/telvig_state.h"

namespace tv {

inline constexpr const char* kPatternOption = "/P:";      // three characters
inline constexpr const char* kThreeWayOption = "/3W:";    // four characters
inline constexpr const char* kLocalAlarmOption = "/BELL"; // five characters

// The command line: the tail with its letters upper-cased. Only ASCII letters
// change, so a UTF-8 file name given with "/C:" keeps its bytes (file names
// are matched without regard to case anyway).
std::string CommandLineOfTail(const std::string& command_tail);

// Cuts words at blanks, "-" and "/" (a delimiter in the first place of a
// word belongs to the word): "/S:1 /G:M" -> "/S:1", "/G:M"; "/AA:LL/S:2" ->
// "/AA:LL" (one blank, one word). Runs of blanks count as one.
std::vector<std::string> SplitCommandWords(const std::string& text);

bool HelpRequested(const std::string& command_line);
bool IntroRequested(const std::string& command_line);

// The switches after the help test: local alarm, pattern option, "/AA:",
// "/S:", three-way option, "/G:M" and the configuration file name. Reads
// state.command_line and state.command_words and sets the rest of the
// command-line fields of the state.
void ReadSwitches(TelvigState& state);

// Steps of ReadSwitches, each on the words or the line.
std::vector<RingSwitchEntry> PatternOptionEntries(const std::string& word);
AutoAbortFlags AutoAbortOfWord(const std::string& word);
std::vector<RingSwitchEntry> SSwitchEntries(const std::string& word);
int ThreeWayMinuteLimit(const std::string& word);
// "/C:" up to the next blank; the default when missing or empty.
std::string ConfigurationFileName(const std::string& command_line);

}  // namespace tv
