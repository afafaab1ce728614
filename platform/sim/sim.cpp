#include "platform/sim/sim.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/mouse_driver.h"
#include "platform/posix_files.h"
#include "platform/transcript.h"
#include "platform/drives.h"
#include "platform/sim/modem.h"
#include "platform/sim/scenario.h"

namespace tv::sim {

namespace {

// A run without a limit ends at the latest this long after its start, so
// that a program that only sleeps cannot run forever.
constexpr double kLongestRun = 7 * kDaySeconds;
// Device polls without the clock moving: past this the program is spinning
// instead of waiting, which would hang a virtual clock for ever.
constexpr long kBusyPollLimit = 1'000'000;

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ReadScenarioFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError(path, 0, "expected a scenario file that can be read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A transcript named in a scenario lies beside the scenario unless absolute.
std::string TranscriptPath(const std::string& scenario_file, const std::string& name) {
  return name[0] == '/' ? name : DirectoryOf(scenario_file) + name;
}

std::string OwnExecutable() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// The resident and peak sizes from /proc/self/status and the count of open
// descriptors, as one transcript event.
std::string MemoryText() {
  std::string rss = "?", hwm = "?";
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    std::istringstream words(line);
    std::string name, value;
    words >> name >> value;
    if (name == "VmRSS:") rss = value;
    if (name == "VmHWM:") hwm = value;
  }
  long descriptors = 0;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(fds)) {
      if (entry->d_name[0] != '.') ++descriptors;
    }
    ::closedir(fds);
    --descriptors;  // the one reading the folder
  }
  return "MEMORY VmRSS " + rss + " kB VmHWM " + hwm + " kB FD " + std::to_string(descriptors);
}

std::string HertzText(double hertz) {
  char text[32];
  if (std::fabs(hertz - std::round(hertz)) < 0.005) {
    std::snprintf(text, sizeof text, "%.0f", hertz);
  } else {
    std::snprintf(text, sizeof text, "%.2f", hertz);
  }
  return text;
}

// The driver, and whether the scenario gave the machine one.
struct MouseModel {
  bool present = true;
  MouseDriver driver;
};

// The state of the simulated PC and its virtual time.
struct Core {
  Scenario scenario;
  Transcript transcript;
  double now = 0;
  double limit = 0;
  std::vector<ScenarioEvent> script;  // keys, mouse, screen, signal
  std::size_t next_script = 0;
  std::unique_ptr<ModemLine> line;
  long polls = 0;
  bool stop = false;
  bool resident = false;  // a resident task runs: a stop ends its sleeps
  bool finished = false;
  std::deque<int> keys;
  MouseModel mouse;
  bool mouse_news = false;
  Screen* screen = nullptr;
  Background* const* background = nullptr;  // the machine's (a test may swap it)
  // Faults: the modem's device away (until device_back), a port opened on
  // it before it went (dead until closed), the disk full, the modem hung.
  bool device_gone = false;
  bool device_dropped = false;
  double device_back = 0;
  bool disk_full = false;
  double modem_back = 0;
  long memory_day = 0;  // the day whose memory is in the transcript

  explicit Core(Scenario parsed) : scenario(std::move(parsed)), transcript(scenario.start_date) {}

  void Log(const std::string& text) { transcript.Event(now, text); }

  void Poll() {
    if (++polls > kBusyPollLimit) {
      polls = 0;
      throw std::logic_error("the program polls a device again and again without waiting (a busy wait)");
    }
  }

  Date Today() const {
    return AddDays(scenario.start_date, static_cast<int>(std::floor(now / kDaySeconds)));
  }

  double NextScriptTime() const { return next_script < script.size() ? script[next_script].time : kNever; }
  // As on Linux, every wait tends the machine's background runs; the time
  // they need it again (never now, so that a wait always moves on).
  double TendBackground() {
    Background* runs = background != nullptr ? *background : nullptr;
    if (runs == nullptr) return kNever;
    runs->Tend();
    return now + std::max(runs->SecondsUntilDue(), 0.001);
  }
  double NextLineChange() const { return line ? line->NextChange() : kNever; }
  bool NothingLeft() const { return next_script >= script.size() && (!line || line->Idle()); }

  // Moves virtual time on to target, applying everything that falls due in
  // time order. Passing the limit ends the run.
  void AdvanceTo(double target) {
    if (target > limit) {
      Step(limit);
      throw SimulationEnd{124};
    }
    Step(target);
  }

  void Step(double target) {
    while (true) {
      const double next = std::min(NextScriptTime(), NextLineChange());
      if (next > target) break;
      SetNow(next);
      while (next_script < script.size() && script[next_script].time <= now) Apply(script[next_script++]);
    }
    SetNow(target);
  }

  void SetNow(double t) {
    if (t > now) {
      if (scenario.memory_daily) LogMemoryUntil(t);
      now = t;
      polls = 0;
    }
    if (line) line->Sync();
  }

