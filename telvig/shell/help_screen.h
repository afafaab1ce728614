#pragma once
// The command-line help screen: blue on white on the terminal's own screen,
// so that it stays readable after the program has ended.

#include <string>
#include <vector>

#include "platform/machine.h"

namespace tv {

inline constexpr int kHelpAttribute = 7 * 16 + 1;  // blue on white

// The lines, top to bottom.
std::vector<std::string> HelpScreenLines(const std::string& version_text);

// Clears the DOS screen in blue on white and prints the lines.
void ShowHelpScreen(Machine& m, const std::string& version_text);

}  // namespace tv
