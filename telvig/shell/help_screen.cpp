/*
 * Keeps the help text as a list of lines apart from its printing, so that the wording can be had
 * without a Machine.
 */
#include "telvig/shell/help_screen.h"

namespace tv {

// Only the first line depends on the argument. The errorlevels are plain text here, so the 1 in
// the last line has to be kept equal to kExitFatal by hand.
std::vector<std::string> HelpScreenLines(const std::string& version_text) {
  return {
      "TELVIG (Telvigil) v" + version_text,
      "[Command Line Options]",
      "/INTRO - run intro screen before entering Telvigil",
      "/HELP or /? or ? - show this Command Line Options help screen",
      "/G:M - go directly to Monitoring Mode",
      "/C:filename.ext - use alternate configuration file named `filename.ext'",
      "/S:n[nn] - sets ring Switch abort on 1, 2, and/or 3 normal rings ",
      "   n[nn]=1, 2 and/or 3 - Tvg. monitors for normal U.S. ring cadence",
      "   n[nn]=4, 5 and/or 6 - Tvg. monitors for U.K. ring cadence",
      "   when aborted sets errorlevels of 11,12 and/or 13 respectively.",
      "/AA:aa[bb[cc]] - sets Auto Abort on indicated ring cadences where",
      "   aa,bb and/or cc=LL, SS, or SL in any order",
      "   when aborted sets errorlevels of 251, 252, or 253 respectively",
      "An error that ends Telvigil (disk full, bad file) sets errorlevel 1",
  };
}

// Clearing and printing use the same attribute, which gives the text and the empty cells one
// background.
void ShowHelpScreen(Machine& m, const std::string& version_text) {
  m.screen.DosClear(kHelpAttribute);
  for (const std::string& line : HelpScreenLines(version_text)) m.screen.DosPrint(line + "\r\n", kHelpAttribute);
}

}  // namespace tv
