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
};

// The two kinds of program: one that draws the screen, one that only
// prints (RINGHOLD).
ProgramInfo FullScreenProgram(std::string name, std::string help);
ProgramInfo CommandLineProgram(std::string name, std::string help);

// The suite's version, from the build.
const char* SuiteVersion();

// The text of a GNU --help or --version among the arguments (the first of
// them wins), or nothing when neither was given. The DOS switches are not
// looked at: "/HELP", "/?" and "?" stay the program's own.
std::optional<std::string> GnuOptionText(const ProgramInfo& info, const std::vector<std::string>& arguments);

// What a full-screen program says on standard error when it has no
// terminal to draw on; `why` names what is missing.
std::string NoTerminalMessage(const ProgramInfo& info, const std::string& why);

}  // namespace tv
