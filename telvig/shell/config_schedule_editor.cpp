/*
 * Lets the user edit one weekly schedule on a full screen and stores the result when the "0" key
 * leaves it. EditSchedule copies the schedule into an Editor, draws the screen, then loops:
 * NextKey waits for a key or turns a click into one, ScheduleCommand maps it to a command number,
 * and the Editor carries it out. Times and numbers change in the working copy and are written back
 * after the loop, while the dial message changes in the configuration at once. A day has to be
 * selected before its fields can be changed, because the Editor finds both the entry and the
 * screen row from it.
 */
#include "telvig/shell/config_schedule_editor.h"

// Seven day rows drawn from one template: the day head, the on time at
// column 32, the off time at column 52 and the telephone number at column
// 62. The digits on row 6 stand above the fields their keys change. A click
// on the selected day's row hits a field directly; a click anywhere else
// picks the line by the letter inside its leading brackets.

#include <algorithm>
#include <string>

#include "line/config.h"
#include "line/schedules.h"
#include "telvig/telvig_state.h"
#include "telvig/shell/shell_screen.h"
#include "ui/frames.h"
#include "ui/input.h"
#include "ui/line_editor.h"
#include "ui/toolkit.h"
#include "ui/video.h"

namespace tv {
namespace {

// The cast matters where char is signed: 254 does not fit, so FieldKey casts the screen cell the
// same way before comparing.
constexpr char kSquare = static_cast<char>(254);
constexpr char kDownArrowChar = 25;
constexpr const char* kNumberTemplate = "#-###-###-####";
constexpr const char* kNumberCharacters = ",!@W0123456789- ";
constexpr const char* kMessageCharacters = "0123456789,-*#!W@";
constexpr int kNumberWidth = 14;
constexpr int kMessageWidth = 20;
constexpr int kOnColumn = 32;
constexpr int kOffColumn = 52;
constexpr int kNumberColumn = 62;
constexpr int kMessageRow = 18;
constexpr int kMessageColumn = 47;

// Commands 1-6 are the digits above the time fields, so they need no names. Days are negative
// numbers, which leaves 1 to kCopy as the range that needs a selected day.
constexpr int kExit = 0;
constexpr int kNumber = 7;
constexpr int kReset = 8;
constexpr int kCopy = 9;
constexpr int kMessage = 10;

// The abort schedule shows and edits an off time alone: keys 1-3 are refused and the on part of
// each row is covered.
bool HasOnTime(int kind) { return kind != kAbortSchedule; }

// Each head is 13 characters long, so the fields after it line up at the fixed columns on all
// seven rows.
const char* const kDayHeads[7] = {"[A] \xC4\xC4 Sunday", "[B] \xC4\xC4 Monday",
                                  "[C] \xC4 Tuesday",    "[D] Wednesday",
                                  "[E]  Thursday",       "[F] \xC4\xC4 Friday",
                                  "[G]  Saturday"};

// Printed from column 6, the row puts its time pictures at columns 32 and 52 and the number at 62.
// Changing the length of any piece here also means changing the column constants and the click
// ranges in FieldKey.
std::string DayTemplate(int day) {
  const std::string sq(1, kSquare);
  return std::string(kDayHeads[day - 1]) + " " + sq + sq + " OnTime " + sq + " \\ \\:\\\\ " + sq +
         sq + " OffTime " + sq + " \\ \\:\\\\ " + sq + sq + " " + kNumberTemplate;
}

// The time in the title is the one passed in when the screen is drawn; it does not advance while
// editing. The forwarding title leaves it out.
std::string Title(int kind, const std::string& now) {
  switch (kind) {
    case kForwardingSchedule: return "\x10 Forwarding Schedule/Numbers \x11 ";
    case kNotifySchedule: return "\x10 Notify Schedule/Numbers \x11 " + now;
    case kAnswerBeepHangupSchedule: return "\x10 Answer, Beep, Hangup Schedule \x11 " + now;
    case kWakeUpSchedule: return "\x10 Wake Up Schedule/Numbers \x11 " + now;
    default: return "\x10 Abort Schedule \x11 " + now;
  }
}

// Hour and minute of a stored time; a time below 0 counts as 0.
void Split(int minutes, int& hour, int& minute) {
  const int t = std::max(0, minutes);
  hour = t / 60;
  minute = t % 60;
}

struct Editor {
  Machine& m;
  TelvigState& state;
  int kind;
  // Changes to times and numbers stay in this copy until EditSchedule writes them back.
  DaySchedule work;
  int day = 0;  // selected day, 0 none