  void Apply(const ScenarioEvent& event) {
    switch (event.kind) {
      case EventKind::kKey:
        keys.push_back(event.key);
        Log("KEY " + KeyNameOfCode(event.key));
        break;
      case EventKind::kType:
        for (char c : event.text) keys.push_back(static_cast<unsigned char>(c));
        Log("TYPE \"" + Cp437ToUtf8(event.text) + "\"");
        break;
      case EventKind::kClick: {
        static const char* const kButtonNames[] = {"", " RIGHT", " MIDDLE"};
        Log("CLICK " + std::to_string(event.row) + " " + std::to_string(event.column) + kButtonNames[event.button]);
        // A scripted click presses and releases at once.
        if (mouse.present && mouse.driver.Click((event.column - 1) * 8, (event.row - 1) * 8, event.button)) {
          mouse_news = true;
        }
        break;
      }
      case EventKind::kMove:
        Log("MOVE " + std::to_string(event.row) + " " + std::to_string(event.column));
        if (mouse.present && mouse.driver.Reach((event.column - 1) * 8, (event.row - 1) * 8)) mouse_news = true;
        break;
      case EventKind::kScreen: DumpScreen(); break;
      case EventKind::kDrive: ChangeDisk(event.drive); break;
      case EventKind::kSignal:
        // A terminal that changed size asks for no stop.
        if (event.text != "WINCH") stop = true;
        Log("SIGNAL " + event.text);
        break;
      case EventKind::kPortLost:
      case EventKind::kPortBack:
      case EventKind::kDisk:
      case EventKind::kModemSilent:
      case EventKind::kModemAnswers: Fault(event); break;
      default: break;
    }
  }

  void Fault(const ScenarioEvent& event) {
    const std::string port = "COM" + std::to_string(scenario.modem_port);
    switch (event.kind) {
      case EventKind::kPortLost:
        Log("PORT " + port + " LOST " + SecondsText(event.seconds));
        device_back = std::max(device_back, now + event.seconds);
        device_gone = device_dropped = line != nullptr;
        break;
      case EventKind::kPortBack:
        // An overlapping loss keeps it away longer.
        if (!device_gone || now < device_back) break;
        device_gone = false;
        if (line) line->PowerCycle();
        Log("PORT " + port + " BACK");
        break;
      case EventKind::kDisk:
        disk_full = event.on;
        Log(event.on ? "DISK FULL" : "DISK FREE");
        break;
      case EventKind::kModemSilent:
        Log("MODEM SILENT " + SecondsText(event.seconds));
        modem_back = std::max(modem_back, now + event.seconds);
        if (line) line->SilentUntil(modem_back);
        break;
      case EventKind::kModemAnswers:
        if (now >= modem_back) Log("MODEM ANSWERS");
        break;
      default: break;
    }
  }

  // "MEMORY VmRSS 1234 kB VmHWM 2345 kB FD 7" at each midnight up to t: what
  // the process holds, as the kernel counts it.
  void LogMemoryUntil(double t) {
    const long last_day = static_cast<long>(std::floor(t / kDaySeconds));
    while (memory_day < last_day) {
      ++memory_day;
      transcript.Event(memory_day * kDaySeconds, MemoryText());
    }
  }

  // Another disk in a drive: a check still due to fail stays due.
  void ChangeDisk(const ScenarioDrive& disk) {
    const char* const kKinds[] = {"none", "folder ", "image "};
    Log(std::string("DRIVE ") + disk.letter + ": " + kKinds[static_cast<int>(disk.kind)] + disk.path);
    for (ScenarioDrive& drive : scenario.drives) {
      if (drive.letter != disk.letter) continue;
      drive.kind = disk.kind;
      drive.path = disk.path;
      return;
    }
    scenario.drives.push_back(disk);
  }

  std::string Row(int row) const {
    std::string text;
    for (int column = 1; column <= Screen::kColumns; ++column) text += Cp437Glyph(screen->Get(row, column).ch);
    return text;
  }

  void DumpScreen() {
    Log("SCREEN");
    for (int row = 1; row <= Screen::kRows; ++row) {
      std::string line = "|";
      line += Row(row);
      transcript.Line(line);
    }
  }
};

class VirtualClock : public Clock {
 public:
  explicit VirtualClock(Core& core) : core_(core) {}
  double Now() override {
    core_.Poll();
    return core_.now;
  }
  Date Today() override { return core_.Today(); }
  void Sleep(double seconds) override {
    if (!(seconds > 0)) {
      core_.Poll();
      return;
    }
    const double until = core_.now + seconds;
    if (!core_.resident) {
      core_.AdvanceTo(until);
      return;
    }
    // As on Linux, a resident task's sleep ends with a stop request.
    while (!core_.stop && core_.now < until) core_.AdvanceTo(std::min(until, core_.NextScriptTime()));
  }

 private:
  Core& core_;
};

// The clock the modem model reads: the same time, without poll counting.
class LineClock : public Clock {
 public:
  explicit LineClock(Core& core) : core_(core) {}
  double Now() override { return core_.now; }
  Date Today() override { return core_.Today(); }
  void Sleep(double seconds) override {
    if (seconds > 0) core_.AdvanceTo(core_.now + seconds);
  }

