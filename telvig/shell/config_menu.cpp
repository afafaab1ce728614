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

struct Menu;
struct MenuItem;
const MenuItem* FindItem(int key);

// What is left to do once an item has been carried out.
enum class After {
  kRedrawItem,  // print the item with its new value
  kNothing,     // the item's action drew what changed
  kLeave,       // leave the menu
};

// One item of the menu: its key, the slot it is printed in, its text and
// what choosing it does. The table below is the whole menu.
struct MenuItem {
  char key;
  int row;  // 0: not printed
  int column;
  int slot;  // columns the item may use, value included; at most to column 79
  std::string (*text)(const Configuration&);
  After (*choose)(Menu&);
};

int Toggled(int flag) { return flag == 0 ? -1 : 0; }

int Cycled(int value, int low, int high) {
  return (value < low || value >= high) ? low : value + 1;
}

struct Menu {
  Machine& m;
  TelvigState& state;
  ui::CellBuffer picture;

  Screen& screen() { return m.screen; }
  Configuration& config() { return state.config; }
  int Normal() { return shell::NormalAttribute(state); }
  int Inverted() { return shell::InvertedAttribute(state); }

  void DrawItem(char key);
  void DrawItemList();

  void SavePicture() { ui::SaveBox(screen(), 1, 1, 25, 80, picture); }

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
  int NextKey() {
    return shell::NextKeyOrClick(m, state.mouse_present, [this] { return KeyOfClick(); });
  }

