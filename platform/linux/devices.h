#pragma once
// The devices of the Linux machine. LinuxMachine (linux.cpp) owns one of
// each and wires them together; the tests build single devices.

#include <sys/types.h>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/input_decoder.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/posix_files.h"
#include "platform/drives.h"

namespace tv::host {

class DeviceTrace;

// Wall clock for the time of day, CLOCK_MONOTONIC for its progress.
class LinuxClock : public Clock {
 public:
  LinuxClock();
  double Now() override;
  Date Today() override;
  void Sleep(double seconds) override;
  // Called before every sleep and again each time the seconds it returned
  // have passed (the machine presents the screen and tends the event
  // commands there).
  std::function<double()> before_wait;
  // Set in a resident task: a stop request ends a sleep early, so that the
  // task sees StopRequested at once instead of at its next wake-up. The
  // programs' own loops keep sleeps that last their full time.
  bool wake_on_stop = false;

 private:
  double start_of_day_ = 0;  // seconds since midnight at start
  double start_mono_ = 0;
  Date start_date_;
};

// Sleeps the seconds on CLOCK_MONOTONIC, resuming after signals.
void SleepMonotonic(double seconds);
double MonotonicSeconds();

class LinuxMouse : public Mouse {
 public:
  bool Reset() override;
  void Show() override { driver_.Show(); }
  void Hide() override { driver_.Hide(); }
  MouseState State() override { return driver_.State(); }
  void MoveTo(int x, int y) override { driver_.MoveTo(x, y); }
  int TakePressCount(int button) override { return driver_.TakePressCount(button); }
  void SetHorizontalLimits(int min, int max) override { driver_.SetHorizontalLimits(min, max); }
  void SetVerticalLimits(int min, int max) override { driver_.SetVerticalLimits(min, max); }
  void SetTextPointer(bool hardware, int a, int b) override { driver_.SetTextPointer(hardware, a, b); }
  bool TakeMotion() override { return driver_.TakeMotion(); }
  bool PointerVisible() const override { return present_ && driver_.Shown(); }

  // A report from the terminal.
  void Apply(const InputEvent& event);
  bool present() const { return present_; }
  // The driver's state, for drawing the pointer.
  const MouseDriver& driver() const { return driver_; }
  // Whether the pointer is drawn: shown, and where the terminal's own
  // pointer is. That needs a terminal that reports motion without a held
  // button (any-motion reporting); without it a drawn cell would stay at
  // the last click, so none is drawn. Nor is it drawn while the terminal's
  // pointer is outside the limits or the program has placed it elsewhere.
  bool PointerDrawn() const {
    return PointerVisible() && follows_ && driver_.x == terminal_x_ && driver_.y == terminal_y_;
  }
  // True when the terminal can report the mouse (decided once, at Reset).
  std::function<bool()> terminal_supports_mouse;
  // Called with true when reporting should be on.
  std::function<void(bool)> set_reporting;

 private:
  bool present_ = false;
  MouseDriver driver_;
  bool follows_ = false;                   // motion without a button was reported
  int terminal_x_ = -1, terminal_y_ = -1;  // where the terminal last reported it
};

// The 80 x 25 cell buffer on the terminal (ncursesw), entered on the first
// presentation of something drawn, left for the DOS screen.
class TerminalScreen : public Screen {
 public:
  explicit TerminalScreen(const LinuxMouse* mouse);
  ~TerminalScreen() override;
  void Present() override;
  void RestoreDosScreen() override;
  void DosPrint(const std::string& cp437_text, int attr) override;
  void DosClear(int attr) override;

  // Leaves the terminal to a command and comes back at the next Present.
  void Suspend();
  // Hands the rows from the cursor's row down to a command, the rows above
  // staying as drawn; false when the screen is not on the terminal.
  bool HandBelowCursor();
  // Back from HandBelowCursor: everything is drawn anew at the next Present.
  void TakeBack();
  // Leaves the terminal for good (the program ends).
  void Shutdown();
  // The background task has no terminal: nothing is shown any more.
  void Detach();
  bool active() const { return active_; }
  // The terminal changed size (SIGWINCH) or came back from a stop.
  void Resized() { resized_ = true; }
  void SetMouseReporting(bool on);

