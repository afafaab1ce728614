// The Linux machine: clock, keyboard, mouse, speaker and the blocking wait,
// the process's signals, and LinuxMachine that owns every device.

#include "platform/linux/linux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/linux/background.h"
#include "platform/linux/devices.h"
#include "platform/linux/terminal.h"
#include "platform/linux/trace.h"
#include "platform/posix_files.h"

namespace tv::host {

// ---- signals ---------------------------------------------------------------

namespace signals {
namespace {

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_resize = 0;
int g_wake[2] = {-1, -1};

void Wake() {
  if (g_wake[1] >= 0) {
    const char byte = 1;
    const ssize_t ignored = ::write(g_wake[1], &byte, 1);
    (void)ignored;
  }
}

void OnStop(int) {
  const int saved = errno;
  g_stop = 1;
  Wake();
  errno = saved;
}

void OnResize(int) {
  const int saved = errno;
  g_resize = 1;
  Wake();
  errno = saved;
}

// A crash must not leave the terminal in raw mode on the alternate screen.
void OnFatal(int sig) {
  terminal::EmergencyRestore();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void AtExit() { terminal::EmergencyRestore(); }

}  // namespace

void Install() {
  if (g_wake[0] >= 0) return;
  if (::pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnStop;
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(sig, &sa, nullptr);
  sa.sa_handler = OnResize;
  for (const int sig : {SIGWINCH, SIGCONT}) ::sigaction(sig, &sa, nullptr);
  sa.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &sa, nullptr);  // a printer command that quits is an error, not death
  sa.sa_handler = OnFatal;
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS}) {
    ::sigaction(sig, &sa, nullptr);
  }
  std::atexit(AtExit);
}

void IgnoreSuspend() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = SIG_IGN;
  for (const int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) ::sigaction(sig, &sa, nullptr);
}

bool StopRequested() { return g_stop != 0; }

void AskRedraw() { g_resize = 1; }

bool TakeResize() {
  if (g_resize == 0) return false;
  g_resize = 0;
  return true;
}

int WakeFd() { return g_wake[0]; }