  std::string Edit(const std::string& text, int cursor, int row, int column, int maximum, int width,
                   char fill, const std::string& allowed) {
    ui::Toolkit tk(m, state.mouse_present);
    ui::LineField field = shell::PlainField(state, row, column, maximum, width);
    field.fill = static_cast<unsigned char>(fill);
    field.allowed = allowed;
    return ui::EditLine(tk, text, cursor, field);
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

  void TimePattern(int pattern) {
    TimeRingPattern(m, state, pattern);
    ui::RestoreBox(screen(), 1, 1, 24, 80, picture);
  }

  void Run();
};

After Schedule(Menu& menu, ScheduleKind kind) {
  EditSchedule(menu.m, menu.state, kind);
  return After::kNothing;
}

// The items in the order they are printed; the last ones have no place.
const MenuItem kItems[] = {
    {'1', 5, 2, 38, [](const Configuration& c) { return "(1) Com Port : " + Digits(c.comport, 1); },
     [](Menu& menu) {
       menu.config().comport = Cycled(menu.config().comport, 1, 4);
       return After::kRedrawItem;
     }},
    {'2', 6, 2, 38,
     [](const Configuration& c) {
       return "(2) Answ Mach Answers on " + Digits(c.answering_machine_answers_on_ring_count, 1) +
              " rings";
     },
     [](Menu& menu) {
       int& rings = menu.config().answering_machine_answers_on_ring_count;
       rings = Cycled(rings, 0, 9);
       return After::kRedrawItem;
     }},
    {'3', 7, 2, 38,
     [](const Configuration& c) {
       return "(3) Log Answering Machine Calls : " + YesNo(c.log_answering_machine_calls);
     },
     [](Menu& menu) {
       Configuration& c = menu.config();
       if (c.log_all_calls == 0)
         c.log_answering_machine_calls = Toggled(c.log_answering_machine_calls);
       return After::kRedrawItem;
     }},
    {'4', 8, 2, 38,
     [](const Configuration& c) { return "(4) Log All Calls : " + YesNo(c.log_all_calls); },
     [](Menu& menu) {
       Configuration& c = menu.config();
       c.log_all_calls = Toggled(c.log_all_calls);
       if (c.log_all_calls != 0) {
         c.log_answering_machine_calls = 0;
         menu.DrawItem('3');
       }
       return After::kRedrawItem;
     }},
    {'5', 9, 2, 38,
     [](const Configuration& c) {
       return "(5) Name of Log File : " + LastCharacters(c.log_file_name, 12);
     },
     [](Menu& menu) {
       Configuration& c = menu.config();
       // Typing goes on after the name; a name that fills the field exactly
       // starts on its last character instead.
       const std::string name = c.log_file_name;
       const int cursor = name.size() == 12 ? 12 : ui::kCursorAfterEnd;
       const std::string result = menu.Edit(name, cursor, 9, 25, 64, 12, kMiddleDot, "");
       if (!result.empty()) c.log_file_name = result;
       menu.Print(9, 25, std::string(12, ' '));
       menu.Print(9, 25, LastCharacters(c.log_file_name, 12));
       return After::kNothing;
     }},
    {'6', 10, 2, 38,
     [](const Configuration& c) {
       return "(6) Log File : " + Choice("    ResetSave Add  ", 5, c.reset_log_file, 3);
     },
     [](Menu& menu) {
       menu.config().reset_log_file = Cycled(menu.config().reset_log_file, 1, 3);
       return After::kRedrawItem;
     }},
    {'7', 11, 2, 38,
     [](const Configuration& c) { return "(7) FG Color : " + Digits(c.foreground_color, 2); },
     [](Menu& menu) {
       menu.ChangeForeground();
       return After::kNothing;
     }},
    {'8', 12, 2, 38,
     [](const Configuration& c) { return "(8) BG Color :  " + Digits(c.background_color, 1); },
     [](Menu& menu) {
       menu.ChangeBackground();
       return After::kNothing;
     }},
    {'9', 13, 2, 38,
     [](const Configuration& c) { return "(9) Forwarding : " + YesNo(c.forwarding); },
     [](Menu& menu) {
       Configuration& c = menu.config();
       c.forwarding = Toggled(c.forwarding);
       if (c.forwarding != 0) {
         c.private_forwarding = 0;
         menu.state.three_way_mode = false;
         menu.DrawItem('R');
       }
       return After::kRedrawItem;
     }},
    {'A', 14, 2, 38,
     [](const Configuration&) { return std::string("(A) Forwarding Schedule/Numbers"); },
     [](Menu& menu) { return Schedule(menu, kForwardingSchedule); }},
    {'B', 15, 2, 38, [](const Configuration& c) { return "(B) Notify : " + YesNo(c.notify); },
     [](Menu& menu) {
       menu.config().notify = Toggled(menu.config().notify);
       return After::kRedrawItem;
     }},
    {'C', 16, 2, 38,
     [](const Configuration&) { return std::string("(C) Notify Schedule/Numbers"); },
     [](Menu& menu) { return Schedule(menu, kNotifySchedule); }},
    {'D', 17, 2, 38,
     [](const Configuration& c) {
       return "(D) Answer, Beep, Hangup : " + YesNo(c.answer_beep_hangup);
     },
     [](Menu& menu) {
       menu.config().answer_beep_hangup = Toggled(menu.config().answer_beep_hangup);
       return After::kRedrawItem;
     }},
    {'E', 18, 2, 38, [](const Configuration&) { return std::string("(E) A-B-H Schedule"); },
     [](Menu& menu) { return Schedule(menu, kAnswerBeepHangupSchedule); }},
    {'F', 19, 2, 38,
     [](const Configuration& c) {
       return "(F) Ring Cadence : " + RingChoice(" LLSSSL", c.ring_cadence, 3);
     },
     [](Menu& menu) {
       menu.config().ring_cadence = Cycled(menu.config().ring_cadence, 1, 3);
       return After::kRedrawItem;
     }},
    {'G', 20, 2, 38, [](const Configuration& c) { return "(G) LL Ring Config : " + Trained(c, 1); },
     [](Menu& menu) {
       menu.TimePattern(1);
       return After::kRedrawItem;
     }},
    {'H', 21, 2, 38, [](const Configuration& c) { return "(H) SS Ring Config : " + Trained(c, 2); },
     [](Menu& menu) {
       menu.TimePattern(2);
       return After::kRedrawItem;
     }},
    {'I', 22, 2, 38, [](const Configuration& c) { return "(I) SL Ring Config : " + Trained(c, 3); },
     [](Menu& menu) {
       menu.TimePattern(3);
       return After::kRedrawItem;
     }},
    {'J', 5, 40, 40, [](const Configuration&) { return std::string("(J) Find Modem"); },
     [](Menu& menu) {
       FindModem(menu.m, menu.state);
       menu.Print(FindItem('1')->row, 17, Digits(menu.config().comport, 1));  // item 1's value
       return After::kNothing;
     }},
    {'K', 6, 40, 40,
     [](const Configuration& c) {
       return "(K) Extra Modem Init : " + QuotedInit(c.modem_init_string);
     },
     [](Menu& menu) {
       Configuration& c = menu.config();
       const std::string init = c.modem_init_string;
       const int cursor = static_cast<int>(init.size());
       c.modem_init_string = menu.Edit(init, cursor, 6, 64, 10, 10, kSquare, "");
       menu.Print(6, 63, std::string(13, ' '));
       return After::kRedrawItem;
     }},
    {'L', 7, 40, 40,
     [](const Configuration& c) {
       return "(L) Dial Modem : " + Choice("    Tone Pulse", 5, c.type_of_dial, 2);
     },
     [](Menu& menu) {
       Configuration& c = menu.config();
       c.type_of_dial = (c.type_of_dial == 2) ? 1 : 2;
       return After::kRedrawItem;
     }},
    {'M', 8, 40, 40,
     [](const Configuration& c) { return "(M) Wake Up Call : " + YesNo(c.wake_up); },
     [](Menu& menu) {
       menu.config().wake_up = Toggled(menu.config().wake_up);
       return After::kRedrawItem;
     }},
    {'N', 9, 40, 40, [](const Configuration&) { return std::string("(N) Wake up Call Schedule"); },
     [](Menu& menu) { return Schedule(menu, kWakeUpSchedule); }},
    {'O', 10, 40, 40, [](const Configuration& c) { return "(O) Abort : " + YesNo(c.abort); },
     [](Menu& menu) {
       menu.config().abort = Toggled(menu.config().abort);
       return After::kRedrawItem;
     }},
    {'P', 11, 40, 40, [](const Configuration&) { return std::string("(P) Abort Schedule"); },
     [](Menu& menu) { return Schedule(menu, kAbortSchedule); }},
    {'Q', 12, 40, 40,
     [](const Configuration& c) { return "(Q) Delay Adjustment " + DelayText(c.delay_adjust); },
     [](Menu& menu) {
       const std::string result = menu.Edit("", 0, 12, 61, 3, 3, kMiddleDot, "0123456789.");
       if (!result.empty())
         menu.config().delay_adjust = static_cast<float>(BasicNumberValue(result));
       return After::kRedrawItem;
     }},
    {'R', 13, 40, 40,
     [](const Configuration& c) {
       return "(R) Private Forwarding : " + YesNo(c.private_forwarding);
     },
     [](Menu& menu) {
       Configuration& c = menu.config();
       c.private_forwarding = Toggled(c.private_forwarding);
       if (c.private_forwarding != 0) {
         c.forwarding = 0;
         menu.DrawItem('9');
       }
       return After::kRedrawItem;
     }},
    {'S', 14, 40, 40,
     [](const Configuration& c) {
       return "(S) Fallback to : " + RingChoice(" LLSS", c.fallback, 2);
     },
     [](Menu& menu) {
       Configuration& c = menu.config();
       c.fallback = (c.fallback == 2) ? 1 : 2;
       return After::kRedrawItem;
     }},
    {'T', 15, 40, 40,
     [](const Configuration& c) {
       return "(T) Max. Notify Attempts :" + NumberForm(c.maximum_notify_attempts);
     },
     [](Menu& menu) {
       int& maximum = menu.config().maximum_notify_attempts;
       maximum = Cycled(maximum, 1, 9);
       return After::kRedrawItem;
     }},
    {'U', 16, 40, 40,
     [](const Configuration& c) {
       return "(U) Min. Notify Attempts :" + NumberForm(c.minimum_notify_attempts);
     },
     [](Menu& menu) {
       Configuration& c = menu.config();
       if (c.minimum_notify_attempts > c.maximum_notify_attempts) {
         c.minimum_notify_attempts = c.maximum_notify_attempts;
       }
       ++c.minimum_notify_attempts;
       if (c.minimum_notify_attempts > c.maximum_notify_attempts || c.minimum_notify_attempts < 1) {
         c.minimum_notify_attempts = 1;
       }
       return After::kRedrawItem;
     }},
    {'0', 23, 27, 27, [](const Configuration&) { return std::string("(0) Save & Exit Configure"); },
     [](Menu& menu) {
       WriteConfiguration(menu.m.files, menu.state.configuration_file_name, menu.config());
       return After::kLeave;
     }},
    // A click on the title leaves without saving.
    {'Z', 0, 0, 0, nullptr, [](Menu&) { return After::kLeave; }},
    // The squares of the title take a key cycle and nothing more.
    {kSquare, 0, 0, 0, nullptr, [](Menu&) { return After::kNothing; }},
};

const MenuItem* FindItem(int key) {
  if (key <= 0 || key > 255) return nullptr;
  for (const MenuItem& item : kItems) {
    if (item.key == static_cast<char>(key)) return &item;
  }
  return nullptr;
}

void Menu::DrawItem(char key) {
  const MenuItem* item = FindItem(static_cast<unsigned char>(key));
  if (item == nullptr || item->row == 0) return;
  std::string text = item->text(config());
  if (text.size() < static_cast<std::size_t>(item->slot)) {
    text.resize(static_cast<std::size_t>(item->slot), ' ');
  }
  ui::PrintAt(screen(), item->row, item->column, text, Normal());
  screen().cursor_visible = false;
}

void Menu::DrawItemList() {
  for (const MenuItem& item : kItems) DrawItem(item.key);
  screen().cursor_visible = false;
  SavePicture();
}

void Menu::Run() {
  DrawTitle();
  DrawItemList();
  for (;;) {
    ui::RestoreBox(screen(), 1, 1, 25, 80, picture);
    if (state.mouse_present) ui::MouseShow(m);
    const MenuItem* item = nullptr;
    while ((item = FindItem(NextKey())) == nullptr) Sound(m.speaker, 50, 3);
    if (state.mouse_present) ui::MouseHide(m);
    SavePicture();
    Sound(m.speaker, 1000, 0.5);
    const After after = item->choose(*this);
    if (after == After::kLeave) return;
    if (after == After::kRedrawItem) DrawItem(item->key);
    SavePicture();
  }
}

}  // namespace

void ShowConfigurationMenu(Machine& machine, TelvigState& state) {
  Menu menu{machine, state, {}};
  menu.Run();
}

}  // namespace tv