 private:
  Core& core_;
};

class SimScreen : public Screen {
 public:
  void Present() override {}
  void RestoreDosScreen() override {
    cells_.fill(Cell{});
    cursor_row = 1;
    cursor_column = 1;
    cursor_visible = true;
  }
  void DosPrint(const std::string& cp437_text, int attr) override {
    for (char raw : cp437_text) {
      const auto c = static_cast<std::uint8_t>(raw);
      if (c == '\r') {
        cursor_column = 1;
      } else if (c == '\n') {
        LineFeed(attr);
      } else if (c == '\b') {
        if (cursor_column > 1) --cursor_column;
      } else if (c == 7) {
        // the bell: nothing to show
      } else if (c == '\t') {
        cursor_column = std::min(kColumns, (cursor_column - 1) / 8 * 8 + 9);
      } else {
        Put(cursor_row, cursor_column, Cell{c, static_cast<std::uint8_t>(attr)});
        if (++cursor_column > kColumns) {
          cursor_column = 1;
          LineFeed(attr);
        }
      }
    }
  }
  void DosClear(int attr) override {
    cells_.fill(Cell{' ', static_cast<std::uint8_t>(attr)});
    cursor_row = 1;
    cursor_column = 1;
  }

 private:
  void LineFeed(int attr) {
    if (cursor_row < kRows) {
      ++cursor_row;
      return;
    }
    std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', static_cast<std::uint8_t>(attr)});
  }
};

class SimKeyboard : public Keyboard {
 public:
  explicit SimKeyboard(Core& core) : core_(core) {}
  bool KeyWaiting() override {
    core_.Poll();
    return !core_.keys.empty();
  }
  int ReadKey() override {
    while (core_.keys.empty()) {
      double next = kNever;
      for (std::size_t i = core_.next_script; i < core_.script.size(); ++i) {
        const EventKind kind = core_.script[i].kind;
        if (kind == EventKind::kKey || kind == EventKind::kType) {
          next = core_.script[i].time;
          break;
        }
      }
      if (next >= kNever) throw SimulationEnd{124};  // no key will ever come
      core_.AdvanceTo(std::min(next, core_.TendBackground()));
    }
    const int key = core_.keys.front();
    core_.keys.pop_front();
    return key;
  }
  void DiscardTypeAhead() override { core_.keys.clear(); }

 private:
  Core& core_;
};

class SimMouse : public Mouse {
 public:
  explicit SimMouse(Core& core) : core_(core), m_(core.mouse) {}
  bool Reset() override {
    if (!m_.present) return false;
    m_.driver.Reset();
    return true;
  }
  void Show() override { m_.driver.Show(); }
  void Hide() override { m_.driver.Hide(); }
  MouseState State() override {
    core_.Poll();
    return m_.present ? m_.driver.State() : MouseState{};
  }
  void MoveTo(int x, int y) override {
    if (m_.present) m_.driver.MoveTo(x, y);
  }
  int TakePressCount(int button) override {
    core_.Poll();
    return m_.present ? m_.driver.TakePressCount(button) : 0;
  }
  void SetHorizontalLimits(int min, int max) override { m_.driver.SetHorizontalLimits(min, max); }
  void SetVerticalLimits(int min, int max) override { m_.driver.SetVerticalLimits(min, max); }
  void SetTextPointer(bool hardware, int a, int b) override { m_.driver.SetTextPointer(hardware, a, b); }
  bool TakeMotion() override {
    core_.Poll();
    return m_.driver.TakeMotion() && m_.present;
  }
  bool PointerVisible() const override { return m_.present && m_.driver.Shown(); }

 private:
  Core& core_;
  MouseModel& m_;
};

class SimSpeaker : public Speaker {
 public:
  explicit SimSpeaker(Core& core) : core_(core) {}
  void Tone(double hertz, double seconds) override {
    if (seconds < 0) seconds = 0;
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.3f", seconds);
    core_.Log("TONE " + HertzText(hertz) + " " + duration);
    core_.AdvanceTo(core_.now + seconds);
  }
  void Rest(double seconds) override {
    if (seconds > 0) core_.AdvanceTo(core_.now + seconds);
  }

 private:
  Core& core_;
};

class SimPorts : public Ports {
 public:
  explicit SimPorts(Core& core) : core_(core) {}

