// Start-up in the DOS program's order. On this machine the DOS screen is
// saved by the platform itself (the terminal's own screen lies under the
// program's), so start-up only has to leave the DOS screen alone until the
// program screen is first shown; the help screen is printed on that DOS
// screen and therefore stays readable after the program ends.

#include "telvig/shell/startup.h"

#include <cstdlib>

#include <exception>

#include "line/config.h"
#include "telvig/shell/command_line.h"
#include "telvig/shell/failure.h"
#include "telvig/shell/help_screen.h"
#include "telvig/shell/shell_screen.h"
#include "ui/input.h"
#include "ui/video.h"

namespace tv {
namespace {

void ClearInColours(Machine& m, const TelvigState& state) {
  const int attr = shell::NormalAttribute(state);
  m.screen.border = state.config.background_color & 15;
  ui::FillBox(m.screen, 1, 1, Screen::kRows, Screen::kColumns, ' ', attr);
  m.screen.cursor_row = 1;
  m.screen.cursor_column = 1;
}

// The ordinary way out: ports closed, the DOS screen back, the code last
// chosen.
int LeaveToDos(Machine& m, const TelvigState& state) {
  CloseAllFiles(m);
  m.screen.RestoreDosScreen();
  return state.exit_code;
}

// Ends the program after a failure that reached the top: a missing port
// shows its line first, everything else gets the fatal report.
int HandleFailure(Machine& m, TelvigState& state, const TelvigScreens& screens, const DosError& failure) {
  if (failure.number() == kDeviceUnavailable) {
    try {
      if (screens.port_not_found) screens.port_not_found(m, state, state.config.comport);
      return LeaveToDos(m, state);
    } catch (const TelvigExit& exit) {
      return exit.exit_code;
    } catch (const ui::StopRequest&) {
      m.screen.RestoreDosScreen();
      return state.exit_code;
    } catch (const DosError& second) {
      // A failure inside the handler is fatal.
      ReportFatalFailure(m, second.number(), second.place(), second.detail());
      return kExitFatal;
    }
  }
  ReportFatalFailure(m, failure.number(), failure.place(), failure.detail());
  return kExitFatal;
}

}  // namespace

StartUpResult StartTelvig(Machine& m, const std::string& command_tail, TelvigState& state,
                          const TelvigScreens& screens) {
  // The DOS screen stays where it is; the program screen starts clear
  // and no port is open.
  ui::FillBox(m.screen, 1, 1, Screen::kRows, Screen::kColumns, ' ', 7);
  CloseAllFiles(m);
  // Defaults.
  SetConfigurationDefaults(state.config);
  state.wake_up_dial_tail = kWakeUpDialTail;
  // The failure handler is RunTelvig's catch blocks, already in force.
  // Command line and words.
  state.command_line = CommandLineOfTail(command_tail);
  state.command_words = SplitCommandWords(state.command_line);
  // Local alarm (read with the other switches below) and the version.
  state.version_text = kTelvigVersionText;
  // Help: nothing else is done and the DOS screen keeps the help text.
  if (HelpRequested(state.command_line)) {
    ShowHelpScreen(m, state.version_text);
    return StartUpResult::kHelpShown;
  }
  // Switches and the configuration file name.
  ReadSwitches(state);
  // The settings of the environment (ring source, caller ID, event command).
  std::vector<std::string> problems;
  state.line_settings = ReadLineSettings([](const char* name) { return std::getenv(name); }, problems);
  if (m.background != nullptr) {
    for (const std::string& problem : problems) m.background->Notice(problem);
  }
  // Day of the week.
  state.weekday = m.clock.Today().weekday;
  // The configuration file, when there is one.
  ReadConfiguration(m.files, state.configuration_file_name, state.config);
  // Colours and border.
  ClearInColours(m, state);
  // First run: the marker's archive bit, cleared once seen. An unattended
  // start ("/G:M", or no one to answer the introduction's key wait) leaves
  // the introduction, and the bit, for the next interactive start.
  const int attributes = m.files.ProgramAttributes();
  const bool attended = m.keyboard.Attended();
  const bool first_run = attributes != 0 && attended && !state.monitoring_start_up_request;
  if (first_run) {
    try {
      m.files.SetProgramAttributes(0);
    } catch (const DosError&) {
      // An unwritable marker only means the introduction shows again.
    }
  }
  if (attended && (IntroRequested(state.command_line) || first_run) && screens.introduction) {
    screens.introduction(m, state);
  }
  // Colours again: the introduction leaves its own screen behind.
  ClearInColours(m, state);
  // Mouse, kept inside the menu area.
  state.mouse_present = ui::MouseStart(m, 3, 2, 21, 68);
  return StartUpResult::kReady;
}

int RunTelvig(Machine& m, const std::string& command_tail, const TelvigScreens& screens) {
  TelvigState state;
  // Stopped, TELVIG would leave calls unwatched: kill -TSTP is ignored as
  // the suspend key is.
  m.events.IgnoreSuspend();
  try {
    if (StartTelvig(m, command_tail, state, screens) == StartUpResult::kHelpShown) return 0;
    if (screens.main_menu) screens.main_menu(m, state);
    return LeaveToDos(m, state);
  } catch (const TelvigExit& exit) {
    return exit.exit_code;
  } catch (const ui::StopRequest&) {
    // Asked to end from outside (SIGTERM, ...): leave as the menu would.
    return LeaveToDos(m, state);
  } catch (const DosError& failure) {
    return HandleFailure(m, state, screens, failure);
  } catch (const std::exception& failure) {
    ReportFatalFailure(m, ErrorNumberOf(failure), kPlaceUnknown);
    return kExitFatal;
  }
}

}  // namespace tv