  Screen& screen() { return m.screen; }
  int Normal() { return shell::NormalAttribute(state); }
  int Inverted() { return shell::InvertedAttribute(state); }
  void Print(int row, int column, const std::string& text) {
    ui::PrintAt(screen(), row, column, text, Normal());
  }
  void Cursor(int row, int column) {
    screen().cursor_row = row;
    screen().cursor_column = column;
  }
  // Needs a selected day: with day 0 the index would wrap far outside the table.
  ScheduleDay& Entry() { return work[static_cast<std::size_t>(day - 1)]; }
  // The week wraps: for Sunday (day 1) the entry above is Saturday at index 6; for Tuesday (day 3)
  // it is Monday at index 1.
  ScheduleDay& EntryAbove() { return work[static_cast<std::size_t>(day == 1 ? 6 : day - 2)]; }

  void DrawTime(int column, int minutes) { Print(6 + day, column, TimeOfDayText(minutes)); }

  // The field is blanked first, since a shorter number would leave the tail of the old one. A
  // number over 14 characters shows its first 14, and an empty one shows the template.
  void DrawNumber() {
    const std::string& number = Entry().number;
    Print(6 + day, kNumberColumn, std::string(kNumberWidth, ' '));
    Print(6 + day, kNumberColumn, number.empty() ? kNumberTemplate : number.substr(0, kNumberWidth));
  }

  // Only the notify schedule has the line's label; the message itself is
  // put back after an edit on every kind, where the edit field stood.
  void DrawMessage() {
    // Blanks columns 47 to 79, which leaves the frame at column 80 standing.
    Print(kMessageRow, kMessageColumn, std::string(80 - kMessageColumn, ' '));
    const std::string& message = state.config.notify_message;
    Print(kMessageRow, kMessageColumn,
          message.empty() ? "(none)" : message.substr(0, 80 - kMessageColumn));
  }

  // Order matters here: the full template goes down first, then the parts this kind does not use
  // are covered, and the stored values are printed last over the time pictures.
  void DrawScreen() {
    const int attr = Normal();
    ui::FillBox(screen(), 3, 1, 22, 80, ' ', attr);
    ui::Frame3D(screen(), 2, 15, 3, 50, attr, -3);
    ui::PrintCentred(screen(), 3, 1, 80, Title(kind, TimeText(m.clock.TimeOfDay())), attr);
    ui::Frame3D(screen(), 1, 1, 24, 80, attr, -3);
    Print(6, 4,
          "[0] \xC4\xC4\xC4\xC4 EXIT               1 23                4 56           7");
    for (int d = 1; d <= 7; ++d) Print(6 + d, 6, DayTemplate(d));
    std::string help = "Press A-G for day, 1-6 to set time, ";
    if (kind == kForwardingSchedule || kind == kNotifySchedule) help += "7 to set tel no, ";
    Print(15, 6, help + "ESC to reset time");
    if (kind == kForwardingSchedule || kind == kNotifySchedule) {
      Print(16, 6,
            std::string("              press ") + kDownArrowChar +
                " to copy above time/telephone number to this slot");
    }
    // Removes the number column, its "7" on row 6 and the squares at columns 59 and 60; 22 blanks
    // from column 58 end just before the frame.
    if (kind == kAnswerBeepHangupSchedule || kind == kAbortSchedule) {
      for (int row = 6; row <= 13; ++row) Print(row, 58, std::string(22, ' '));
    }
    // Covers columns 22 to 38, the on label and time, joining the squares on either side into one
    // bar.
    if (kind == kAbortSchedule) {
      for (int row = 7; row <= 13; ++row) Print(row, 22, std::string(17, kSquare));
    }
    if (kind == kNotifySchedule) {
      Print(kMessageRow, 12, "[8] Notify `Dial String Message' : ");
      DrawMessage();
    }
    // The drawing helpers work on the selected day, so the loop borrows that field and puts the
    // selection back afterwards.
    const int selected = day;
    for (day = 1; day <= 7; ++day) {
      if (HasOnTime(kind)) DrawTime(kOnColumn, Entry().on);
      DrawTime(kOffColumn, Entry().off);
      if (ScheduleHasNumbers(kind) && !Entry().number.empty()) DrawNumber();
    }
    day = selected;
    Cursor(6, 7);
    screen().cursor_visible = true;
  }

