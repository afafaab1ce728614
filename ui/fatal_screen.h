#pragma once
// The fatal error screen of the page programs (SETUPWZ, SCRIPTO): what
// happened, the error number and the place it happened, whom to tell, and
// the program's hint if it has one.

#include <string>

namespace tv::ui {

struct Toolkit;

// A one-tick 100 Hz tone, the window cleared, the tone again, then the
// texts. Returns once a key is waiting (it is left unread) or the program
// is asked to end; the caller restores the DOS screen and ends with 255.
// `program` is the name in the texts ("SETUPWZ"); an empty `hint` shows no
// hint line.
void ShowFatalErrorScreen(Toolkit& tk, int window, const std::string& program, int number, int place,
                          const std::string& hint);

}  // namespace tv::ui
