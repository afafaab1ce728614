/*
 * Runs the home screen as an endless cycle around one saved picture. ShowMainMenu draws the
 * picture once, saves it without buttons, and in each cycle puts it back, adds the buttons, asks
 * ChooseButton and runs the choice. Configuration and monitoring come back to the loop, unless
 * monitoring ends the program; the ways out go through EndWithCode. The flag
 * monitoring_start_up_request in the state stands in for the first choice and has to be cleared
 * before the next cycle.
 */
#include "telvig/shell/main_menu.h"

#include <vector>

#include "telvig/telvig_state.h"
#include "telvig/monitor/event_command.h"
#include "telvig/monitor/journal_lines.h"
#include "telvig/monitor/monitor.h"
#include "telvig/shell/config_menu.h"
#include "telvig/shell/past_abort.h"
#include "telvig/shell/port_message.h"
#include "telvig/shell/shell_screen.h"
#include "telvig/shell/status_screen.h"
#include "telvig/shell/text_panels.h"
#include "ui/buttons.h"
#include "ui/frames.h"
#include "ui/video.h"

namespace tv {
namespace {

using shell::NormalAttribute;

// The values are the button numbers, so they have to follow the order of the AddButton calls in
// ShowMainMenu.
enum Choice { kConfigure = 1, kBeginMonitoring = 2, kReturnToDos = 3 };

constexpr double kHeadingRevealDelay = 0.5;

int ChooseButton(ui::Toolkit& tk, TelvigState& state) {
  // Returns with the buttons still standing and no press shown; BeginMonitoring covers them by
  // restoring the picture.
  if (state.monitoring_start_up_request) return kBeginMonitoring;
  int choice = 0;
  while (choice < kConfigure || choice > kReturnToDos) choice = ui::WaitButton(tk);
  ui::PressAndRelease(tk, choice, false);
  for (int button = 1; button <= 3; ++button) ui::RemoveButton(tk, button);
  return choice;
}

// Returning from here means going back to the menu; every other outcome leaves through
// EndWithCode.
void BeginMonitoring(Machine& m, TelvigState& state, ui::Toolkit& tk,
                     const ui::CellBuffer& picture) {
  // The abort-time message is shown over the menu picture.
  ui::RestoreBox(m.screen, 1, 1, Screen::kRows, Screen::kColumns, picture);
  switch (shell::CheckPastAbortTime(m, state)) {
    case shell::PastAbort::kBackToMenu: return;
    case shell::PastAbort::kEndProgram:
      // The abort is reported first, since nothing after EndWithCode is reached. That is also why
      // this case needs no break.
      monitor::ReportEvent(m, monitor::EventContext{state.line_settings.on_event, {}, {}, {}}, "abort",
                           monitor::AbortFacts(state.exit_code));
      EndWithCode(m, state, state.exit_code);
    case shell::PastAbort::kNotPassed: break;
  }
  // The request counts once. Left set, it would make ChooseButton start monitoring again at each
  // return to the menu.
  state.monitoring_start_up_request = false;
  const int normal = NormalAttribute(state);
  shell::DrawMonitoringScreen(m.screen, normal);
  shell::StatusScreen panels(tk, normal);
  const monitor::MonitorResult result = monitor::RunMonitor(m, state, panels);
  // The panels are gone with the screen the next cycle puts back.
  ui::ClearButtons(tk);
  // Started unattended, with no one to use the menu: the program ends where
  // it would go back to it, a missing modem port as a failure.
  if (!result.end_program && !m.keyboard.Attended()) {
    if (result.port_missing) monitor::JournalPortMissing(m, state.config.comport);
    EndWithCode(m, state, result.port_missing ? monitor::kExitUnattendedPortMissing : 0);
  }
  if (result.port_missing) {
    shell::ShowPortNotFound(m, state.config.comport, state.config.background_color);
  }
  if (result.end_program) EndWithCode(m, state, result.exit_code);
}

[[noreturn]] void ReturnToDos(Machine& m, TelvigState& state) {
  ui::FillBox(m.screen, 1, 1, Screen::kRows, Screen::kColumns, ' ', NormalAttribute(state));
  // The border lies outside the character cells, so the fill does not reach it.
  m.screen.border = 0;
  EndWithCode(m, state, 0);
}

}  // namespace

std::string MainMenuStatusLine(bool mouse_present) {
  return std::string("Press High-Lighted Key ") +
         (mouse_present ? "or Click on Button with Mouse" : "on Button");
}

void DrawMainMenuPicture(ui::Toolkit& tk, const TelvigState& state) {
  Machine& m = tk.m;
  const int normal = NormalAttribute(state);
  m.screen.cursor_row = 1;
  m.screen.cursor_column = 1;
  ui::Frame3D(m.screen, 1, 1, 24, 80, normal, 3);

  const std::string tag = std::string("    ") + kMainMenuTagLine + "    ";
  // In code page 437 these two codes are triangles pointing right and left, towards the title.
  const std::string title = std::string(1, '\x10') + "   M A I N   M E N U   " + '\x11';
  shell::TextPanel heading =
      shell::MakeTextPanel(2, 11, {"|Telvigil " + state.version_text, "|" + tag, "|" + title},
                           normal);
  // The empty frame stands for half a second before its lines appear. As the menu loop restores a
  // saved picture, this delay comes once and not in every cycle.
  shell::DrawPanelFrame(m.screen, heading);
  shell::HoldScreen(m, kHeadingRevealDelay);
  shell::RevealPanelLines(m, heading);

  if (tk.mouse_present) {
    ui::Frame3D(m.screen, 3, 71, 3, 8, normal, -3);
    ui::PrintAt(m.screen, 4, 72, " *MD* ", normal);
  }
  ui::PrintCentred(m.screen, 22, 1, 80, MainMenuStatusLine(tk.mouse_present), normal);
  // Drawn around the text already in row 22. Its 56 columns leave 54 inside, enough for the longer
  // status line of 52 characters.
  ui::Frame3D(m.screen, 21, 12, 3, 56, normal, -3);
}

void ShowMainMenu(Machine& m, TelvigState& state) {
  ui::Toolkit tk(m, state.mouse_present);
  DrawMainMenuPicture(tk, state);
  ui::CellBuffer picture;
  ui::SaveBox(m.screen, 1, 1, Screen::kRows, Screen::kColumns, picture);

  for (;;) {
    // The screens run in the last cycle have drawn over the picture, so it is put back before the
    // buttons are added.
    ui::RestoreBox(m.screen, 1, 1, Screen::kRows, Screen::kColumns, picture);
    ui::ClearButtons(tk);
    ui::AddButton(tk, 8, 0, "C|Configure", 2, false);
    ui::AddButton(tk, 12, 0, "M|Begin|Monitoring", 2, false);
    ui::AddButton(tk, 17, 0, "D|Return|To DOS", 2, false);
    const int choice = ChooseButton(tk, state);
    // Clears rows 3 to 24; the top two rows stay.
    ui::FillBox(m.screen, 3, 1, 22, 80, ' ', NormalAttribute(state));
    switch (choice) {
      case kConfigure: ShowConfigurationMenu(m, state); break;
      case kBeginMonitoring: BeginMonitoring(m, state, tk, picture); break;
      case kReturnToDos: ReturnToDos(m, state);
    }
  }
}

}  // namespace tv