void RenewWake() {
  for (int& fd : g_wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (::pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
}

void DrainWake() {
  if (g_wake[0] < 0) return;
  char buffer[64];
  while (::read(g_wake[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace signals

// ---- clock ------------------------------------------------------------------

double MonotonicSeconds() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void SleepMonotonic(double seconds) {
  if (!(seconds > 0)) return;
  struct timespec target {};
  ::clock_gettime(CLOCK_MONOTONIC, &target);
  const double whole = std::floor(seconds);
  target.tv_sec += static_cast<time_t>(whole);
  target.tv_nsec += static_cast<long>((seconds - whole) * 1e9);
  if (target.tv_nsec >= 1000000000L) {
    target.tv_sec += 1;
    target.tv_nsec -= 1000000000L;
  }
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
  }
}

LinuxClock::LinuxClock() {
  struct timespec wall {};
  ::clock_gettime(CLOCK_REALTIME, &wall);
  start_mono_ = MonotonicSeconds();
  struct tm local {};
  const time_t seconds = wall.tv_sec;
  ::localtime_r(&seconds, &local);
  start_of_day_ = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                  static_cast<double>(wall.tv_nsec) / 1e9;
  start_date_.year = local.tm_year + 1900;
  start_date_.month = local.tm_mon + 1;
  start_date_.day = local.tm_mday;
  start_date_.weekday = local.tm_wday + 1;
}

double LinuxClock::Now() { return start_of_day_ + (MonotonicSeconds() - start_mono_); }

Date LinuxClock::Today() {
  const int days = static_cast<int>(std::floor(Now() / kDaySeconds));
  return days == 0 ? start_date_ : AddDays(start_date_, days);
}

void LinuxClock::Sleep(double seconds) {
  // In pieces no longer than the event commands allow, so that a command
  // past its time is ended on time during a long wait too.
  const double until = MonotonicSeconds() + seconds;
  for (;;) {
    const double due = before_wait ? before_wait() : seconds;
    const double left = until - MonotonicSeconds();
    if (!(left > 0)) return;
    const double piece = std::min(left, std::max(0.001, due));
    if (!wake_on_stop || signals::WakeFd() < 0) {
      SleepMonotonic(piece);
      continue;
    }
    // The stop signal writes to the wake pipe, so a signal that comes just
    // before the poll still ends it.
    if (signals::StopRequested()) return;
    struct timespec span {};
    span.tv_sec = static_cast<time_t>(piece);
    span.tv_nsec = static_cast<long>((piece - static_cast<double>(span.tv_sec)) * 1e9);
    struct pollfd pfd {signals::WakeFd(), POLLIN, 0};
    if (::ppoll(&pfd, 1, &span, nullptr) > 0) signals::DrainWake();
  }
}

// ---- mouse ------------------------------------------------------------------

bool LinuxMouse::Reset() {
  const char* setting = std::getenv("TELVIGIL_MOUSE");
  const bool allowed = setting == nullptr || std::strcmp(setting, "0") != 0;
  present_ = allowed && terminal_supports_mouse && terminal_supports_mouse();
  driver_.Reset();
  if (set_reporting) set_reporting(present_);
  return present_;
}

void LinuxMouse::Apply(const InputEvent& event) {
  if (!present_ || event.kind != InputEvent::Kind::kMouse) return;
  const int x = (event.column - 1) * 8, y = (event.row - 1) * 8;
  terminal_x_ = x;
  terminal_y_ = y;
  const bool inside = driver_.Reach(x, y);
  switch (event.mouse) {
    case InputEvent::Mouse::kPress:
      if (inside) driver_.Press(event.button);
      break;
    case InputEvent::Mouse::kRelease: driver_.Release(event.button); break;
    case InputEvent::Mouse::kMotion:
      // Motion with no button held comes only with any-motion reporting:
      // from then on the drawn pointer can follow the terminal's.
      if (event.button < 0) follows_ = true;
      break;
  }
}

// ---- keyboard input -----------------------------------------------------

namespace {
constexpr std::size_t kTypeAhead = 64;  // more than the BIOS kept; a paste is not lost
// How often a program in the background looks whether it has the terminal
// again (fg also sends SIGCONT, which wakes the wait at once).
constexpr double kBackgroundLook = 1.0;

}  // namespace

LinuxInput::LinuxInput(LinuxMouse& mouse) : mouse_(mouse) {}

// A program that goes on in the background (started with &) must not read
// the shell's terminal: with SIGTTIN ignored the read fails with EIO, which
// is no end of input. Keys wait for the foreground; fg hands the terminal
// back in the shell's modes and with the shell's text on it, and sends no
// SIGCONT to a job that was running, so the screen is drawn again here.
bool LinuxInput::TerminalIsOurs() {
  const pid_t group = ::tcgetpgrp(STDIN_FILENO);
  const bool ours = group < 0 || group == ::getpgrp();
  if (ours && (in_background_ || terminal::RawTakenAway())) {
    terminal::RawLost();
    terminal::EnsureRaw();
    signals::AskRedraw();
    taken_back_ = true;
  }
  in_background_ = !ours;
  return ours;
}

void LinuxInput::Pump(bool read_stdin) {
  std::vector<InputEvent> events;
  if (!eof_ && read_stdin && TerminalIsOurs()) {
    terminal::EnsureRaw();
    for (int round = 0; round < 16; ++round) {
      struct pollfd pfd {STDIN_FILENO, POLLIN, 0};
      if (::poll(&pfd, 1, 0) <= 0 || (pfd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) break;
      char buffer[4096];
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        if (errno == EIO && !TerminalIsOurs()) break;
        eof_ = true;  // standard input is gone: no more keys
        break;
      }
      if (n == 0) {
        eof_ = true;
        break;
      }
      const std::vector<InputEvent> got =
          decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), MonotonicSeconds());
      events.insert(events.end(), got.begin(), got.end());
    }
  }
  const std::vector<InputEvent> late = decoder_.Expire(eof_ ? 1e300 : MonotonicSeconds());
  events.insert(events.end(), late.begin(), late.end());
  for (const InputEvent& e : events) {
    if (e.kind == InputEvent::Kind::kKey) {
      if (keys_.size() < kTypeAhead) keys_.push_back(e.key);
    } else if (mouse_.present()) {
      mouse_.Apply(e);
      mouse_news_ = true;
    }
  }
}

bool LinuxInput::WaitReadable(double seconds) {
  if (tend_background) seconds = std::min(seconds, tend_background());
  struct pollfd fds[2];
  int count = 0;
  const bool look = !eof_ && TerminalIsOurs();
  if (taken_back_) {
    taken_back_ = false;
    return false;  // the screen is drawn again before the wait
  }
  if (look) fds[count++] = {STDIN_FILENO, POLLIN, 0};
  if (!eof_ && !look) seconds = std::min(seconds, kBackgroundLook);
  if (signals::WakeFd() >= 0) fds[count++] = {signals::WakeFd(), POLLIN, 0};
  const double expires = decoder_.ExpiresAt();
  if (expires >= 0) {
    const double left = expires - MonotonicSeconds();
    if (left < seconds) seconds = left < 0 ? 0 : left;
  }
  // Whole milliseconds, rounded up so that a wait never ends early in a loop.
  const double ms = std::ceil(seconds * 1000.0);
  const int timeout = ms > 60000 ? 60000 : (ms < 0 ? 0 : static_cast<int>(ms));
  if (::poll(fds, static_cast<nfds_t>(count), timeout) <= 0) return false;
  if (count > 0 && fds[count - 1].fd == signals::WakeFd() && (fds[count - 1].revents & POLLIN) != 0) {
    signals::DrainWake();
  }
  return look && fds[0].revents != 0;
}

int LinuxInput::TakeKey() {
  const int key = keys_.front();
  keys_.pop_front();
  if (trace != nullptr) trace->Key(key);
  return key;
}

bool LinuxKeyboard::KeyWaiting() {
  screen_.Present();
  input_.Pump();
  return input_.HasKey();
}

bool LinuxKeyboard::Attended() {
  if (attended_ < 0) attended_ = WhyNoTerminal().empty() ? 1 : 0;
  return attended_ == 1;
}

int LinuxKeyboard::ReadKey() {
  for (;;) {
    screen_.Present();
    input_.Pump();
    if (input_.HasKey()) return input_.TakeKey();
    // Asked to end from outside: Esc leads every screen back out.
    if (events_.StopRequested()) return kKeyEsc;
    input_.WaitReadable(60.0);
  }
}

void LinuxKeyboard::DiscardTypeAhead() {
  input_.Pump();
  input_.Discard();
}

// ---- the blocking wait ------------------------------------------------------

void LinuxEvents::WaitInput(double deadline, int ring_port) {
  bool readable = true;  // look at the input at once; later only when poll says so
  for (;;) {
    screen_.Present();
    input_.Pump(readable);
    if (signals::StopRequested()) return;
    if (input_.HasKey()) return;
    if (input_.mouse_news()) {
      input_.ClearMouseNews();
      return;
    }
    const double now = clock_.Now();
    if (now >= deadline) return;
    double wait = deadline - now;
    if (ring_port != 0) {
      // A port that fails is the caller's to find, with its own read of
      // the line, which reopens it: the wait ends.
      try {
        if (ports_.Status(ring_port).ring) return;
      } catch (const DosError&) {
        return;
      }
      const double next = ports_.NextRingCheck(ring_port);
      if (next - now < wait) wait = next - now;
      if (wait < 0.001) wait = 0.001;  // a line with a change due now is looked at again soon, not in a spin
    }
    readable = input_.WaitReadable(wait);
  }
}

void LinuxEvents::WaitInputOrText(double deadline, int text_port, int ring_port) {
  // The terminal and the port are two descriptors; the port is looked at
  // between slices of the terminal wait, as often as an idle ring poll.
  constexpr double kTextLook = 0.04;
  for (;;) {
    try {
      if (ports_.WaitText(text_port, 0)) return;
    } catch (const DosError&) {
      return;  // the caller's next read finds the failure and reopens the port
    }
    const double now = clock_.Now();
    if (now >= deadline) return;
    const double until = std::min(deadline, now + kTextLook);
    WaitInput(until, ring_port);
    if (signals::StopRequested() || input_.HasKey() || clock_.Now() < until) return;
  }
}

bool LinuxEvents::StopRequested() { return signals::StopRequested(); }

void LinuxEvents::IgnoreSuspend() { signals::IgnoreSuspend(); }

// ---- speaker ----------------------------------------------------------------

void LinuxSpeaker::Tone(double hertz, double seconds) {
  if (!(seconds > 0)) return;
  // The terminal has one sound: the bell. It stands for tones long enough to
  // be heard as such (rings, alarms), not for key clicks, and not more than
  // about twice a second.
  const double now = clock_.Now();
  if (hertz > 0 && seconds >= 0.05 && now - last_bell_ >= 0.4) {
    last_bell_ = now;
    if (::isatty(STDOUT_FILENO)) {
      std::fflush(stdout);
      const ssize_t ignored = ::write(STDOUT_FILENO, "\a", 1);
      (void)ignored;
    }
  }
  clock_.Sleep(seconds);
}

void LinuxSpeaker::Rest(double seconds) { clock_.Sleep(seconds); }

// ---- the machine --------------------------------------------------------------

namespace {

std::string NoStatusLinesText(const std::string& port) {
  return port + " has no modem-status lines; a ring cannot be seen there.";
}

// Standard error goes elsewhere than the terminal the screen is on (a file,
// a pipe, the system journal): a line there disturbs no screen.
bool ErrorsApartFromScreen() {
  if (!::isatty(STDERR_FILENO)) return true;
  struct stat err {}, out {};
  if (::fstat(STDERR_FILENO, &err) != 0 || ::fstat(STDOUT_FILENO, &out) != 0) return false;
  return !::isatty(STDOUT_FILENO) || err.st_rdev != out.st_rdev;
}

bool TerminalSupportsMouse() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return false;
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  static const char* const kMouseTerminals[] = {
      "xterm", "screen", "tmux", "rxvt", "vte", "gnome", "konsole", "kitty", "alacritty",
      "foot", "st-", "wezterm", "contour", "iterm", "putty", "mintty", "mlterm", "terminator"};
  for (const char* prefix : kMouseTerminals) {
    if (std::strncmp(term, prefix, std::strlen(prefix)) == 0) return true;
  }
  return std::strcmp(term, "st") == 0;
}

}  // namespace

struct LinuxMachine::Impl {
  explicit Impl(const std::string& program_path)
      : screen(&mouse),
        input(mouse),
        ports(clock, [] { return signals::StopRequested(); }),
        events(clock, screen, input, ports),
        keyboard(input, events, screen),
        speaker(clock),
        files(program_path),
        commands(&screen),
        disks(&commands),
        machine{clock, screen, keyboard, mouse, speaker, ports, files, printer,
                commands, disks, resident, restart, events, journal, &background} {}

  LinuxClock clock;
  LinuxMouse mouse;
  TerminalScreen screen;
  LinuxInput input;
  LinuxPorts ports;
  LinuxEvents events;
  LinuxKeyboard keyboard;
  LinuxSpeaker speaker;
  PosixFiles files;
  LinuxPrinter printer;
  LinuxCommands commands;
  LinuxDisks disks;
  LinuxResident resident;
  LinuxRestart restart;
  LinuxJournal journal;
  LinuxBackground background;
  Machine machine;
  std::unique_ptr<DeviceTrace> trace;  // TELVIGIL_TRACE
  int exit_code = -1;                  // the program's, once it has one
};

LinuxMachine::LinuxMachine(const std::string& program_path, SimLineLoader load_sim_line)
    : impl_(std::make_unique<Impl>(program_path)) {
  terminal::SaveModes();
  signals::Install();
  Impl& m = *impl_;
  // Every wait tends the event commands, so that one that hangs is ended
  // on time wherever the program is (a menu, a configuration screen).
  const auto tend = [&m] {
    m.background.Tend();
    return m.background.SecondsUntilDue();
  };
  m.input.tend_background = tend;
  m.clock.before_wait = [&m, tend] {
    m.screen.Present();
    return tend();
  };
  m.ports.before_wait = [&m, tend] {
    m.screen.Present();
    return tend();
  };
  m.mouse.terminal_supports_mouse = TerminalSupportsMouse;
  m.mouse.set_reporting = [&m](bool on) { m.screen.SetMouseReporting(on); };
  // Said when monitoring opens the port, where that disturbs no screen, and
  // again at the end.
  m.ports.no_status_lines_found = [&m](const std::string& port) {
    m.journal.Report(NoStatusLinesText(port));
    if (!ErrorsApartFromScreen()) return;
    std::fprintf(stderr, "Telvigil: %s\n", NoStatusLinesText(port).c_str());
    std::fflush(stderr);
  };
  m.resident.in_background = [&m] {
    terminal::SetOwned(false);
    m.screen.Detach();
    signals::RenewWake();  // the parent's wake-ups are not ours
    m.clock.wake_on_stop = true;
  };
  const std::string problem = m.ports.LoadSimLines(load_sim_line);
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::exit(2);
  }
  if (const char* path = std::getenv("TELVIGIL_TRACE"); path != nullptr && path[0] != '\0') {
    m.trace = std::make_unique<DeviceTrace>(m.clock);
    std::string why;
    if (!m.trace->Open(path, why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      std::exit(2);
    }
    const std::size_t slash = program_path.rfind('/');
    m.trace->Started(slash == std::string::npos ? program_path : program_path.substr(slash + 1));
    m.ports.trace = m.trace.get();
    m.input.trace = m.trace.get();
    m.journal.trace = m.trace.get();
  }
}

LinuxMachine::~LinuxMachine() {
  // Event commands still running get 10 s to finish before they are ended.
  impl_->background.Drain(10.0);
  impl_->screen.Shutdown();
  terminal::RestoreModes();
  // Said after the screen is back, so that it stays readable; the journal
  // gets the same lines (a port without status lines it had when found).
  for (const std::string& port : impl_->ports.PortsWithoutStatusLines()) {
    // The ring source said what became of such a port already.
    if (impl_->background.NoticeAbout(port.substr(0, port.find(' ')))) continue;
    std::fprintf(stderr, "Telvigil: %s\n", NoStatusLinesText(port).c_str());
    if (impl_->trace) impl_->trace->Notice(NoStatusLinesText(port));
  }
  std::vector<std::string> lines;
  for (const std::string& port : impl_->ports.PortsDenied()) {
    lines.push_back(port + " may not be opened by this user (the device's group, often dialout).");
  }
  for (const std::string& line : impl_->ports.EndReport()) lines.push_back(line);
  for (const std::string& line : impl_->background.EndOfRunLines()) lines.push_back(line);
  for (const std::string& line : lines) {
    std::fprintf(stderr, "Telvigil: %s\n", line.c_str());
    impl_->journal.Report(line);
  }
  if (DeviceTrace* trace = impl_->trace.get()) {
    for (const std::string& line : lines) trace->Notice(line);
    if (impl_->exit_code >= 0) trace->Exited(impl_->exit_code);
  }
  impl_->journal.trace = nullptr;  // the trace goes before the journal
}

void LinuxMachine::Finished(int exit_code) { impl_->exit_code = exit_code; }

Machine& LinuxMachine::machine() { return impl_->machine; }

void LinuxMachine::OpenJournal(const std::string& name, bool on) { impl_->journal.Open(name, on); }

}  // namespace tv::host
