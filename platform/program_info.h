#pragma once
// What a program tells the platform about itself before a machine is made:
// its name (the command, the journal's tag), its --help text, and whether
// it needs a terminal to draw on.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tv {

struct ProgramInfo {
  std::string name;  // "telvig"
  // The --help text: usage, the DOS switches, exit codes, the settings the
  // program reads. The settings every program reads are added after it.
  std::string help;
  // Draws the 80 x 25 screen, so it cannot start without a terminal ...
  bool full_screen = true;
  // ... except for this command tail (unattended monitoring, a help text
  // printed on the shell's screen); may be empty.
  std::function<bool(const std::string& command_tail)> runs_without_terminal;
  // A hint added to the no-terminal message, e.g. how to start unattended.
  std::string without_terminal;
  // The "--" options the program reads itself, besides --help and --version
  // (the name before any "="); any other "--" option is refused.
  std::vector<std::string> long_options;
};

// The two kinds of program: one that draws the screen, one that only
// prints (RINGHOLD).
ProgramInfo FullScreenProgram(std::string name, std::string help);
ProgramInfo CommandLineProgram(std::string name, std::string help);

// The suite's version, from the build.
const char* SuiteVersion();

// The exit code of a "--" option the program does not know, as GNU tools
// give for a usage error.
inline constexpr int kExitBadOption = 2;

// What the GNU options among the arguments settle before the program runs:
// --help (or -h), --version, or a "--" option the program does not know.
struct GnuOptionOutcome {
  int exit_code = 0;
  std::string standard_output;
  std::string standard_error;
};

// The first of those options wins; nothing when none was given, and the
// program runs. "--" alone ends the options. The DOS switches are not
// looked at: "/HELP", "/?" and "?" stay the program's own.
std::optional<GnuOptionOutcome> GnuOptions(const ProgramInfo& info, const std::vector<std::string>& arguments);

// What a full-screen program says on standard error when it has no
// terminal to draw on; `why` names what is missing.
std::string NoTerminalMessage(const ProgramInfo& info, const std::string& why);

}  // namespace tv