  void Open(const std::string& open_text) override {
    const int port = PortNumberOfOpenText(open_text);
    if (port == 0 || !Exists(port)) {
      throw DosError(kDeviceUnavailable, 0, "no such port: " + open_text);
    }
    if (HasModem(port) && core_.device_gone) throw DosError(kDeviceUnavailable, 0, "the device is gone: " + open_text);
    if (HasModem(port)) core_.device_dropped = false;
    open_[port] = true;
    core_.Log("COM" + std::to_string(port) + " OPEN");
    // Whatever the modem said while nobody listened is gone.
    if (HasModem(port)) core_.line->ReadWaiting();
  }
  bool IsOpen(int port) override { return Valid(port) && open_[port]; }
  void Close(int port) override {
    if (!IsOpen(port)) return;
    open_[port] = false;
    core_.Log("COM" + std::to_string(port) + " CLOSE");
  }
  void Write(int port, const std::string& bytes) override {
    if (!IsOpen(port)) throw DosError(52, 0, "COM" + std::to_string(port) + " is not open");
    CheckDevice(port);
    if (HasModem(port)) {
      core_.line->Write(bytes);
      return;
    }
    // Nothing answers on this port; the transcript still shows what was sent.
    for (char c : bytes) {
      if (const std::string sent = sent_[port].Add(c, port); !sent.empty()) core_.Log(sent);
    }
  }
  std::string ReadWaiting(int port) override {
    core_.Poll();
    if (!IsOpen(port) || !HasModem(port)) return {};
    CheckDevice(port);
    return core_.line->ReadWaiting();
  }
  ModemLines Status(int port) override {
    core_.Poll();
    if (HasModem(port)) {
      CheckDevice(port);
      if (!core_.device_gone) return core_.line->Status();
      ModemLines gone;
      gone.cannot_open = true;
      return gone;
    }
    // A port without a modem still has its status lines; a missing one has none.
    ModemLines lines;
    lines.cannot_open = !(Valid(port) && Exists(port));
    return lines;
  }
  double WaitRing(int port, bool active, double deadline) override {
    core_.Poll();
    while (core_.now < deadline) {
      CheckDevice(port);
      if (HasModem(port) && !core_.device_gone && core_.line->Status().ring == active) break;
      const double next =
          std::min({deadline, core_.NextScriptTime(), core_.NextLineChange(), core_.TendBackground()});
      core_.AdvanceTo(std::max(next, core_.now));
    }
    return core_.now;
  }
  bool WaitText(int port, double deadline) override {
    core_.Poll();
    if (!IsOpen(port)) return false;
    // A port with nothing behind it stays silent until the deadline.
    while (!HasModem(port) || !core_.line->TextWaiting()) {
      CheckDevice(port);
      if (core_.now >= deadline) return false;
      const double next =
          std::min({deadline, core_.NextScriptTime(), core_.NextLineChange(), core_.TendBackground()});
      core_.AdvanceTo(std::max(next, core_.now));
    }
    return true;
  }

  bool HasModem(int port) const { return core_.line && port == core_.scenario.modem_port; }

 private:
  // An open port whose device went away fails until it is closed, as on Linux.
  void CheckDevice(int port) const {
    if (HasModem(port) && IsOpenHere(port) && core_.device_dropped) {
      throw DosError(kDeviceIo, 0, "COM" + std::to_string(port) + ": device gone");
    }
  }
  bool IsOpenHere(int port) const { return Valid(port) && open_[port]; }

  static bool Valid(int port) { return port >= 1 && port <= 4; }
  bool Exists(int port) const {
    return std::find(core_.scenario.ports.begin(), core_.scenario.ports.end(), port) != core_.scenario.ports.end();
  }

  Core& core_;
  bool open_[5] = {false, false, false, false, false};
  SentLines sent_[5];
};

class SimFiles : public PosixFiles {
 public:
  SimFiles(Core& core, std::string program_path)
      : PosixFiles(std::move(program_path)), core_(core), attributes_(core.scenario.firstrun ? 0x20 : 0) {}
  int ProgramAttributes() override { return attributes_; }
  void SetProgramAttributes(int attributes) override { attributes_ = attributes; }

  // A full disk takes no byte more; emptying, deleting and renaming still work.
  void Write(const std::string& name, const std::string& bytes) override {
    if (!bytes.empty()) CheckRoom(name);
    PosixFiles::Write(name, bytes);
  }
  void ReplaceFile(const std::string& name, const std::string& bytes) override {
    if (!bytes.empty()) CheckRoom(name);
    PosixFiles::ReplaceFile(name, bytes);
  }
  void Append(const std::string& name, const std::string& bytes) override {
    if (!bytes.empty()) CheckRoom(name);
    PosixFiles::Append(name, bytes);
  }
  void Copy(const std::string& from, const std::string& to) override {
    CheckRoom(to);
    PosixFiles::Copy(from, to);
  }

 protected:
  // A: B: C: ... are the scenario's folder drives.
  std::string DriveRoot(char letter) override {
    const char upper = static_cast<char>(UpperCase(static_cast<unsigned char>(letter)));
    const ScenarioDrive* drive = core_.scenario.FindDrive(upper);
    return drive != nullptr && drive->kind == DriveKind::kFolder ? drive->path : std::string();
  }
  // Files carry the virtual date and time, as DOS stamped them.
  void Written(const std::string& host_path) override {
    const Date date = core_.Today();
    const long seconds = static_cast<long>(std::floor(std::fmod(core_.now, kDaySeconds)));
    std::tm tm{};
    tm.tm_year = date.year - 1900;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day;
    tm.tm_hour = static_cast<int>(seconds / 3600);
    tm.tm_min = static_cast<int>(seconds / 60 % 60);
    tm.tm_sec = static_cast<int>(seconds % 60);
    tm.tm_isdst = -1;
    const std::time_t stamp = std::mktime(&tm);
    if (stamp == static_cast<std::time_t>(-1)) return;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = stamp;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, host_path.c_str(), times, 0);
  }

 private:
  void CheckRoom(const std::string& name) const {
    if (core_.disk_full) throw DosError(kDiskFull, kPlaceSimDisk, name + ": No space left on device");
  }
  static constexpr int kPlaceSimDisk = 9411;

  Core& core_;
  int attributes_;
};

