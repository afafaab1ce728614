/*
 * Settles the GNU-style options before a program starts and builds the texts that go with them. A
 * ProgramInfo, made by one of the two factories and open to further filling in by its owner, goes
 * in with the arguments; an exit code with text for either stream comes out, or nothing when the
 * program should run. Printing and exiting are left to the caller.
 */
#include "platform/program_info.h"

#include <algorithm>
#include <utility>

namespace tv {
namespace {

// Read by every program on every machine, and by those that draw the screen.
constexpr const char* kCommonSettings =
    "  TELVIGIL_SIM=FILE       run on the simulated machine of the scenario FILE\n"
    "  TELVIGIL_JOURNAL=0      report nothing to the system log (syslog)\n"
    "  TELVIGIL_TRACE=FILE     add a trace of the serial ports and keys to FILE\n";
constexpr const char* kScreenSettings = "  TELVIGIL_MOUSE=0        keyboard only\n";

}  // namespace

ProgramInfo FullScreenProgram(std::string name, std::string help) {
  ProgramInfo info;
  info.name = std::move(name);
  info.help = std::move(help);
  return info;
}

// Starts from the full-screen record, so both kinds share their other defaults. The cleared flag
// also keeps the mouse setting out of the --help text.
ProgramInfo CommandLineProgram(std::string name, std::string help) {
  ProgramInfo info = FullScreenProgram(std::move(name), std::move(help));
  info.full_screen = false;
  return info;
}

const char* SuiteVersion() { return TELVIGIL_VERSION; }

std::optional<GnuOptionOutcome> GnuOptions(const ProgramInfo& info, const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    // Whole arguments are compared, so "--help=x" does not match here and is refused further down
    // as an unknown option.
    if (argument == "--help" || argument == "-h") {
      return GnuOptionOutcome{0,
                              info.help + (info.full_screen ? kScreenSettings : "") + kCommonSettings +
                                  "\nThe manual page: man " + info.name + "\n",
                              {}};
    }
    if (argument == "--version") {
      return GnuOptionOutcome{0,
                              info.name + " (Telvigil) " + SuiteVersion() +
                                  "\nCopyright (c) 2026 The Telvigil developers. MIT License.\n"
                                  "This is free software: you are free to change and redistribute it.\n",
                              {}};
    }
    if (argument.rfind("--", 0) == 0) {
      // Without a "=", find gives npos and substr takes the whole argument; "--log=x" is looked up
      // as "--log". A known option does not end the scan, so a --help after it still counts.
      const std::string name = argument.substr(0, argument.find('='));
      if (std::find(info.long_options.begin(), info.long_options.end(), name) != info.long_options.end()) continue;
      return GnuOptionOutcome{kExitBadOption, {},
                              info.name + ": unknown option " + name + " (see " + info.name + " --help)\n"};
    }
  }
  return std::nullopt;
}

std::string NoTerminalMessage(const ProgramInfo& info, const std::string& why) {
  std::string text = info.name + ": needs a terminal of 80 x 25 to draw its screen on, and " + why + ".\n";
  if (!info.without_terminal.empty()) text += info.name + ": " + info.without_terminal + "\n";
  return text;
}

}  // namespace tv
