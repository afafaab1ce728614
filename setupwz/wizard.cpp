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
#include "ui/fatal_screen.h"
#include "ui/input.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace tv::setupwz {
namespace {

// BASIC error numbers for failures that are not DOS errors.
constexpr int kErrorOutOfMemory = 7;
constexpr int kErrorInternal = 51;

int FatalErrorScreen(WizardState& s, int number, int place) {
  ui::ShowFatalErrorScreen(s.tk, s.window, "SETUPWZ", number, place,
                           "Hint: Use the Configuration Menu from Telvigil<tm> instead!");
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
