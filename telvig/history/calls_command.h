#pragma once
// telvig --calls: the call log for people and scripts, printed on standard
// output without touching the terminal.

#include <string>
#include <vector>

#include "platform/machine.h"

namespace tv::history {

// The long options of the command, for the program's option check.
const std::vector<std::string>& CallsOptions();

// True when the arguments ask for it (any of its options).
bool CallsRequested(const std::vector<std::string>& arguments);

// --calls [FILE] [--json | --summary] [/C:file]: FILE defaults to the log
// named by the configuration file (LINEX.CFG, or /C:). Lines that cannot be
// read are named on standard error and passed over. Exit code 0; 1 when
// the log or the configuration cannot be read; 2 for a usage error.
// --calls --import LOGFILE reads the log the same way into the history
// store TELVIGIL_HISTORY names (the line TELVIGIL_LINE, or the host name);
// a call imported before is not added again. 1 when the store cannot be
// written.
int RunCallsCommand(Machine& m, const std::vector<std::string>& arguments);

}  // namespace tv::history