// Keeps a job and writes it into the transcript when it is handed over:
// "PRINT JOB", then "PRN" and each line ("FORMFEED" for a form feed). The
// first printer_refusals hand-overs are refused ("PRINTER NOT READY").
class SimPrinter : public Printer {
 public:
  explicit SimPrinter(Core& core) : core_(core), refusals_(core.scenario.printer_refusals) {}
  void OpenJob() override {
    CloseJob();
    text_.clear();
    open_ = true;
  }
  void Print(const std::string& cp437_text) override {
    if (open_) {
      text_ += cp437_text;
      return;
    }
    OpenJob();
    text_ = cp437_text;
    try {
      CloseJob();
    } catch (const DosError&) {
      open_ = false;  // a job of its own leaves nothing behind
      text_.clear();
      throw;
    }
  }
  void CloseJob() override {
    if (!open_) return;
    if (refusals_ > 0) {
      --refusals_;
      core_.Log("PRINTER NOT READY");
      throw DosError(kPrinterNotReady, 0, "the simulated printer is not ready");
    }
    core_.Log("PRINT JOB");
    std::string line;
    bool pending = false;
    const auto flush = [&] {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      core_.Log(line.empty() ? "PRN" : "PRN " + Cp437ToUtf8(line));
      line.clear();
      pending = false;
    };
    for (const char c : text_) {
      if (c == '\n') {
        flush();
      } else if (c == '\f') {
        if (pending) flush();
        core_.Log("FORMFEED");
      } else {
        line += c;
        pending = true;
      }
    }
    if (pending) flush();
    text_.clear();
    open_ = false;
  }

 private:
  Core& core_;
  int refusals_;
  bool open_ = false;
  std::string text_;
};

class SimCommands : public Commands {
 public:
  explicit SimCommands(Core& core) : core_(core) {}
  int Run(const std::vector<std::string>& argv) override {
    std::string text = "RUN";
    for (const std::string& arg : argv) text += " " + arg;
    core_.Log(text);
    return 0;
  }

 private:
  Core& core_;
};

// ---- drives: the scenario's folders and images ----

class SimDisks : public drives::DriveDisks {
 public:
  SimDisks(Core& core, Files& files) : DriveDisks(files), core_(core) {}
  std::string Comspec() override { return core_.scenario.comspec; }
  void CheckDrive(char letter) override {
    for (ScenarioDrive& drive : core_.scenario.drives) {
      if (drive.letter != letter || drive.not_ready <= 0) continue;
      --drive.not_ready;
      core_.Log(std::string("DRIVE ") + letter + ": NOT READY");
      throw DosError(kDiskNotReady, kPlaceSimDrive, std::string(1, letter) + ": no disk in the drive");
    }
    DriveDisks::CheckDrive(letter);
  }
  DriveReport Format(char letter) override {
    const DriveReport report = DriveDisks::Format(letter);
    core_.Log(std::string("FORMAT ") + letter + ":" +
              (report.status == 0 ? std::string() : " FAILED " + std::to_string(report.status)));
    return report;
  }
  DriveReport CopyIn(const std::string& host_path, char letter) override {
    const DriveReport report = DriveDisks::CopyIn(host_path, letter);
    core_.Log("COPY " + host_path + " " + letter + ":\\" +
              (report.status == 0 ? std::string() : " FAILED " + std::to_string(report.status)));
    return report;
  }