 private:
  bool Enter();
  void Leave();
  void DrawAll();
  void DrawCell(int row, int column, Cell cell);
  void DrawBorder();
  short PairFor(int fg, int bg);
  Cell Shown(int index) const;
  void PlaceCursor();

  const LinuxMouse* mouse_;
  bool active_ = false;
  bool failed_ = false;        // no usable terminal: nothing is shown
  bool resume_ = false;        // come back at the next Present
  bool resized_ = false;
  bool small_ = false;         // the "needs 80 x 25" line is up
  bool mouse_reporting_ = false;
  bool cursor_shapes_ = true;  // DECSCUSR understood
  int colours_ = 0;
  std::array<Cell, kRows * kColumns> baseline_{};  // what the DOS screen had
  std::array<Cell, kRows * kColumns> shown_{};
  bool full_ = true;
  int shown_border_ = -1;
  int shown_cursor_ = -2;  // -1 hidden, else row * 100 + column
  std::string leave_;      // what leaves the program's screen
  int shown_shape_ = -1;
  std::array<bool, 200> pair_ready_{};
  void* screen_ = nullptr;  // SCREEN*
};

// Bytes from standard input, decoded; keys queue up, mouse reports go to
// the mouse.
class LinuxInput {
 public:
  explicit LinuxInput(LinuxMouse& mouse);
  // Reads what is waiting (never blocks) and decodes it; without
  // read_stdin only a held-back Esc whose time ran out comes out.
  void Pump(bool read_stdin = true);
  // Blocks up to `seconds` for input or a signal's wake-up; true when
  // standard input has something.
  bool WaitReadable(double seconds);
  bool HasKey() const { return !keys_.empty(); }
  int TakeKey();
  // TELVIGIL_TRACE: gets each key the program takes (nullptr: no trace).
  DeviceTrace* trace = nullptr;
  void Discard() { keys_.clear(); }
  // True once a mouse button was pressed or the mouse moved since the last
  // ClearMouseNews.
  bool mouse_news() const { return mouse_news_; }
  void ClearMouseNews() { mouse_news_ = false; }
  // Called before each wait: tends the machine's background runs and gives
  // the seconds until they need it again, which the wait does not outlast.
  std::function<double()> tend_background;

 private:
  bool TerminalIsOurs();

  LinuxMouse& mouse_;
  InputDecoder decoder_;
  std::deque<int> keys_;
  bool eof_ = false;
  bool in_background_ = false;  // another process group had the terminal
  bool taken_back_ = false;     // ... or its modes; the screen needs drawing
  bool mouse_news_ = false;
};

class LinuxPorts;

class LinuxKeyboard : public Keyboard {
 public:
  LinuxKeyboard(LinuxInput& input, Events& events, TerminalScreen& screen)
      : input_(input), events_(events), screen_(screen) {}
  bool KeyWaiting() override;
  int ReadKey() override;
  void DiscardTypeAhead() override;
  bool Attended() override;

 private:
  int attended_ = -1;  // looked at once: -1 not yet, 0 no, 1 yes
  LinuxInput& input_;
  Events& events_;
  TerminalScreen& screen_;
};

class LinuxEvents : public Events {
 public:
  LinuxEvents(Clock& clock, TerminalScreen& screen, LinuxInput& input, LinuxPorts& ports)
      : clock_(clock), screen_(screen), input_(input), ports_(ports) {}
  void WaitInput(double deadline, int ring_port) override;
  void WaitInputOrText(double deadline, int text_port, int ring_port = 0) override;
  bool StopRequested() override;
  void IgnoreSuspend() override;

 private:
  Clock& clock_;
  TerminalScreen& screen_;
  LinuxInput& input_;
  LinuxPorts& ports_;
};

class LinuxSpeaker : public Speaker {
 public:
  explicit LinuxSpeaker(Clock& clock) : clock_(clock) {}
  void Tone(double hertz, double seconds) override;
  void Rest(double seconds) override;

