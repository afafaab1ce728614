// Whether this process has a terminal a full-screen program can draw on.
// Apart from the rest of the terminal code: term.h defines names such as
// `lines` and `columns` as macros.

#include "platform/linux/linux.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

// Last, so that its macros reach nothing but the code below.
#include <curses.h>
#include <term.h>

namespace tv::host {

std::string WhyNoTerminal() {
  if (!::isatty(STDIN_FILENO)) return "standard input is not a terminal";
  if (!::isatty(STDOUT_FILENO)) return "standard output is not a terminal";
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0') return "TERM is not set";
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    return std::string("the terminal type TERM=") + term + " is not known here";
  }
  const char* move = tigetstr(const_cast<char*>("cup"));
  const bool can_move = move != nullptr && move != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!can_move) return std::string("the terminal type TERM=") + term + " cannot place text on the screen";
  return "";
}

}  // namespace tv::host