  // The pointer is hidden while the cells are repainted and is left shown; NextKey hides it again
  // once the click has been turned into a key.
  void Flash(int row, int left, int right) {
    if (state.mouse_present) ui::MouseHide(m);
    ui::PaintBox(screen(), row, left, 1, right - left + 1, Inverted());
    m.clock.Sleep(0.25);
    ui::PaintBox(screen(), row, left, 1, right - left + 1, Normal());
    if (state.mouse_present) ui::MouseShow(m);
  }

  // A click on a field of the selected day's row: its key, 0 when the
  // click does nothing, -1 when it is no field (the line rule applies).
  int FieldKey(int column) {
    struct Field {
      int left, right, key;
    };
    const Field fields[] = {{32, 34, '1'}, {36, 36, '2'}, {37, 37, '3'}, {52, 54, '4'},
                            {56, 56, '5'}, {57, 57, '6'}, {62, 79, '7'}};
    // The bar over the on time is made of squares, so without this test a click on it would count
    // as a reset below.
    if (kind == kAbortSchedule && column >= 22 && column <= 38) return 0;
    for (const Field& f : fields) {
      if (column < f.left || column > f.right) continue;
      // Asking ScheduleCommand keeps clicks under the same rules as keys: a field this kind lacks
      // gives 0, not a fall through to the line rule.
      if (ScheduleCommand(kind, f.key) == kNoScheduleCommand) return 0;
      Flash(6 + day, f.left, f.key == '7' ? kNumberColumn + kNumberWidth - 1 : f.right);
      return f.key;
    }
    // A click on one of the separator squares acts as ESC and resets the day's times.
    if (static_cast<char>(screen().Get(6 + day, column).ch) == kSquare) {
      Flash(6 + day, column, column);
      return 27;
    }
    return -1;
  }

  // A click on a line: the letter inside its leading brackets.
  int LineKey(int row) {
    // Finds the first and last visible characters between the frame columns. Codes 179 to 218 are
    // line-drawing characters and are skipped, so a row holding nothing else counts as blank.
    int left = 0, right = 0;
    for (int c = 2; c <= 79; ++c) {
      const int ch = screen().Get(row, c).ch;
      if (ch > 32 && (ch < 179 || ch > 218)) {
        if (left == 0) left = c;
        right = c;
      }
    }
    if (left == 0) return 0;
    Flash(row, left, right);
    // A row with text but no leading bracket still flashes, yet gives no key.
    if (screen().Get(row, left).ch != '[') return 0;
    const int key = UpperCase(screen().Get(row, left + 1).ch);
    if (key == '0' || key == '8' || (key >= 'A' && key <= 'G')) return key;
    return 0;
  }

  int KeyOfClick() {
    int row = 0, column = 0, buttons = 0;
    ui::MouseState(m, row, column, buttons);
    if (day != 0 && row == 6 + day) {
      const int key = FieldKey(column);
      if (key >= 0) return key;
    }
    return LineKey(row);
  }

