// The schedule page, the colour chooser and the yes/no pair.
//
// The schedule page steps digits instead of taking typed times: each of
// buttons 1-8 changes one part of the start or end time of the day set on
// show, so no time it offers can be out of range.

#include <string>

#include "line/schedules.h"
#include "setupwz/pieces.h"
#include "ui/buttons.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace tv::setupwz {
namespace {

// Lets the user set weekend and weekday times by pressing buttons, and adds the colour and yes/no
// buttons for other pages. RunScheduleStep writes the heading, makes a placement, marks the
// numbers as blank and calls SchedulePage, then empties the numbers still marked. SchedulePage
// splits each time into hour and minute, steps the parts in a working copy and joins them again at
// the end. Its key tests depend on the order in which the buttons are added.
constexpr const char* kBlankNumber = "   <blank>    ";
// Also the length of kBlankNumber, so the mark and a typed number fill the same columns.
constexpr int kNumberLength = 14;

// Hour and minute of one time of a day set.
struct TimeParts {
  int hour = 0;
  int minute = 0;
};

TimeParts Split(int minutes) {
  int hour = -1, minute = 0;
  std::string label;
  // Only the hour and minute are kept; ShowTime makes its own label from the hour.
  SplitTimeOfDay(minutes, hour, minute, label);
  return {hour, minute};
}

struct DaySet {
  TimeParts start;
  TimeParts end;
  std::string number;
};

// Button 1-4 (start) or 5-8 (end) on one time.
void Step(TimeParts& t, int key) {
  // Each key wraps its own part and never carries into another, so a time that starts in range
  // stays in range.
  switch (key) {
    case 1: t.hour = t.hour == 23 ? 0 : t.hour + 1; break;
    // Steps the tens digit: 55 + 10 passes 59, so 55 - 50 = 5, with the units unchanged.
    case 2: t.minute = t.minute + 10 > 59 ? t.minute - 50 : t.minute + 10; break;
    // A units digit of 9 goes back to 0: the tens stay.
    case 3: t.minute = t.minute % 10 == 9 ? t.minute - 9 : t.minute + 1; break;
    // Swaps AM and PM: 9 becomes 21, and 21 goes back to 9.
    case 4: t.hour = t.hour + 12 > 23 ? t.hour - 12 : t.hour + 12; break;
    default: break;
  }
}

// The four buttons show the parts that keys 1-4 of Step change, in the same order.
void ShowTime(WizardState& s, int first_button, const TimeParts& t) {
  const std::string label = HourLabel(t.hour);
  // Takes the last two characters; a shorter label would make the subtraction wrap and substr
  // throw.
  ui::SetButtonLine(s.tk, first_button, 1, 3, label.substr(label.size() - 2));
  ui::SetButtonLine(s.tk, first_button + 1, 1, 2, std::string(1, static_cast<char>('0' + t.minute / 10)));
  ui::SetButtonLine(s.tk, first_button + 2, 1, 2, std::string(1, static_cast<char>('0' + t.minute % 10)));
  ui::SetButtonLine(s.tk, first_button + 3, 1, 3, t.hour < 12 ? "AM" : "PM");
}

std::string PadOrCut(std::string text) {
  // resize both pads with blanks and cuts at 14, so a new number covers all of a longer old one.
  text.resize(kNumberLength, ' ');
  return text;
}

}  // namespace

// Yes comes first, so on a page without earlier buttons it is 1 and No is 2, as the callers test.
void YesNoButtons(WizardState& s, int row) {
  ui::AddButton(s.tk, row, 33, "Y|Yes", 1, false);
  ui::AddButton(s.tk, row, 40, "N|No", 1, false);
}

void ColourChooser(WizardState& s, int row, int set) {
  struct Choice {
    const char* name;
    int column;
    // Both sets are on the screen together, so a colour needs a different key in each: L for a
    // blue background, U for a blue foreground.
    char background_key;
    char foreground_key;
  };
  // The order carries the colour numbers, Blue as 1 to White as 7, because the Colours page
  // derives them from button numbers.
  static const Choice kChoices[] = {
      {"Blue", 15, 'L', 'U'},   {"Green", 23, 'G', 'E'}, {"LtBlue", 32, 'T', 'B'},
      {"Red", 42, 'R', 'D'},    {"Violet", 49, 'V', 'I'}, {"Brown", 59, 'O', 'N'},
      {"White", 68, 'W', 'H'},
  };
  const bool foreground = set == 1;
  // Added first so that the foreground set starts at colour 0; the background set has no black and
  // starts at 1.
  if (foreground) ui::AddButton(s.tk, row, 6, "K|Black", 1, false);
  for (const Choice& c : kChoices) {
    const char key = foreground ? c.foreground_key : c.background_key;
    ui::AddButton(s.tk, row, c.column, std::string(1, key) + "|" + c.name, 1, false);
  }
}