 protected:
  drives::DriveMapping Mapping(char letter) override {
    drives::DriveMapping mapping;
    const ScenarioDrive* drive = core_.scenario.FindDrive(letter);
    if (drive == nullptr || drive->kind == DriveKind::kNone) return mapping;
    if (drive->kind == DriveKind::kImage) {
      mapping.kind = drives::DriveKind::kImage;
      mapping.device = drive->path;
    } else {
      mapping.kind = drives::DriveKind::kFolder;
      mapping.folder = drive->path;
    }
    return mapping;
  }
  // A new disk: the folder's files go and the boot sector gets a new serial.
  DriveReport FormatFolder(char letter, const drives::DriveMapping& drive) override {
    files_.Delete(std::string(1, letter) + ":\\*.*");
    ++Disk(drive.folder).formats;
    return {};
  }
  // Each folder is a disk of its own, with its own serial number.
  std::vector<std::uint8_t> FolderBootSector(char letter) override {
    std::vector<std::uint8_t> sector(512, 0);
    const std::string head = "\xEB\x3C\x90MSDOS5.0";
    std::copy(head.begin(), head.end(), sector.begin());
    sector[38] = 0x29;  // a serial number follows
    const FolderDisk& disk = Disk(Mapping(letter).folder);
    const std::uint32_t serial = 0x1996'0000u + static_cast<std::uint32_t>(disk.number) * 0x100u +
                                 static_cast<std::uint32_t>(disk.formats);
    for (int i = 0; i < 4; ++i) sector[39 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
    const std::string label = "NO NAME    FAT12   ";
    std::copy(label.begin(), label.end(), sector.begin() + 43);
    return sector;
  }

 private:
  static constexpr int kPlaceSimDrive = 9410;
  struct FolderDisk {
    int number = 0;
    int formats = 0;
  };
  FolderDisk& Disk(const std::string& folder) {
    auto [it, added] = disks_.try_emplace(folder);
    if (added) it->second.number = static_cast<int>(disks_.size());
    return it->second;
  }

  Core& core_;
  std::map<std::string, FolderDisk> disks_;
};

class SimResident : public Resident {
 public:
  explicit SimResident(Core& core) : core_(core) {}
  bool CopyResident(const std::string&) override { return false; }
  void StayResident(const std::string& name, const std::function<void()>& ready,
                    const std::function<void()>& task) override {
    if (ready) ready();
    core_.Log("RESIDENT " + name);
    core_.resident = true;
    task();
    core_.resident = false;
  }
  // No other run can ask on the simulated machine; a stop ends the sleep.
  bool SleepUnlessQueried(double seconds) override {
    const double until = core_.now + seconds;
    while (!core_.stop && core_.now < until) core_.AdvanceTo(std::min(until, core_.NextScriptTime()));
    return false;
  }
  void Tell(const std::string& line) override { core_.Log("NOTICE " + Cp437ToUtf8(line)); }

 private:
  Core& core_;
};

class SimRestart : public Restart {
 public:
  explicit SimRestart(Core& core) : core_(core) {}
  std::string ColdRestart() override {
    core_.Log("RESTART");
    throw SimulationEnd{0};  // the machine is gone
  }

 private:
  Core& core_;
};

class SimJournal : public Journal {
 public:
  explicit SimJournal(Core& core) : core_(core) {}
  void Report(const std::string& line) override {
    if (on) core_.Log("JOURNAL " + (name.empty() ? line : name + ": " + line));
  }
  std::string name;
  bool on = true;

 private:
  Core& core_;
};

class SimEvents : public Events {
 public:
  SimEvents(Core& core, SimPorts& ports) : core_(core), ports_(ports) {}
  void WaitInput(double deadline, int ring_port) override {
    core_.Poll();  // a wait that is already over does not move the clock
    while (true) {
      if (core_.stop || !core_.keys.empty()) return;
      if (core_.mouse_news) {
        core_.mouse_news = false;
        return;
      }
      if (ports_.HasModem(ring_port) && !core_.device_gone && core_.line->Status().ring) return;
      // A device gone under an open port is seen at the next look at its lines.
      if (ports_.HasModem(ring_port) && core_.device_dropped && ports_.IsOpen(ring_port)) return;
      if (core_.now >= deadline) return;
      if (!core_.scenario.has_limit && core_.NothingLeft()) throw SimulationEnd{124};
      const double next =
          std::min({deadline, core_.NextScriptTime(), core_.NextLineChange(), core_.TendBackground()});
      core_.AdvanceTo(std::max(next, core_.now));
    }
  }
  void WaitInputOrText(double deadline, int text_port, int ring_port = 0) override {
    core_.Poll();
    while (true) {
      if (ports_.HasModem(ring_port) && !core_.device_gone && core_.line->Status().ring) return;
      if (core_.stop || !core_.keys.empty()) return;
      if (core_.mouse_news) {
        core_.mouse_news = false;
        return;
      }
      if (ports_.IsOpen(text_port) && ports_.HasModem(text_port) && core_.device_dropped) return;
      if (ports_.IsOpen(text_port) && ports_.HasModem(text_port) && core_.line->TextWaiting()) return;
      if (core_.now >= deadline) return;
      if (!core_.scenario.has_limit && core_.NothingLeft()) throw SimulationEnd{124};
      const double next =
          std::min({deadline, core_.NextScriptTime(), core_.NextLineChange(), core_.TendBackground()});
      core_.AdvanceTo(std::max(next, core_.now));
    }
  }
  bool StopRequested() override { return core_.stop; }