  // The pointer is shown just for the wait, so the drawing that follows does not run into it.
  int NextKey() {
    if (state.mouse_present) ui::MouseShow(m);
    const int key = shell::NextKeyOrClick(m, state.mouse_present, [this] { return KeyOfClick(); });
    if (state.mouse_present) ui::MouseHide(m);
    return key;
  }

  // Run relies on a key listed in return_keys ending the edit with that key's text as the result.
  std::string Edit(const std::string& text, int row, int column, int maximum, int width,
                   const std::string& return_keys, const std::string& allowed) {
    ui::Toolkit tk(m, state.mouse_present);
    ui::LineField field = shell::PlainField(state, row, column, maximum, width);
    field.return_keys = return_keys;
    field.allowed = allowed;
    return ui::EditLine(tk, text, 1, field);
  }

  // Steps the hour and keeps the minutes: 605 (10:05) becomes 665 (11:05), and 1439 (23:59)
  // becomes 59 (00:59).
  void NextHour(int& minutes) {
    int hour = 0, minute = 0;
    Split(minutes, hour, minute);
    hour = hour >= 23 ? 0 : hour + 1;
    minutes = 60 * hour + minute;
  }

  // Wraps inside the hour without a carry: 655 (10:55) becomes 605 (10:05).
  void NextTens(int& minutes) {
    int hour = 0, minute = 0;
    Split(minutes, hour, minute);
    minute += 10;
    if (minute >= 60) minute -= 60;
    minutes = 60 * hour + minute;
  }

  // Steps the last digit alone: 639 (10:39) becomes 630 (10:30), with the tens unchanged.
  void NextUnits(int& minutes) {
    int hour = 0, minute = 0;
    Split(minutes, hour, minute);
    const int units = minute % 10;
    minute = minute - units + (units == 9 ? 0 : units + 1);
    minutes = 60 * hour + minute;
  }

  void DrawHour(int column, int minutes) {
    int hour = 0, minute = 0;
    Split(minutes, hour, minute);
    Print(6 + day, column, HourLabel(hour));
  }

  void DrawMinutes(int column, int minutes) {
    int hour = 0, minute = 0;
    Split(minutes, hour, minute);
    const char digits[3] = {static_cast<char>('0' + minute / 10 % 10),
                            static_cast<char>('0' + minute % 10), 0};
    Print(6 + day, column, digits);
  }

  // The caller must have selected a day, since the entry is looked up before the command is
  // examined.
  void Run(int command) {
    const int row = 6 + day;
    ScheduleDay& entry = Entry();
    if (command >= 1 && command <= 6) {
      // 1-3 change the on time, 4-6 the same places of the off time.
      int& minutes = command <= 3 ? entry.on : entry.off;
      const int column = command <= 3 ? kOnColumn : kOffColumn;
      // Both times share the three steps: command 5 gives (5 - 1) % 3 = 1, the tens of minutes of
      // the off time.
      switch ((command - 1) % 3) {
        case 0:
          NextHour(minutes);
          DrawHour(column, minutes);
          Cursor(row, column + 2);
          break;
        case 1:
          NextTens(minutes);
          DrawMinutes(column + 4, minutes);
          break;
        default:
          NextUnits(minutes);
          DrawMinutes(column + 4, minutes);
          Cursor(row, column + 5);
          break;
      }
      return;
    }
    switch (command) {
      // Clears the times; the telephone number stays.
      case kReset:
        entry.on = 0;
        entry.off = 0;
        if (HasOnTime(kind)) DrawTime(kOnColumn, 0);
        DrawTime(kOffColumn, 0);
        break;
      // Copies the times alone. The number above is taken over by pressing the down key inside the
      // number field.
      case kCopy:
        entry.on = EntryAbove().on;
        entry.off = EntryAbove().off;
        if (HasOnTime(kind)) DrawTime(kOnColumn, entry.on);
        DrawTime(kOffColumn, entry.off);
        break;
      case kNumber: {
        // The limit grows to the stored length, so a number longer than the field can be edited
        // without being cut.
        const int maximum = std::max(kNumberWidth, static_cast<int>(entry.number.size()));
        const std::string result = Edit(entry.number, row, kNumberColumn, maximum, kNumberWidth,
                                        ui::KeyText(kKeyDown), kNumberCharacters);
        entry.number = result == ui::KeyText(kKeyDown) ? EntryAbove().number : result;
        DrawNumber();
        break;
      }
      default: break;
    }
  }

