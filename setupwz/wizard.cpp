// Start-up, the way out and the failure handler of SETUPWZ.
//
// The failure handler is the catch blocks of RunSetupwz: a quit leaves
// with 0, every failure that reaches them shows the fatal error screen and
// leaves with 255. Device I/O errors (57) never get here unless retrying
// them did not help (RetryDeviceIo).

#include <new>
#include <stdexcept>
#include <string>

#include "platform/speaker.h"
#include "setupwz/wizard.h"
#include "ui/input.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace tv::setupwz {
namespace {

// BASIC error numbers for failures that are not DOS errors.
constexpr int kErrorOutOfMemory = 7;
constexpr int kErrorInternal = 51;

// STR$ of a whole number: a blank for the sign of a non-negative one.
std::string NumberString(int n) { return (n >= 0 ? " " : "") + std::to_string(n); }

void WaitForKeyWaiting(Machine& m) {
  while (!m.keyboard.KeyWaiting() && !m.events.StopRequested()) {
    m.events.WaitInput(m.clock.Now() + 60.0, 0);
  }
}

int FatalErrorScreen(WizardState& s, int number, int place) {
  Machine& m = s.m;
  Sound(m.speaker, 100, 1);
  ui::ClearWindow(s.tk, s.window);
  Sound(m.speaker, 100, 1);
  ui::WindowCentre(s.tk, s.window, 6, "An unrecoverable error has been detected with SETUPWZ.");
  if (number > 100) {
    ui::WindowPrint(s.tk, s.window, 8, 3,
                    "   This error seems to be a compatibility problem between some part of your");
    ui::WindowPrint(s.tk, s.window, 9, 3, "system and the compiler used make SETUPWZ executable.");
  } else {
    ui::WindowCentre(s.tk, s.window, 8,
                     "This error appears to be a problem with SETUPWZ and not your system.");
  }
  ui::WindowPrint(s.tk, s.window, 11, 3,
                  "   Please report that an error" + NumberString(number) +
                      " occurred in SETUPWZ at address" + NumberString(place) + " to");
  ui::WindowCentre(s.tk, s.window, 13, "the Telvigil maintainers through the project's issue tracker,");
  ui::WindowCentre(s.tk, s.window, 15, "with the page you were on and the choices you made there.");
  ui::WindowCentre(s.tk, s.window, 19, "Hint: Use the Configuration Menu from Telvigil<tm> instead!");
  WaitForKeyWaiting(m);
  RestoreDosScreen(s);
  return 255;
}

}  // namespace

void RestoreDosScreen(WizardState& s) {
  ui::RestoreBox(s.m.screen, 1, 1, Screen::kRows, Screen::kColumns, s.dos_screen);
  s.m.screen.cursor_row = s.dos_cursor_row;
  s.m.screen.cursor_column = s.dos_cursor_column;
  s.m.screen.cursor_visible = true;
  s.m.screen.RestoreDosScreen();
}

int RunSetupwz(Machine& m, std::vector<std::string> text_items) {
  WizardState s(m, std::move(text_items));
  ui::SaveBox(m.screen, 1, 1, Screen::kRows, Screen::kColumns, s.dos_screen);
  s.dos_cursor_row = m.screen.cursor_row;
  s.dos_cursor_column = m.screen.cursor_column;
  try {
    try {
      s.tk.mouse_present = ui::MouseStart(m, 2, 2, 23, 78);
      s.window = ui::OpenWindow(s.tk, 1, 1, 25, 80, kPageColour, 1, 0, true);
      ui::WindowTitle(s.tk, s.window, 5, "] Telvigil<tm> [");
      ui::WindowTitle(s.tk, s.window, 2, "> Easy Configuration <");
      RunPages(s);
      RestoreDosScreen(s);
      return 0;
    } catch (const WizardQuit& quit) {
      if (quit.restore_screen) RestoreDosScreen(s);
      return 0;
    } catch (const ui::StopRequest&) {
      // Asked to end from outside: a quit, nothing written.
      RestoreDosScreen(s);
      return 0;
    }
  } catch (const DosError& e) {
    return FatalErrorScreen(s, e.number(), e.place());
  } catch (const std::bad_alloc&) {
    return FatalErrorScreen(s, kErrorOutOfMemory, 0);
  } catch (const std::runtime_error&) {
    return FatalErrorScreen(s, kErrorInternal, 0);
  }
}

}  // namespace tv::setupwz
