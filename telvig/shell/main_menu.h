#pragma once
// TELVIG's home screen: Configure, Begin Monitoring, Return To DOS. With
// "/G:M" it begins monitoring by itself the first time round.

#include <string>

#include "platform/machine.h"
#include "ui/toolkit.h"

namespace tv {

struct TelvigState;

// The heading panel's middle line (four blanks either side).
inline constexpr const char* kMainMenuTagLine = "A Distinctive-Ring Monitor for Your Telephone Line";

// The fixed picture: frame, heading panel (revealed after 0.5 s), the
// " *MD* " box with a mouse, the status line and its frame.
void DrawMainMenuPicture(ui::Toolkit& tk, const TelvigState& state);

// The status line's text for the mouse-present flag.
std::string MainMenuStatusLine(bool mouse_present);

// Draws the picture and runs the menu's cycles. It never returns normally:
// Return To DOS and every exit with a code end the program through
// EndWithCode (TelvigExit).
[[noreturn]] void ShowMainMenu(Machine& machine, TelvigState& state);

}  // namespace tv