void SchedulePage(WizardState& s, bool numbers, int& weekend_start, int& weekend_end,
                  int& weekday_start, int& weekday_end, std::string& weekend_number,
                  std::string& weekday_number) {
  const RecordPlacement& p = s.placement;
  // The first row below the text: RunScheduleStep's placement gives 3 + 2 * 3 = 9.
  const int a = p.top + p.count * p.spacing;
  const int b = a + p.spacing;
  static const char* const kDigitLabels[] = {"1\\1  ", "2\\2  ", "3\\3  ", "4\\4  ",
                                             "5\\5  ", "6\\6  ", "7\\7  ", "8\\8  "};
  for (int i = 0; i < 8; ++i) {
    // Buttons 1-4 set the start time and 5-8 the end time, at columns 29, 37, 45 and 53.
    ui::AddButton(s.tk, i < 4 ? a : b, 29 + 8 * (i % 4), kDigitLabels[i], 1, false);
  }
  const int sets_row = p.top + (p.count + 2) * p.spacing;
  ui::AddButton(s.tk, sets_row, 27, "S|Sat & Sun", 1, false);
  ui::AddButton(s.tk, sets_row, 40, "M|Mon - Fri", 1, false);
  ui::AddButton(s.tk, b + 3, 53, "Q\\Quit| /Schedule", 1, false);
  const int number_row = p.top + (p.count + 3) * p.spacing;
  // Added last, as number 12, so that buttons 1-11 keep their numbers when there is no telephone
  // button.
  if (numbers) ui::AddButton(s.tk, number_row, 0, "T\\Telephone|                /Number(s)", 2, false);
  const int text_colour = s.m.screen.Get(p.top + 1, 35).attr;
  ui::PrintAt(s.m.screen, a + 1, 34, ":", text_colour);
  ui::PrintAt(s.m.screen, b + 1, 34, ":", text_colour);
  ui::PrintAt(s.m.screen, a + 1, 17, "Start Time", text_colour);
  ui::PrintAt(s.m.screen, b + 1, 17, "  End Time", text_colour);

  DaySet weekend{Split(weekend_start), Split(weekend_end), weekend_number};
  DaySet weekday{Split(weekday_start), Split(weekday_end), weekday_number};
  bool weekday_shown = true;
  // A working copy: changes reach `weekday` or `weekend` only on a switch or on quit.
  DaySet shown = weekday;
  int key = 0;
  do {
    ShowTime(s, 1, shown.start);
    ShowTime(s, 5, shown.end);
    // The button of the set on show stays down, which is why keys 9 and 10 skip the
    // press-and-release below.
    ui::PressDown(s.tk, weekday_shown ? 10 : 9, false);
    ui::ReleaseButton(s.tk, weekday_shown ? 9 : 10, false);
    if (numbers) ui::SetButtonLine(s.tk, 12, 2, 2, shown.number);
    key = ui::WaitButton(s.tk);
    if (key != 9 && key != 10) ui::PressAndRelease(s.tk, key, false);
    if (key >= 1 && key <= 4) {
      Step(shown.start, key);
    } else if (key >= 5 && key <= 8) {
      // Step knows only keys 1-4, so 5-8 are moved down by 4.
      Step(shown.end, key - 4);
    } else if (key == 9 && weekday_shown) {
      // Save the copy before loading the other set, or its changes are lost. Pressing the button
      // of the set already on show changes nothing.
      weekday = shown;
      shown = weekend;
      weekday_shown = false;
    } else if (key == 10 && !weekday_shown) {
      weekend = shown;
      shown = weekday;
      weekday_shown = true;
    } else if (key == 12 && numbers) {
      const ui::LineField field =
          PageField(number_row + 2, 33, "", kNumberLength, kNumberLength, 250);
      shown.number = PadOrCut(ui::EditLine(s.tk, shown.number, ui::kCursorAfterEnd, field));
    }
  } while (key != 11);
  (weekday_shown ? weekday : weekend) = shown;

  // The copy has been written back by now, so both sets are complete: 17 and 15 give 60 * 17 + 15
  // = 1035.
  weekend_start = 60 * weekend.start.hour + weekend.start.minute;
  weekend_end = 60 * weekend.end.hour + weekend.end.minute;
  weekday_start = 60 * weekday.start.hour + weekday.start.minute;
  weekday_end = 60 * weekday.end.hour + weekday.end.minute;
  weekend_number = weekend.number;
  weekday_number = weekday.number;
  if (numbers) ui::RemoveButton(s.tk, 12);
  for (int n = 1; n <= 11; ++n) ui::RemoveButton(s.tk, n);
}

void RunScheduleStep(WizardState& s, const std::string& first_line, const std::string& second_line,
                     bool numbers, WizardSchedule& schedule) {
  ui::WindowCentre(s.tk, s.window, 3, first_line);
  if (!second_line.empty()) ui::WindowCentre(s.tk, s.window, 4, second_line);
  ui::WindowCentre(s.tk, s.window, 6, "[KEY] or click - Quit");
  // No text record stands behind these lines, so the placement is made by hand for SchedulePage.
  // It stays in force afterwards, until the next ShowRecord.
  s.placement = RecordPlacement{3, s.placement.column, 2, 3};
  if (numbers) {
    schedule.weekend_number = kBlankNumber;
    schedule.weekday_number = kBlankNumber;
  }
  SchedulePage(s, numbers, schedule.weekend_start, schedule.weekend_end, schedule.weekday_start,
               schedule.weekday_end, schedule.weekend_number, schedule.weekday_number);
  for (std::string* number : {&schedule.weekend_number, &schedule.weekday_number}) {
    // Looks for the word alone, so the blanks around it do not matter.
    if (number->find("blank") != std::string::npos) number->clear();
  }
  ui::ClearWindow(s.tk, s.window);
}

}  // namespace tv::setupwz
