#pragma once
// The pieces of SETUPWZ that are more than a row of buttons: the schedule
// page, the colour chooser, the yes/no pair, the modem search and the timing
// of one ringing pattern; and the two output files.

#include <string>

#include "setupwz/wizard.h"
#include "ui/line_editor.h"

namespace tv::setupwz {

// An edit field of the pages: prompt in the page colour, the field in the
// field colour, ended by Enter.
inline ui::LineField PageField(int row, int column, const std::string& prompt, int maximum, int width,
                               int fill) {
  ui::LineField field;
  field.row = row;
  field.column = column;
  field.prompt = prompt;
  field.prompt_colour = kPageColour;
  field.maximum = maximum;
  field.width = width;
  field.field_colour = kFieldColour;
  field.fill = fill;
  field.exit_keys = "\r";
  return field;
}

// The schedule step: the lines above the page, then SchedulePage with the
// defaults; leaves the times and (with numbers) the numbers in `schedule`.
// An untouched number comes back empty.
void RunScheduleStep(WizardState& s, const std::string& first_line, const std::string& second_line,
                     bool numbers, WizardSchedule& schedule);

// The page proper: the four times (and the two numbers beside them) go in
// and come out. Runs until its quit button is chosen.
void SchedulePage(WizardState& s, bool numbers, int& weekend_start, int& weekend_end,
                  int& weekday_start, int& weekday_end, std::string& weekend_number,
                  std::string& weekday_number);

// set 1: the foreground set (8 buttons, Black first); any other value: the
// background set (7 buttons).
void ColourChooser(WizardState& s, int row, int set);

// "Y|Yes" and "N|No".
void YesNoButtons(WizardState& s, int row);

// Searches COM1-COM4 twice; sets answers.port, or ends the run (WizardQuit
// without restoring the screen) after the second failed round.
void ModemSearchPage(WizardState& s);

// Times pattern 1-3 on the found port; a key before the call leaves the row.
void TimeRingPattern(WizardState& s, int pattern);

// NOTES.TV, or the printer.
void WriteNotes(WizardState& s, bool printer);

// PRIVATE.CFG in the configuration file's format.
void WritePrivateConfiguration(WizardState& s);

// How often a device I/O error (57) is retried before it counts as fatal.
inline constexpr int kDeviceRetries = 10;
inline constexpr double kDeviceRetryPause = 0.5;

}  // namespace tv::setupwz
