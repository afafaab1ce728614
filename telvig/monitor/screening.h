#pragma once
// Call screening (TELVIGIL_CALLERS): a plain text file of rules, one a
// line, "#" starting a comment line:
//   NUMBER-PATTERN  ACTION  [NAME]
// The pattern is a number (blanks and "-" ignored), a prefix ending in "*",
// or one of the words private, out-of-area, unknown (no caller ID); the
// action is name (this name for the caller), block (cut the call off) or
// allow (answer-beep-hangup lets it ring). The first matching rule wins.
// The file is outside input: a name is only ever passed on as data.

#include <string>
#include <vector>

#include "line/modem.h"
#include "platform/files.h"

namespace tv::monitor {

enum class ScreenAction { kNone, kName, kBlock, kAllow };

struct ScreenRule {
  enum class Kind { kNumber, kPrefix, kPrivate, kOutOfArea, kUnknown };
  Kind kind = Kind::kNumber;
  std::string digits;  // the number or the prefix, without blanks and "-"
  ScreenAction action = ScreenAction::kNone;
  std::string name;    // "" none
  int line = 0;        // in the file, for messages
};

struct ScreenRules {
  std::vector<ScreenRule> rules;
  // One text for each line passed over: "FILE:3: ...".
  std::vector<std::string> problems;
};

ScreenRules ParseScreenRules(const std::string& text, const std::string& file_name);

// The first rule for the caller; nullptr when none.
const ScreenRule* MatchCaller(const ScreenRules& rules, const line::CallerId& caller);

// The file and what it held when it was read last.
struct Screening {
  std::string file_name;  // "" no screening
  bool read = false;
  std::string bytes;
  ScreenRules rules;
  bool unreadable = false;  // the last look could not read it
};

// Reads the file when it is new or its bytes changed; the texts for the
// user (bad lines, a file that cannot be read) go to `told`. A file that
// cannot be read keeps the rules read last.
void RefreshScreening(Files& files, Screening& screening, std::vector<std::string>& told);

}  // namespace tv::monitor
