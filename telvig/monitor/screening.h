#pragma once
// Call screening (TELVIGIL_CALLERS): the rules of the file (read by
// line/screening), matched against each caller, and the file read again
// when it changes.

#include <string>
#include <vector>

#include "line/modem.h"
#include "line/screening/screening_rules.h"
#include "platform/files.h"

namespace tv::monitor {

// The rules as TELVIG reads them (line/screening).
using line::ParseScreenRules;
using line::ScreenAction;
using line::ScreenRule;
using line::ScreenRules;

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
