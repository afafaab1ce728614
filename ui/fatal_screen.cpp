/*
 * Fills a window with the report of a fatal error and then holds it until a key is waiting or a
 * stop is requested.
 */
#include "ui/fatal_screen.h"

#include "platform/basic_numbers.h"
#include "ui/toolkit.h"
#include "ui/windows.h"

namespace tv::ui {

void ShowFatalErrorScreen(Toolkit& tk, int window, const std::string& program, int number, int place,
                          const std::string& hint) {
  Machine& m = tk.m;
  // The PC timer ticks about 18.2 times a second, so one tick is roughly 0.055 seconds.
  constexpr double kTick = 1 / 18.2;
  m.speaker.Tone(100, kTick);
  ClearWindow(tk, window);
  m.speaker.Tone(100, kTick);
  WindowCentre(tk, window, 6, "An unrecoverable error has been detected with " + program + ".");
  // Numbers above 100 get the wording about compatibility; 100 and below put the problem down to
  // the program.
  if (number > 100) {
    WindowPrint(tk, window, 8, 3, "   This error seems to be a compatibility problem between some part of your");
    WindowPrint(tk, window, 9, 3, "system and the compiler used make " + program + " executable.");
  } else {
    WindowCentre(tk, window, 8, "This error appears to be a problem with " + program + " and not your system.");
  }
  WindowPrint(tk, window, 11, 3,
              "   Please report that an error" + BasicIntegerText(number) + " occurred in " + program +
                  " at address" + BasicIntegerText(place) + " to");
  WindowCentre(tk, window, 13, "the Telvigil maintainers through the project's issue tracker,");
  WindowCentre(tk, window, 15, "with the page you were on and the choices you made there.");
  if (!hint.empty()) WindowCentre(tk, window, 19, hint);
  // The wait is given a time 60 seconds ahead; if it ends with neither a key nor a stop request,
  // the loop simply waits again. The key is only tested for, not read.
  while (!m.keyboard.KeyWaiting() && !m.events.StopRequested()) {
    m.events.WaitInput(m.clock.Now() + 60.0, 0);
  }
}

}  // namespace tv::ui