 private:
  Clock& clock_;
  double last_bell_ = -1e9;
};

// COM1-COM4: termios devices or simulated lines (sim:FILE).
class LinuxPorts : public Ports {
 public:
  // `stop` ends a wait for output to drain (the program is asked to end).
  // Lock files go to `lock_dir` ("": /run/lock when it can be written,
  // else the user's own runtime folder).
  LinuxPorts(Clock& clock, std::function<bool()> stop, std::string lock_dir = {});
  ~LinuxPorts() override;
  void Open(const std::string& open_text) override;
  bool IsOpen(int port) override;
  void Close(int port) override;
  void Write(int port, const std::string& bytes) override;
  std::string ReadWaiting(int port) override;
  ModemLines Status(int port) override;
  double WaitRing(int port, bool active, double deadline) override;
  bool WaitText(int port, double deadline) override;

  // The device a port uses ("" for a simulated line).
  std::string DeviceOf(int port) const override;
  // The port uses `device` from its next opening on (the port list asks
  // each device as COM1).
  void UseDevice(int port, const std::string& device);
  // Ports opened whose device has no modem-status lines (it never rings),
  // as "COM1 (/dev/pts/3)", for the warning at the end. A port whose lines
  // were only read while closed (a carrier watch) is not one of them.
  std::vector<std::string> PortsWithoutStatusLines() const;
  // Ports whose device the user may not open (not in its group).
  std::vector<std::string> PortsDenied() const;
  // The report at the end, one line a port problem, each naming the
  // device: a device that could not be opened (other than for lack of
  // permission), one another program held (its process id), and one that
  // went away while in use.
  std::vector<std::string> EndReport() const;
  // Called with "COMn (DEVICE)" when the port is opened and its device has
  // no modem-status lines (once a port).
  std::function<void(const std::string& port)> no_status_lines_found;
  // Loads the sim:FILE lines with the simulated machine's loader; a message
  // for the user when one cannot be read (or no loader was given).
  std::string LoadSimLines(const SimLineLoader& load);
  // When the ring indicator of the port should next be looked at.
  double NextRingCheck(int port);
  // Called before a ring or text wait and again each time the seconds it
  // returned have passed (the machine presents the screen and tends the
  // event commands there).
  std::function<double()> before_wait;
  // TELVIGIL_TRACE: gets every open and close, command, line of modem text
  // and status-line edge (nullptr: no trace).
  DeviceTrace* trace = nullptr;

 private:
  struct Port;
  void OpenPort(const std::string& open_text);
  std::string ReadPort(int port);
  static std::string TraceName(const Port& p);
  // Port 1-4, nullptr for another number.
  Port* Find(int port) const;
  // The same; another number is DosError 68 at `place`.
  Port& At(int port, int place);
  // The device is gone or stuck: the descriptor closed and the error the
  // caller gets (the modem layer reopens the port itself).
  [[noreturn]] void Lost(Port& p, int place, const std::string& why);
  // The lock file of the device; throws DosError 68 when another live
  // process holds it.
  void LockDevice(Port& p);
  void UnlockDevice(Port& p);
  int StatusFd(Port& p);
  bool ReadLines(Port& p, ModemLines& lines);
  bool RingEdgeCounted(Port& p);

  Clock& clock_;
  std::function<bool()> stop_;
  std::string lock_dir_;
  std::vector<std::unique_ptr<Port>> ports_;
  std::vector<std::string> map_problems_;  // lines of a ports file that could not be read
};

// The lock file's name for a device ("LCK..ttyS0"), and the live process
// a lock file names (0 when none, or when the process is gone).
std::string LockFileName(const std::string& device);
long LiveLockHolder(const std::string& lock_path);

// A folder only this user can write, for locks and wake-up pipes:
// $XDG_RUNTIME_DIR when it is set, else /tmp/telvigil-UID (made 0700 when
// missing). What is found there must be a real folder owned by the user
// that nobody else may write; otherwise "" and `problem` says why.
std::string UserRuntimeFolder(std::string& problem);

// TELVIGIL_PRN: a device path (the job's text goes there as it comes, in
// CP437) or a command line (default "lp") that gets the whole job on its
// standard input, as UTF-8, in one run when the job is closed.
class LinuxPrinter : public Printer {
 public:
  LinuxPrinter() = default;
  LinuxPrinter(const LinuxPrinter&) = delete;
  LinuxPrinter& operator=(const LinuxPrinter&) = delete;
  ~LinuxPrinter() override;
  void OpenJob() override;
  void Print(const std::string& cp437_text) override;
  void CloseJob() override;

