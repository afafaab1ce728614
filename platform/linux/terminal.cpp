// The terminal: the program's 80 x 25 screen through ncursesw on the
// alternate screen, and the DOS screen (the shell's own) under it.
//
// Curses starts only when something drawn is to be shown, so a program that
// only prints on the DOS screen (a help text) never leaves the shell's
// screen. Only cells that changed since the last presentation are handed to
// curses; curses then sends only what the terminal lacks.

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string>

#include "platform/linux/devices.h"
#include "platform/linux/terminal.h"

namespace tv::host {

// ---- terminal modes, also used from signal handlers ----------------------

namespace terminal {
namespace {

struct termios g_saved;
volatile sig_atomic_t g_saved_valid = 0;
volatile sig_atomic_t g_raw = 0;
volatile sig_atomic_t g_owned = 1;
char g_leave[256];
volatile sig_atomic_t g_leave_length = 0;

void WriteAll(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, text, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void SaveModes() {
  if (g_saved_valid || !::isatty(STDIN_FILENO)) return;
  if (::tcgetattr(STDIN_FILENO, &g_saved) == 0) g_saved_valid = 1;
}

void EnsureRaw() {
  if (g_raw || !g_saved_valid || !g_owned) return;
  struct termios raw = g_saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;  // Ctrl-C asks the program to end
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;  // no stopping with the screen taken
#ifdef VDSUSP
  raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) g_raw = 1;
}

void RestoreModes() {
  if (g_saved_valid && g_owned) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
  g_raw = 0;
}

void RawLost() { g_raw = 0; }

bool RawTakenAway() {
  struct termios now {};
  if (!g_raw || ::tcgetattr(STDIN_FILENO, &now) != 0) return false;
  return (now.c_lflag & (ICANON | ECHO)) != 0;
}

void SetLeaveSequence(const char* text) {
  g_leave_length = 0;
  const std::size_t n = std::strlen(text);
  if (n >= sizeof g_leave) return;
  std::memcpy(g_leave, text, n);
  g_leave_length = static_cast<sig_atomic_t>(n);
}

void EmergencyRestore() {
  if (!g_owned) return;
  if (g_leave_length > 0) WriteAll(STDOUT_FILENO, g_leave, static_cast<std::size_t>(g_leave_length));
  g_leave_length = 0;
  if (g_saved_valid) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
  g_raw = 0;
}

void SetOwned(bool owned) { g_owned = owned ? 1 : 0; }

}  // namespace terminal

// ---- colours and glyphs --------------------------------------------------

namespace {

// Clicks, motion with a button held, motion without (where the terminal has
// it: the drawn pointer follows only then), in SGR form where offered.
constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
constexpr const char* kShapeDefault = "\x1b[0 q";
constexpr const char* kShapeBlock = "\x1b[2 q";
constexpr const char* kShapeUnderline = "\x1b[4 q";

// DOS colour number to curses colour: DOS counts blue, green, cyan, red;
// curses red, green, yellow, blue.
int CursesColour(int dos) {
  static const int kMap[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                              COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return kMap[dos & 7] + ((dos & 8) != 0 ? 8 : 0);
}

// ANSI colour numbers for the DOS screen (30 + n foreground, 40 + n back).
int AnsiColour(int dos) {
  static const int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[dos & 7];
}

std::string AnsiAttr(int attr) {
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  // snprintf rather than string sums: GCC 12 at -O2/-O3 reports a false
  // -Wrestrict on ";" + std::to_string(...).
  char sgr[40];
  std::snprintf(sgr, sizeof sgr, "\x1b[0;%d;%d%sm", (fg & 8) != 0 ? 90 + AnsiColour(fg) : 30 + AnsiColour(fg),
                40 + AnsiColour(bg), (attr & 0x80) != 0 ? ";5" : "");
  return sgr;
}

// Decoded once: curses takes wide characters, and the locale must not
// decide what a code looks like.
wchar_t WideGlyph(std::uint8_t code) {
  static const auto table = [] {
    std::array<wchar_t, 256> wide{};
    for (int c = 0; c < 256; ++c) wide[c] = static_cast<wchar_t>(Cp437CodePoint(static_cast<std::uint8_t>(c)));
    return wide;
  }();
  return table[code];
}

void WriteOut(const std::string& text) {
  std::fflush(stdout);
  terminal::WriteAll(STDOUT_FILENO, text.data(), text.size());
}

bool TermIsLinuxConsole() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strncmp(term, "linux", 5) == 0;
}

}  // namespace

// ---- the program's screen -------------------------------------------------

TerminalScreen::TerminalScreen(const LinuxMouse* mouse) : mouse_(mouse) {
  baseline_ = cells_;
  cursor_shapes_ = !TermIsLinuxConsole();
}

TerminalScreen::~TerminalScreen() { Shutdown(); }

bool TerminalScreen::Enter() {
  if (failed_) return false;
  if (screen_ == nullptr) {
    if (!::isatty(STDOUT_FILENO)) {
      failed_ = true;
      return false;
    }
    // Wide characters need a UTF-8 character type; only LC_CTYPE changes,
    // so numbers keep their C form.
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    SCREEN* s = newterm(nullptr, stdout, stdin);
    if (s == nullptr) {
      failed_ = true;
      return false;
    }
    screen_ = s;
    set_term(s);
    if (has_colors()) {
      start_color();
      colours_ = COLORS >= 16 && COLOR_PAIRS >= 145 ? 16 : (COLORS >= 8 && COLOR_PAIRS >= 64 ? 8 : 0);
      // Eight colours make 64 pairs, and a terminal such as xterm or the
      // Linux console has exactly 64, pair 0 among them: it is fixed, so it
      // is made grey on black, sent as such rather than as the terminal's
      // default colours.
      if (colours_ == 8) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    }
    noecho();
    nonl();
    raw();
    typeahead(-1);  // never cut a presentation short for waiting input
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    keypad(stdscr, FALSE);
  } else {
    reset_prog_mode();
    clearok(curscr, TRUE);
  }
  terminal::RawLost();
  terminal::EnsureRaw();
  def_prog_mode();  // curses restores these modes, Ctrl-C and all, when it resumes
  active_ = true;
  full_ = true;
  shown_cursor_ = -2;
  shown_shape_ = -1;
  small_ = false;
  // What to write if the program dies with the screen taken.
  std::string leave = std::string(kMouseOff) + (cursor_shapes_ ? kShapeDefault : "") + "\x1b[?25h\x1b[0m";
  const char* rmcup = tigetstr(const_cast<char*>("rmcup"));
  if (rmcup != nullptr && rmcup != reinterpret_cast<char*>(-1)) leave += rmcup;
  leave_ = leave;
  terminal::SetLeaveSequence(leave_.c_str());
  if (mouse_reporting_) WriteOut(kMouseOn);
  return true;
}

void TerminalScreen::Leave() {
  if (!active_) return;
  std::string out;
  if (mouse_reporting_) out += kMouseOff;
  if (cursor_shapes_) out += kShapeDefault;
  if (!out.empty()) WriteOut(out);
  curs_set(1);
  endwin();
  std::fflush(stdout);
  terminal::SetLeaveSequence("");
  terminal::RawLost();
  active_ = false;
}

void TerminalScreen::Present() {
  if (!active_) {
    if (!resume_ && cells_ == baseline_) return;  // nothing drawn to show
    if (!Enter()) return;
    resume_ = false;
  }
  if (signals::TakeResize() || resized_) {
    resized_ = false;
    struct winsize ws {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      resize_term(ws.ws_row, ws.ws_col);
    }
    terminal::RawLost();
    terminal::EnsureRaw();
    def_prog_mode();
    clearok(curscr, TRUE);
    full_ = true;
  }
  if (LINES < kRows || COLS < kColumns) {
    if (!small_) {
      small_ = true;
      wbkgdset(stdscr, ' ');
      werase(stdscr);
      char text[128];
      std::snprintf(text, sizeof text, "This program needs a terminal of 80 x 25 (now %d x %d).", COLS, LINES);
      const int length = static_cast<int>(std::strlen(text));
      const int shown = length < COLS ? length : COLS;
      mvaddnstr(LINES / 2, (COLS - shown) / 2 < 0 ? 0 : (COLS - shown) / 2, text, shown);
      curs_set(0);
      wnoutrefresh(stdscr);
      doupdate();
    }
    full_ = true;
    shown_cursor_ = -2;
    return;
  }
  if (small_) {
    small_ = false;
    werase(stdscr);
    full_ = true;
  }
  bool changed = false;
  if (full_ || shown_border_ != border) {
    DrawBorder();
    shown_border_ = border;
    changed = true;
  }
  for (int i = 0; i < kRows * kColumns; ++i) {
    const Cell cell = Shown(i);
    if (full_ || !(cell == shown_[i])) {
      DrawCell(i / kColumns, i % kColumns, cell);
      shown_[i] = cell;
      changed = true;
    }
  }
  full_ = false;
  // Cursor: the BIOS cursor, or the mouse's when it points with the cursor.
  int want = -1;
  int first = cursor_first_line, last = cursor_last_line;
  if (mouse_ != nullptr && mouse_->PointerDrawn() && mouse_->driver().hardware_pointer) {
    const MouseDriver& m = mouse_->driver();
    want = (m.y / 8 + 1) * 100 + (m.x / 8 + 1);
    first = m.first_line;
    last = m.last_line;
  } else if (cursor_visible && cursor_row >= 1 && cursor_row <= kRows && cursor_column >= 1 &&
             cursor_column <= kColumns && cursor_first_line <= cursor_last_line) {
    want = cursor_row * 100 + cursor_column;
  }
  const int shape = last - first >= 3 ? 1 : 0;  // tall cursor = block, else underline
  if (changed || want != shown_cursor_) {
    if (want < 0) {
      curs_set(0);
    } else {
      wmove(stdscr, want / 100 - 1, want % 100 - 1);
      curs_set(1);
    }
    wnoutrefresh(stdscr);
    doupdate();
    shown_cursor_ = want;
  }
  if (cursor_shapes_ && want >= 0 && shape != shown_shape_) {
    WriteOut(shape == 1 ? kShapeBlock : kShapeUnderline);
    shown_shape_ = shape;
  }
}

Cell TerminalScreen::Shown(int index) const {
  Cell cell = cells_[index];
  if (mouse_ != nullptr && mouse_->PointerDrawn() && !mouse_->driver().hardware_pointer) {
    const MouseDriver& m = mouse_->driver();
    if ((m.y / 8) * kColumns + m.x / 8 == index) {
      // The driver's software pointer: (cell AND screen mask) XOR cursor mask.
      const unsigned word = (static_cast<unsigned>(cell.attr) << 8) | cell.ch;
      const unsigned shown = (word & static_cast<unsigned>(m.screen_mask)) ^ static_cast<unsigned>(m.cursor_mask);
      cell.ch = static_cast<std::uint8_t>(shown & 0xFF);
      cell.attr = static_cast<std::uint8_t>((shown >> 8) & 0xFF);
    }
  }
  return cell;
}

short TerminalScreen::PairFor(int fg, int bg) {
  if (colours_ == 0) return 0;
  int pair = 0, cf = 0, cb = 0;
  if (colours_ == 16) {
    pair = 1 + bg * 16 + fg;
    cf = CursesColour(fg);
    cb = CursesColour(bg);
  } else {
    // Pair 0 is grey on black; black on black takes its number.
    pair = (bg & 7) * 8 + (fg & 7);
    if (pair == 7) return 0;
    if (pair == 0) pair = 7;
    cf = CursesColour(fg & 7);
    cb = CursesColour(bg & 7);
  }
  if (pair < static_cast<int>(pair_ready_.size()) && !pair_ready_[pair]) {
    init_pair(static_cast<short>(pair), static_cast<short>(cf), static_cast<short>(cb));
    pair_ready_[pair] = true;
  }
  return static_cast<short>(pair);
}

void TerminalScreen::DrawCell(int row, int column, Cell cell) {
  const int fg = cell.attr & 15;
  const int bg = (cell.attr >> 4) & 7;
  attr_t attrs = (cell.attr & 0x80) != 0 ? A_BLINK : A_NORMAL;
  short pair = PairFor(fg, bg);
  if (colours_ == 8 && fg >= 8) attrs |= A_BOLD;
  if (colours_ == 0) {
    if (bg != 0) attrs |= A_REVERSE;
    if (fg >= 8) attrs |= A_BOLD;
  }
  wchar_t text[2] = {WideGlyph(cell.ch), L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  mvwadd_wch(stdscr, row, column, &cc);  // the last cell answers ERR, but is drawn
}

void TerminalScreen::DrawBorder() {
  if (LINES <= kRows && COLS <= kColumns) return;
  const int colour = border & 15;
  short pair = 0;
  attr_t attrs = A_NORMAL;
  if (colours_ == 16) {
    pair = static_cast<short>(129 + colour);
    if (!pair_ready_[pair]) {
      init_pair(pair, static_cast<short>(CursesColour(colour)), static_cast<short>(CursesColour(colour)));
      pair_ready_[pair] = true;
    }
  } else {
    pair = PairFor(colour & 7, colour & 7);
    if (colours_ == 0 && colour != 0) attrs = A_REVERSE;
  }
  wchar_t text[2] = {L' ', L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  for (int r = 0; r < LINES; ++r) {
    for (int c = (r < kRows ? kColumns : 0); c < COLS; ++c) mvwadd_wch(stdscr, r, c, &cc);
  }
}

void TerminalScreen::SetMouseReporting(bool on) {
  if (on == mouse_reporting_) return;
  mouse_reporting_ = on;
  if (active_) WriteOut(on ? kMouseOn : kMouseOff);
}

void TerminalScreen::RestoreDosScreen() {
  Leave();
  resume_ = false;
  baseline_ = cells_;  // the program screen returns only when drawn anew
}

void TerminalScreen::Suspend() {
  const bool was = active_;
  Leave();
  resume_ = was;
}

bool TerminalScreen::HandBelowCursor() {
  Present();
  if (!active_ || small_ || cursor_row < 1 || cursor_row > kRows) return false;
  // A scrolling region from the cursor's row to the last: what the command
  // prints scrolls there and the rows above stay.
  char region[48];
  std::snprintf(region, sizeof region, "\x1b[%d;%dr\x1b[%d;%dH", cursor_row, kRows, cursor_row,
                cursor_column < 1 || cursor_column > kColumns ? 1 : cursor_column);
  std::string out = "\x1b[0m";
  if (mouse_reporting_) out += kMouseOff;
  if (cursor_shapes_) out += kShapeDefault;
  out += std::string(region) + "\x1b[?25h";
  WriteOut(out);
  terminal::SetLeaveSequence(("\x1b[r" + leave_).c_str());
  return true;
}

void TerminalScreen::TakeBack() {
  std::string out = "\x1b[r\x1b[0m";
  if (mouse_reporting_) out += kMouseOn;
  WriteOut(out);
  terminal::SetLeaveSequence(leave_.c_str());
  // Curses does not know what the command left on the terminal.
  vid_attr(A_NORMAL, 0, nullptr);
  reset_prog_mode();
  terminal::RawLost();
  terminal::EnsureRaw();
  clearok(curscr, TRUE);
  full_ = true;
  shown_cursor_ = -2;
  shown_shape_ = -1;
}

void TerminalScreen::Shutdown() {
  Leave();
  if (screen_ != nullptr) {
    delscreen(static_cast<SCREEN*>(screen_));
    screen_ = nullptr;
  }
}

void TerminalScreen::Detach() {
  active_ = false;
  failed_ = true;
  screen_ = nullptr;  // the parent's; never drawn on from here
}

void TerminalScreen::DosPrint(const std::string& cp437_text, int attr) {
  RestoreDosScreen();
  const bool colour = ::isatty(STDOUT_FILENO) != 0;
  std::string out;
  std::string run;
  const auto flush_run = [&] {
    if (run.empty()) return;
    out += colour ? AnsiAttr(attr) + Cp437ToUtf8(run) + "\x1b[0m" : Cp437ToUtf8(run);
    run.clear();
  };
  for (const char c : cp437_text) {
    if (c == '\r' || c == '\n' || c == '\a' || c == '\b' || c == '\t') {
      flush_run();
      out += c;  // line ends without colour, so a scroll does not smear it
    } else {
      run += c;
    }
  }
  flush_run();
  WriteOut(out);
}

void TerminalScreen::DosClear(int attr) {
  RestoreDosScreen();
  if (!::isatty(STDOUT_FILENO)) return;
  WriteOut(AnsiAttr(attr) + "\x1b[2J\x1b[H\x1b[0m");
}

}  // namespace tv::host