 private:
  Core& core_;
  SimPorts& ports_;
};

// Background runs are recorded, not run: "EVENT", the command, and the
// environment it would get as NAME="value" words.
class SimBackground : public Background {
 public:
  explicit SimBackground(Core& core) : core_(core) {}
  void Start(const BackgroundRun& run) override {
    std::string text = "EVENT";
    for (const std::string& arg : run.argv) text += " " + Cp437ToUtf8(arg);
    // As the command gets them (a caller's name is UTF-8 already), quoted.
    for (const auto& [name, value] : run.environment) text += " " + name + "=" + QuotedValue(value);
    core_.Log(text);
  }
  void Tend() override {}
  double SecondsUntilDue() override { return 1e9; }
  std::vector<std::string> TakeFailures() override { return {}; }
  void Notice(const std::string& text) override { core_.Log("NOTICE " + Cp437ToUtf8(text)); }

 private:
  Core& core_;
};

}  // namespace

struct SimMachine::Impl {
  Core core;
  VirtualClock clock{core};
  LineClock line_clock{core};
  SimScreen screen;
  SimKeyboard keyboard{core};
  SimMouse mouse{core};
  SimSpeaker speaker{core};
  SimPorts ports{core};
  SimFiles files{core, OwnExecutable()};
  SimPrinter printer{core};
  SimCommands commands{core};
  SimDisks disks{core, files};
  SimResident resident{core};
  SimRestart restart{core};
  SimEvents events{core, ports};
  SimJournal journal{core};
  SimBackground background{core};
  Machine machine{clock,   screen,   keyboard, mouse,    speaker, ports,  files,   printer,
                  commands, disks,   resident, restart,  events,  journal, &background};

  explicit Impl(Scenario scenario) : core(std::move(scenario)) {}
};

SimMachine::SimMachine(const std::string& scenario_text, const std::string& file) {
  Scenario scenario = ParseScenario(scenario_text, file);
  impl_ = std::make_unique<Impl>(std::move(scenario));
  Core& core = impl_->core;
  core.screen = &impl_->screen;
  core.background = &impl_->machine.background;
  core.now = core.scenario.start_time;
  core.limit = core.scenario.has_limit ? core.scenario.limit : core.scenario.start_time + kLongestRun;
  core.mouse.present = core.scenario.mouse;
  std::vector<ScenarioEvent> line_events;
  // Each event lives in one place only: a year of calls is a lot of them.
  for (ScenarioEvent& event : core.scenario.events) {
    (core.scenario.IsLineEvent(event) ? line_events : core.script).push_back(std::move(event));
  }
  std::vector<ScenarioEvent>().swap(core.scenario.events);
  // A fault that lasts ends by an event of its own.
  const std::size_t scripted = core.script.size();
  for (std::size_t i = 0; i < scripted; ++i) {
    ScenarioEvent end = core.script[i];
    if (end.kind != EventKind::kPortLost && end.kind != EventKind::kModemSilent) continue;
    end.kind = end.kind == EventKind::kPortLost ? EventKind::kPortBack : EventKind::kModemAnswers;
    end.time += end.seconds;
    core.script.push_back(end);
  }
  std::stable_sort(core.script.begin(), core.script.end(),
                   [](const ScenarioEvent& a, const ScenarioEvent& b) { return a.time < b.time; });
  if (core.scenario.modem_port != 0) {
    const int port = core.scenario.modem_port;
    core.line = std::make_unique<ModemLine>(impl_->line_clock, port, std::move(line_events),
                                            [&core](double time, const std::string& text) {
                                              core.transcript.Event(time, text);
                                            });
    core.line->set_status_lines(core.scenario.status_lines);
    core.line->set_chipset(core.scenario.chipset);
  }
  if (!core.scenario.transcript.empty()) {
    const std::string path = TranscriptPath(file, core.scenario.transcript);
    if (!core.transcript.OpenFile(path)) {
      throw ScenarioError(file, core.scenario.transcript_line, "expected a transcript file that can be written: " + path);
    }
  }
}

std::unique_ptr<SimMachine> SimMachine::FromFile(const std::string& path) {
  return std::make_unique<SimMachine>(ReadScenarioFile(path), path);
}

SimMachine::~SimMachine() = default;

Machine& SimMachine::machine() { return impl_->machine; }

void SimMachine::SetJournal(const std::string& name, bool on) {
  impl_->journal.name = name;
  impl_->journal.on = on;
}

const std::string& SimMachine::transcript() const { return impl_->core.transcript.text(); }

std::string SimMachine::Row(int row) const { return impl_->core.Row(row); }

void SimMachine::LogEvent(const std::string& text) { impl_->core.Log(text); }

void SimMachine::Finish(int exit_code) {
  Core& core = impl_->core;
  if (core.finished) return;
  core.finished = true;
  core.DumpScreen();
  core.Log("EXIT " + std::to_string(exit_code));
  core.Log("END");
  core.transcript.Flush();
}

int RunOnSim(SimMachine& sim, const ProgramMain& program_main, const std::string& command_tail) {
  int exit_code = 0;
  try {
    exit_code = program_main(sim.machine(), command_tail);
  } catch (const SimulationEnd& end) {
    exit_code = end.exit_code;
  } catch (const std::exception& failure) {
    // A failure the program did not handle: keep the transcript whole.
    sim.LogEvent(std::string("FAILURE ") + failure.what());
    std::fprintf(stderr, "simulated run failed: %s\n", failure.what());
    exit_code = 1;
  }
  sim.Finish(exit_code);
  return exit_code;
}