  void EditMessage() {
    std::string& message = state.config.notify_message;
    const int maximum = std::max(kMessageWidth, static_cast<int>(message.size()));
    const std::string result =
        Edit(message, kMessageRow, kMessageColumn, maximum, kMessageWidth, "", kMessageCharacters);
    // An empty result keeps the old message, unlike a number, which an empty result clears.
    if (!result.empty()) message = result;
    DrawMessage();
  }
};

}  // namespace

// Letters become negative day numbers, so "C" gives -3; other accepted keys give a command from 0
// to 10. Keys for fields this kind does not have are refused here, which covers the keyboard and
// clicks alike.
int ScheduleCommand(int kind, int key) {
  if (key >= 'A' && key <= 'G') return -(key - 'A' + 1);
  if (key == '0') return kExit;
  if (key == 27) return kReset;
  if (key == '8') return kMessage;
  if (key == kKeyDown || key == kDownArrowChar) return kCopy;
  if (key >= '1' && key <= '7') {
    const int command = key - '0';
    if (command == kNumber && !ScheduleHasNumbers(kind)) return kNoScheduleCommand;
    if (command <= 3 && !HasOnTime(kind)) return kNoScheduleCommand;
    return command;
  }
  return kNoScheduleCommand;
}

void EditSchedule(Machine& machine, TelvigState& state, int kind) {
  // Relies on the forwarding kind having the lowest number and the abort kind the highest.
  if (kind < kForwardingSchedule || kind > kAbortSchedule) return;
  DaySchedule& schedule = ScheduleOfKind(state.config, kind);
  Editor editor{machine, state, kind, schedule, 0};
  Screen& screen = machine.screen;
  ui::CellBuffer saved;
  ui::SaveBox(screen, 1, 1, 25, 80, saved);
  const int saved_row = screen.cursor_row;
  const int saved_column = screen.cursor_column;

  editor.DrawScreen();
  for (;;) {
    const int command = ScheduleCommand(kind, editor.NextKey());
    // Has to come before the sign test below, which takes any negative command as a day.
    if (command == kNoScheduleCommand) continue;
    if (command == kExit) break;
    // Fields, reset and copy wait for a selected day; the message command lies above this range
    // and works without one.
    if (command >= 1 && command <= kCopy && editor.day == 0) continue;
    Sound(machine.speaker, 1000, 0.5);
    if (command < 0) {
      editor.day = -command;
      // The day head starts at column 6 with its bracket, so column 7 is the letter.
      editor.Cursor(6 + editor.day, 7);
    } else if (command == kMessage) {
      editor.EditMessage();
    } else {
      editor.Run(command);
    }
  }

  // Numbers are written back just for kinds that have them; for the others the stored ones stay
  // untouched.
  for (std::size_t d = 0; d < schedule.size(); ++d) {
    schedule[d].on = editor.work[d].on;
    schedule[d].off = editor.work[d].off;
    if (ScheduleHasNumbers(kind)) schedule[d].number = editor.work[d].number;
  }
  ui::RestoreBox(screen, 1, 1, 25, 80, saved);
  screen.cursor_row = saved_row;
  screen.cursor_column = saved_column;
  screen.cursor_visible = false;
}

}  // namespace tv
