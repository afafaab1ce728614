#include "telvig/shell/config_menu.h"

// The configuration menu keeps a picture of itself (all 25 rows) and puts it
// back at the start of every input cycle, so a click flash, an edit field or
// a sub-screen never leaves traces. Every item prints its label and value
// into a fixed slot; a redraw pads the slot with blanks so that a shorter
// value never leaves characters of a longer one behind.
//
// Values read from a hand-edited file that lie outside an item's range are
// shown as "?" characters in the value's place (a flag other than 0 and -1,
// a ring cadence, log-file mode, dial type or fallback outside its list, a
// number too wide for its digits). The first key press brings a cycling
// item back into range; a toggle of such a flag switches it off.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "line/config.h"
#include "line/schedules.h"
#include "telvig/telvig_state.h"
#include "telvig/shell/config_ring_timing.h"
#include "telvig/shell/config_schedule_editor.h"
#include "telvig/shell/shell_screen.h"
#include "ui/frames.h"
#include "ui/input.h"
#include "ui/line_editor.h"
#include "ui/toolkit.h"
#include "ui/video.h"

namespace tv {
namespace {

constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

constexpr char kMiddleDot = static_cast<char>(249);
constexpr char kSquare = static_cast<char>(254);

struct ItemPlace {
  char key;
  int row;
  int column;
  int slot;  // columns the item may use, value included
};

// Rows and columns of every item; the slot reaches at most column 79.
constexpr std::array<ItemPlace, 32> kItems = {{
    {'1', 5, 2, 38},  {'2', 6, 2, 38},  {'3', 7, 2, 38},  {'4', 8, 2, 38},
    {'5', 9, 2, 38},  {'6', 10, 2, 38}, {'7', 11, 2, 38}, {'8', 12, 2, 38},
    {'9', 13, 2, 38}, {'A', 14, 2, 38}, {'B', 15, 2, 38}, {'C', 16, 2, 38},
    {'D', 17, 2, 38}, {'E', 18, 2, 38}, {'F', 19, 2, 38}, {'G', 20, 2, 38},
    {'H', 21, 2, 38}, {'I', 22, 2, 38}, {'J', 5, 40, 40}, {'K', 6, 40, 40},
    {'L', 7, 40, 40}, {'M', 8, 40, 40}, {'N', 9, 40, 40}, {'O', 10, 40, 40},
    {'P', 11, 40, 40}, {'Q', 12, 40, 40}, {'R', 13, 40, 40}, {'S', 14, 40, 40},
    {'T', 15, 40, 40}, {'U', 16, 40, 40}, {'0', 23, 27, 27}, {'Z', 0, 0, 0},
}};

const ItemPlace* FindPlace(char key) {
  for (const ItemPlace& place : kItems) {
    if (place.key == key && place.row > 0) return &place;
  }
  return nullptr;
}

// The key string: the item number of a key is its position minus 1.
const std::string& KeyString() {
  static const std::string keys =
      std::string("0123456789ABCDEFGHIJKLMNOPQRSTU") + std::string(4, kSquare) + "Z";
  return keys;
}

int ItemOfKey(int key) {
  if (key <= 0 || key > 255) return -1;
  const std::size_t at = KeyString().find(static_cast<char>(key));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

std::string Unknown(int width) { return std::string(static_cast<std::size_t>(width), '?'); }

std::string YesNo(int flag) {
  if (flag == -1) return "Y";
  if (flag == 0) return "N";
  return "?";
}

std::string Digits(int value, int width) {
  const std::string text = std::to_string(value);
  if (value < 0 || text.size() > static_cast<std::size_t>(width)) return Unknown(width);
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// Characters width * v ... of a list such as " LLSSSL" (1-based v).
std::string Choice(const std::string& list, int width, int value, int count) {
  if (value < 1 || value > count) return Unknown(width);
  return list.substr(static_cast<std::size_t>(width * value - 1), static_cast<std::size_t>(width));
}

std::string RingChoice(const std::string& list, int value, int count) {
  return Choice(list, 2, value, count);
}

std::string Trained(const Configuration& c, int pattern) {
  return c.ring_timing_table[static_cast<std::size_t>(pattern - 1)][3] != kUntrainedTiming ? "Y"
                                                                                          : "N";
}

std::string DelayText(float delay) {
  // One digit, the point, one decimal, a half rounded up (.25 shows 0.3);
  // wider values do not fit the place.
  const double tenths = std::floor(static_cast<double>(delay) * 10.0 + 0.5);
  if (!(tenths >= 0 && tenths <= 99)) return "?.?";
  const int whole = static_cast<int>(tenths);
  return std::to_string(whole / 10) + "." + std::to_string(whole % 10);
}

std::string LastCharacters(const std::string& text, std::size_t count) {
  return text.size() <= count ? text : text.substr(text.size() - count);
}

// The init string between quotes; a hand-edited one too long for the row
// is cut so that the closing quote stays inside the frame.
std::string QuotedInit(const std::string& init) {
  constexpr std::size_t kRoom = 15;
  return "\"" + init.substr(0, kRoom) + "\"";
}

std::string NumberForm(int value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

std::string ItemText(const TelvigState& state, char key) {
  const Configuration& c = state.config;
  switch (key) {
    case '1': return "(1) Com Port : " + Digits(c.comport, 1);
    case '2':
      return "(2) Answ Mach Answers on " + Digits(c.answering_machine_answers_on_ring_count, 1) +
             " rings";
    case '3': return "(3) Log Answering Machine Calls : " + YesNo(c.log_answering_machine_calls);
    case '4': return "(4) Log All Calls : " + YesNo(c.log_all_calls);
    case '5': return "(5) Name of Log File : " + LastCharacters(c.log_file_name, 12);
    case '6':
      return "(6) Log File : " + Choice("    ResetSave Add  ", 5, c.reset_log_file, 3);
    case '7': return "(7) FG Color : " + Digits(c.foreground_color, 2);
    case '8': return "(8) BG Color :  " + Digits(c.background_color, 1);
    case '9': return "(9) Forwarding : " + YesNo(c.forwarding);
    case 'A': return "(A) Forwarding Schedule/Numbers";
    case 'B': return "(B) Notify : " + YesNo(c.notify);
    case 'C': return "(C) Notify Schedule/Numbers";
    case 'D': return "(D) Answer, Beep, Hangup : " + YesNo(c.answer_beep_hangup);
    case 'E': return "(E) A-B-H Schedule";
    case 'F': return "(F) Ring Cadence : " + RingChoice(" LLSSSL", c.ring_cadence, 3);
    case 'G': return "(G) LL Ring Config : " + Trained(c, 1);
    case 'H': return "(H) SS Ring Config : " + Trained(c, 2);
    case 'I': return "(I) SL Ring Config : " + Trained(c, 3);
    case 'J': return "(J) Find Modem";
    case 'K': return "(K) Extra Modem Init : " + QuotedInit(c.modem_init_string);
    case 'L': return "(L) Dial Modem : " + Choice("    Tone Pulse", 5, c.type_of_dial, 2);
    case 'M': return "(M) Wake Up Call : " + YesNo(c.wake_up);
    case 'N': return "(N) Wake up Call Schedule";
    case 'O': return "(O) Abort : " + YesNo(c.abort);
    case 'P': return "(P) Abort Schedule";
    case 'Q': return "(Q) Delay Adjustment " + DelayText(c.delay_adjust);
    case 'R': return "(R) Private Forwarding : " + YesNo(c.private_forwarding);
    case 'S': return "(S) Fallback to : " + RingChoice(" LLSS", c.fallback, 2);
    case 'T': return "(T) Max. Notify Attempts :" + NumberForm(c.maximum_notify_attempts);
    case 'U': return "(U) Min. Notify Attempts :" + NumberForm(c.minimum_notify_attempts);
    case '0': return "(0) Save & Exit Configure";
    default: return "";
  }
}

struct Menu {
  Machine& m;
  TelvigState& state;
  ui::CellBuffer picture;

  Screen& screen() { return m.screen; }
  Configuration& config() { return state.config; }
  int Normal() { return shell::NormalAttribute(state); }
  int Inverted() { return shell::InvertedAttribute(state); }

  void DrawItem(char key) {
    const ItemPlace* place = FindPlace(key);
    if (place == nullptr) return;
    std::string text = ItemText(state, key);
    if (text.size() < static_cast<std::size_t>(place->slot)) {
      text.resize(static_cast<std::size_t>(place->slot), ' ');
    }
    ui::PrintAt(screen(), place->row, place->column, text, Normal());
    screen().cursor_visible = false;
  }

  void SavePicture() { ui::SaveBox(screen(), 1, 1, 25, 80, picture); }

  void DrawItemList() {
    for (const ItemPlace& place : kItems) DrawItem(place.key);
    screen().cursor_visible = false;
    SavePicture();
  }

  void DrawTitle() {
    const Date today = m.clock.Today();
    const int weekday = std::clamp(today.weekday, 1, 7);
    const std::string title = std::string(1, '\x10') + " Configuration Menu " + kSquare + " " +
                              kDayNames[weekday - 1] + " " + TimeOfDayText(MinutesNow(m.clock)) +
                              " " + '\x11';
    ui::Frame3D(screen(), 1, 1, 24, 80, Normal(), 3);
    ui::PrintCentred(screen(), 3, 1, 80, title, Normal());
    ui::Frame3D(screen(), 2, 15, 3, 50, Normal(), -3);
  }

  // The key of a click: the item found on the clicked row, flashed.
  int KeyOfClick() {
    int row = 0, column = 0, buttons = 0;
    ui::MouseState(m, row, column, buttons);
    if (row <= 4) return 'Z';
    int first = 2, last = 79;
    if (row >= 5 && row <= 21) {
      if (column < 40) {
        last = 39;
      } else {
        first = 40;
      }
    }
    int left = 0, right = 0;
    for (int c = first; c <= last; ++c) {
      const int ch = screen().Get(row, c).ch;
      if (ch > 32 && ch < 179) {
        if (left == 0) left = c;
        right = c;
      }
    }
    if (left == 0) {
      left = 78;
      right = 79;
    }
    // Painted back as it was: an item is in the normal colours, but the
    // columns 78-79 of a click beside every item may be the frame's.
    ui::CellBuffer under;
    ui::SaveBox(screen(), row, left, 1, right - left + 1, under);
    ui::MouseHide(m);
    ui::PaintBox(screen(), row, left, 1, right - left + 1, Inverted());
    m.clock.Sleep(0.25);
    ui::RestoreBox(screen(), row, left, 1, right - left + 1, under);
    ui::MouseShow(m);
    return screen().Get(row, left + 1).ch;
  }

  // Waits for a key or a left click; returns the key in upper case.
  int NextKey() { return shell::NextKeyOrClick(m, state.mouse_present, [this] { return KeyOfClick(); }); }

  static int Toggled(int flag) { return flag == 0 ? -1 : 0; }

  static int Cycled(int value, int low, int high) {
    return (value < low || value >= high) ? low : value + 1;
  }

  std::string Edit(const std::string& text, int cursor, int row, int column, int maximum,
                   int width, char fill, const std::string& allowed) {
    ui::Toolkit tk(m, state.mouse_present);
    return ui::EditLine(tk, text, cursor, row, column, "", Normal(), maximum, width, Normal(),
                        static_cast<unsigned char>(fill), "\r", "", allowed, false);
  }

  void Print(int row, int column, const std::string& text) {
    ui::PrintAt(screen(), row, column, text, Normal());
    screen().cursor_visible = false;
  }

  void ChangeForeground() {
    Configuration& c = config();
    int fg = c.foreground_color + 1;
    if (fg == c.background_color) ++fg;
    if (fg > 15 || fg < 0) fg = 0;
    if (fg == c.background_color) ++fg;  // only for a background read as 0
    c.foreground_color = fg;
    Recolour();
  }

  void ChangeBackground() {
    Configuration& c = config();
    int bg = c.background_color + 1;
    if (bg == c.foreground_color || bg == 0) ++bg;
    if (bg > 7 || bg < 1) bg = 1;
    if (bg == c.foreground_color) ++bg;
    c.background_color = bg;
    screen().border = bg;
    Recolour();
  }

  // The whole menu in the new colours, the changed value with it; the
  // picture the cycles put back is taken again.
  void Recolour() {
    ui::PaintBox(screen(), 1, 1, 24, 80, Normal());
    DrawItemList();
  }

  // Carries out an item; false when the menu is to be left.
  bool CarryOut(int item) {
    Configuration& c = config();
    const char key = KeyString()[static_cast<std::size_t>(item)];
    switch (key) {
      case '0':
        WriteConfiguration(m.files, state.configuration_file_name, c);
        return false;
      case 'Z':
        return false;
      case '1': c.comport = Cycled(c.comport, 1, 4); break;
      case '2':
        c.answering_machine_answers_on_ring_count =
            Cycled(c.answering_machine_answers_on_ring_count, 0, 9);
        break;
      case '3':
        if (c.log_all_calls == 0) c.log_answering_machine_calls = Toggled(c.log_answering_machine_calls);
        break;
      case '4':
        c.log_all_calls = Toggled(c.log_all_calls);
        if (c.log_all_calls != 0) {
          c.log_answering_machine_calls = 0;
          DrawItem('3');
        }
        break;
      case '5': {
        // Typing goes on after the name; a name that fills the field exactly
        // starts on its last character instead.
        const std::string name = c.log_file_name;
        const int cursor = name.size() == 12 ? 12 : ui::kCursorAfterEnd;
        const std::string result = Edit(name, cursor, 9, 25, 64, 12, kMiddleDot, "");
        if (!result.empty()) c.log_file_name = result;
        Print(9, 25, std::string(12, ' '));
        Print(9, 25, LastCharacters(c.log_file_name, 12));
        return true;
      }
      case '6': c.reset_log_file = Cycled(c.reset_log_file, 1, 3); break;
      case '7': ChangeForeground(); return true;
      case '8': ChangeBackground(); return true;
      case '9':
        c.forwarding = Toggled(c.forwarding);
        if (c.forwarding != 0) {
          c.private_forwarding = 0;
          state.three_way_mode = false;
          DrawItem('R');
        }
        break;
      case 'A': EditSchedule(m, state, kForwardingSchedule); return true;
      case 'C': EditSchedule(m, state, kNotifySchedule); return true;
      case 'E': EditSchedule(m, state, kAnswerBeepHangupSchedule); return true;
      case 'N': EditSchedule(m, state, kWakeUpSchedule); return true;
      case 'P': EditSchedule(m, state, kAbortSchedule); return true;
      case 'B': c.notify = Toggled(c.notify); break;
      case 'D': c.answer_beep_hangup = Toggled(c.answer_beep_hangup); break;
      case 'M': c.wake_up = Toggled(c.wake_up); break;
      case 'O': c.abort = Toggled(c.abort); break;
      case 'F': c.ring_cadence = Cycled(c.ring_cadence, 1, 3); break;
      case 'G':
      case 'H':
      case 'I': {
        TimeRingPattern(m, state, key - 'G' + 1);
        ui::RestoreBox(screen(), 1, 1, 24, 80, picture);
        break;
      }
      case 'J': {
        FindModem(m, state);
        const ItemPlace* place = FindPlace('1');
        Print(place->row, 17, Digits(c.comport, 1));
        return true;
      }
      case 'K': {
        const std::string init = c.modem_init_string;
        const int cursor = static_cast<int>(init.size());
        c.modem_init_string = Edit(init, cursor, 6, 64, 10, 10, kSquare, "");
        Print(6, 63, std::string(13, ' '));
        break;
      }
      case 'L': c.type_of_dial = (c.type_of_dial == 2) ? 1 : 2; break;
      case 'Q': {
        const std::string result = Edit("", 0, 12, 61, 3, 3, kMiddleDot, "0123456789.");
        if (!result.empty()) c.delay_adjust = static_cast<float>(BasicNumberValue(result));
        break;
      }
      case 'R':
        c.private_forwarding = Toggled(c.private_forwarding);
        if (c.private_forwarding != 0) {
          c.forwarding = 0;
          DrawItem('9');
        }
        break;
      case 'S': c.fallback = (c.fallback == 2) ? 1 : 2; break;
      case 'T': c.maximum_notify_attempts = Cycled(c.maximum_notify_attempts, 1, 9); break;
      case 'U': {
        if (c.minimum_notify_attempts > c.maximum_notify_attempts) {
          c.minimum_notify_attempts = c.maximum_notify_attempts;
        }
        ++c.minimum_notify_attempts;
        if (c.minimum_notify_attempts > c.maximum_notify_attempts || c.minimum_notify_attempts < 1) {
          c.minimum_notify_attempts = 1;
        }
        break;
      }
      default:
        return true;  // the four squares: nothing beyond the cycle
    }
    DrawItem(key);
    return true;
  }

  void Run() {
    DrawTitle();
    DrawItemList();
    for (;;) {
      ui::RestoreBox(screen(), 1, 1, 25, 80, picture);
      if (state.mouse_present) ui::MouseShow(m);
      int item = -1;
      for (;;) {
        item = ItemOfKey(NextKey());
        if (item >= 0) break;
        Sound(m.speaker, 50, 3);
      }
      if (state.mouse_present) ui::MouseHide(m);
      SavePicture();
      Sound(m.speaker, 1000, 0.5);
      if (!CarryOut(item)) return;
      SavePicture();
    }
  }
};

}  // namespace

void ShowConfigurationMenu(Machine& machine, TelvigState& state) {
  Menu menu{machine, state, {}};
  menu.Run();
}

}  // namespace tv