namespace {

// A line on a clock the caller owns, with its transcript if the file names
// one. The file is read and checked at once, so that a mistake in it is
// reported when the program starts; the line itself begins at the port's
// first opening, its times counted from then, and is silent before. A
// program that only reads the status lines and never opens the port (a
// watchdog) sees the line with its times counted from the program start.
//
// A file in sessions plays one session for each opening of the port, from
// the session's start, and is silent while the port is closed: each ring
// timing opens the port and hears its calls from the start. An opening
// plays the first session whose calls have not rung yet (a timing given up
// before the call hears the same session again), the first again after the
// last; a modem search that closes the port before the first call leaves
// the session for the next opening. A watchdog that never opens the port
// hears nothing of such a file.
class LoadedLine : public SimLine {
 public:
  LoadedLine(Clock& clock, int port, std::string path)
      : clock_(clock), port_(port), path_(std::move(path)), text_(ReadScenarioFile(path_)), from_start_(Parse(0)) {}
  void Opened() override {
    if (sessions_ == 0) {
      if (!line_) Begin(Parse(0));
      return;
    }
    playing_ = next_session_;
    Begin(Parse(playing_));
    if (transcript_) transcript_->Event(clock_.Now(), "LINE SESSION " + std::to_string(playing_));
  }
  void Closed() override {
    if (sessions_ == 0 || !line_) return;
    line_->Sync();  // a call due by now has rung
    line_.reset();
  }
  void Write(const std::string& bytes) override {
    if (line_) line_->Write(bytes);
  }
  std::string ReadWaiting() override { return line_ ? line_->ReadWaiting() : std::string(); }
  bool TextWaiting() override { return line_ && line_->TextWaiting(); }
  ModemLines Status() override {
    if (!line_) {
      if (sessions_ > 0) return {};
      Begin(std::move(from_start_));
    }
    return line_->Status();
  }
  double NextChange() override { return line_ ? line_->NextChange() : kNever; }

 private:
  struct Parsed {
    std::vector<ScenarioEvent> events;
    std::string transcript;
    Date day_zero;
    bool status_lines = true;
    Chipset chipset;
  };

  void Begin(Parsed parsed) {
    if (!transcript_) {
      transcript_ = std::make_unique<Transcript>(parsed.day_zero);
      if (parsed.transcript.empty() || !transcript_->OpenFile(parsed.transcript, {.each_line = true})) {
        transcript_.reset();
      }
    }
    LogSink log;
    if (transcript_ || sessions_ > 0) {
      log = [this](double time, const std::string& text) {
        if (sessions_ > 0 && text.rfind("LINE RING ", 0) == 0) next_session_ = playing_ % sessions_ + 1;
        if (transcript_) transcript_->Event(time, text);
      };
    }
    line_ = std::make_unique<ModemLine>(clock_, port_, std::move(parsed.events), std::move(log));
    line_->set_status_lines(parsed.status_lines);
    line_->set_chipset(parsed.chipset);
    line_->LogBursts();  // someone may watch the line as it rings
  }

  // The line events of a session (0: of a file without sessions) with their
  // times from now, on the clock's continuing time.
  Parsed Parse(int session) {
    ParseOptions options;
    options.line_only = true;
    const double now = clock_.Now();
    const double time_of_day = clock_.TimeOfDay();
    const double midnight = now - time_of_day;  // the midnight before now
    options.start_date = clock_.Today();
    options.start_time = time_of_day;
    const Scenario scenario = ParseScenario(text_, path_, options);
    sessions_ = scenario.sessions;
    Parsed parsed;
    for (ScenarioEvent event : scenario.events) {
      if (!scenario.IsLineEvent(event) || (sessions_ > 0 && event.session != session)) continue;
      event.time += midnight;
      parsed.events.push_back(event);
    }
    if (!scenario.transcript.empty()) parsed.transcript = TranscriptPath(path_, scenario.transcript);
    parsed.status_lines = scenario.status_lines;
    parsed.chipset = scenario.chipset;
    parsed.day_zero = AddDays(options.start_date, -static_cast<int>(std::llround(midnight / kDaySeconds)));
    return parsed;
  }

  Clock& clock_;
  int port_;
  std::string path_;
  std::string text_;
  int sessions_ = 0;       // the file's sessions; 0: one line from the first opening
  int playing_ = 0;        // the session the open port plays
  int next_session_ = 1;   // the one the next opening plays
  Parsed from_start_;
  std::unique_ptr<Transcript> transcript_;
  std::unique_ptr<ModemLine> line_;
};

}  // namespace

std::unique_ptr<SimLine> LoadSimLine(const std::string& path, Clock& clock, int port) {
  return std::make_unique<LoadedLine>(clock, port, path);
}

std::unique_ptr<SimLine> LoadSimLine(const std::string& path, Clock& clock) { return LoadSimLine(path, clock, 1); }

}  // namespace tv::sim