 private:
  void OpenDevice();
  void DropJob();

  bool open_ = false;
  std::string prn_;   // the setting the open job was started with
  int fd_ = -1;       // the device of the open job, -1 after a failed write
  std::string text_;  // a command's job so far
};

class LinuxCommands : public Commands {
 public:
  explicit LinuxCommands(TerminalScreen* screen) : screen_(screen) {}
  int Run(const std::vector<std::string>& argv) override;
  int RunAtCursor(const std::vector<std::string>& argv) override;

 private:
  TerminalScreen* screen_;
};

// Drives from TELVIGIL_DRIVE_A ... (C: defaults to the current directory):
// "DIR" or "DIR,DEVICE" is a folder drive; a regular file, a block device or
// a path ending in ".img" that does not exist yet is a floppy image. FORMAT
// on a folder drive runs TELVIGIL_FORMAT; COMSPEC names the interpreter.
class LinuxDisks : public drives::DriveDisks {
 public:
  // Commands hand the terminal to TELVIGIL_FORMAT; without them it runs
  // straight away.
  explicit LinuxDisks(Commands* commands = nullptr);
  std::string Comspec() override;

 protected:
  drives::DriveMapping Mapping(char letter) override;
  DriveReport FormatFolder(char letter, const drives::DriveMapping& drive) override;

 private:
  PosixFiles folder_files_{""};
  Commands* commands_;
};

// The resident task is a background process. Its place is a lock file
// (flock held while it lives, its process id inside for people) and a
// wake-up pipe beside it, in a folder only this user can write; a second
// run writes a byte to the pipe, which wakes the task at once.
class LinuxResident : public Resident {
 public:
  // lock_dir "": UserRuntimeFolder(); either way the folder is checked.
  explicit LinuxResident(std::string lock_dir = {});
  bool CopyResident(const std::string& name) override;
  void StayResident(const std::string& name, const std::function<void()>& ready,
                    const std::function<void()>& task) override;
  bool SleepUnlessQueried(double seconds) override;
  void Tell(const std::string& line) override;
  // The lock file of a task; throws DosError 70 when the folder is not the
  // user's own.
  std::string LockPath(const std::string& name) const;
  // Runs in the background task right after the fork.
  std::function<void()> in_background;

 private:
  std::string lock_dir_;
  int wake_fd_ = -1;  // the wake-up pipe, read end, in the resident task
};

// syslog(3), facility daemon, the program's name as the tag.
class LinuxJournal : public Journal {
 public:
  ~LinuxJournal() override;
  void Open(const std::string& name, bool on);
  void Report(const std::string& line) override;

  // TELVIGIL_TRACE: every line goes there too, the system log on or off.
  DeviceTrace* trace = nullptr;

 private:
  std::string tag_;  // openlog keeps the pointer
  bool open_ = false;
};

class LinuxRestart : public Restart {
 public:
  std::string ColdRestart() override;
};

using tv::SplitArguments;
// fork/exec with an argument vector; stdin from `input` when not null,
// stdout/stderr to /dev/null when `quiet`. Returns the exit status (128 +
// signal when killed), -1 when it could not start.
int Spawn(const std::vector<std::string>& argv, const std::string* input, bool quiet);

// Process-wide signal state: SIGTERM, SIGHUP, SIGINT ask the program to
// end; SIGWINCH and SIGCONT mean the terminal needs drawing again.
namespace signals {
void Install();
// SIGTSTP, SIGTTIN and SIGTTOU ignored from now on (children get them back).
void IgnoreSuspend();
bool StopRequested();
bool TakeResize();
// The terminal is drawn again, in the program's modes, at the next present.
void AskRedraw();
// A descriptor that becomes readable when a signal arrived.
int WakeFd();
void DrainWake();
// A wake-up pipe of its own (the background task after its fork).
void RenewWake();
}  // namespace signals

}  // namespace tv::host
