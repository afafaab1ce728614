// Benchmarks of the monitoring engine on the real clock, each on two paths
// side by side in the same run: a simulated line (TELVIGIL_COM1=sim:FILE)
// and the Linux serial path (termios, TIOCMGET and TIOCGICOUNT on a
// pseudo-terminal whose fake modem, in a child process, has its ring line
// through the preloaded library; the bench starts itself again with it).
//   idle  SECONDS  CPU time of idle monitoring (goal: under 0.5 % of a core)
//   rings          largest error of measured ring and pause durations, with
//                  the machine idle and with every core busy (goal: 5 ms)
// Monitoring writes no log here, and the line files go into a temporary
// folder that is removed at the end: a run leaves nothing behind.
//
//   telvig_monitor_bench idle 60
//   telvig_monitor_bench rings

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/linux.h"
#include "platform/sim/sim.h"
#include "telvig/telvig_state.h"
#include "line/measure.h"
#include "line/modem.h"
#include "telvig/monitor/monitor.h"
#include "tests/fakemodem/fake_modem.h"

namespace {

using namespace tv;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

struct NoPanels : monitor::StatusPanels {
  void ClearPanels() override {}
  void AddPanel(monitor::Panel) override {}
  void SetPanelLine(monitor::Panel, int, const std::string&) override {}
  void PressAndRelease(monitor::Panel) override {}
  void PressDown(monitor::Panel) override {}
  void ShowClock(const std::string&) override {}
  int CodeAtCell(int, int) override { return 0; }
  void BlankScreen() override {}
  void RestoreScreen() override {}
};

// Asks monitoring to stop once the clock reaches a time.
struct StopAt : Events {
  Events& real;
  Clock& clock;
  double at;
  StopAt(Events& e, Clock& c, double t) : real(e), clock(c), at(t) {}
  void WaitInput(double deadline, int ring_port) override {
    real.WaitInput(std::min(deadline, at), ring_port);
  }
  void WaitInputOrText(double deadline, int text_port, int ring_port = 0) override {
    real.WaitInputOrText(std::min(deadline, at), text_port, ring_port);
  }
  bool StopRequested() override { return real.StopRequested() || clock.Now() >= at; }
};

// A temporary folder of the bench's own, removed at the end.
class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "telvig_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("telvig_monitor_bench: a temporary folder");
      std::exit(1);
    }
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

enum class Path { kSimulated, kLinux };

// COM1 on one path, with the line of `scenario`: a sim:FILE line, or the
// fake modem on a pseudo-terminal served by a child process.
class Com1 {
 public:
  Com1(Path path, const std::string& scenario) {
    if (path == Path::kSimulated) {
      const std::string file = folder_.path() + "/line.txt";
      std::ofstream(file) << scenario;
      setenv("TELVIGIL_COM1", ("sim:" + file).c_str(), 1);
      return;
    }
    fake_ = std::make_unique<fake::FakeModem>(folder_.path(), scenario);
    setenv("TELVIGIL_COM1", fake_->device().c_str(), 1);
    setenv("TELVIGIL_FAKE_LINES", fake_->lines_file().c_str(), 1);
    server_ = ::fork();
    if (server_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      fake_->Run(nullptr, 3600);
      ::_exit(0);
    }
  }
  ~Com1() {
    if (server_ > 0) {
      ::kill(server_, SIGKILL);
      ::waitpid(server_, nullptr, 0);
    }
  }
  Com1(const Com1&) = delete;
  Com1& operator=(const Com1&) = delete;
  // The ring indicator's edges as the fake made them (Linux path only).
  const fake::LinesState* lines() const { return fake_ ? &fake_->lines() : nullptr; }

 private:
  Folder folder_;
  std::unique_ptr<fake::FakeModem> fake_;
  pid_t server_ = -1;
};

// Every core busy: one spinning process a core, for as long as it lives.
class Load {
 public:
  explicit Load(bool on) {
    if (!on) return;
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < cores; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the bench
        volatile unsigned long n = 0;
        for (;;) n = n + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~Load() {
    for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;

 private:
  std::vector<pid_t> pids_;
};

const char* PathName(Path path) { return path == Path::kSimulated ? "simulated line" : "Linux path"; }

std::unique_ptr<SimLine> LoadLine(const std::string& path, Clock& clock, int port) {
  return sim::LoadSimLine(path, clock, port);
}

// CPU seconds of idle monitoring for `seconds`, after the modem reset.
double IdleCpu(Path path, double seconds) {
  const Com1 com1(path, "# an idle line\n");
  host::LinuxMachine linux_machine("telvig", LoadLine);
  Machine& real = linux_machine.machine();
  // The 4 s modem reset is part of every start; the minute is counted after it.
  StopAt stop(real.events, real.clock, real.clock.Now() + 4.0 + seconds);
  Machine m{real.clock, real.screen, real.keyboard, real.mouse, real.speaker, real.ports,
            real.files, real.printer, real.commands, real.disks, real.resident, real.restart,
            stop, real.journal};
  TelvigState state;
  state.line_settings.ring_source = line::RingSourceSetting::kLine;
  NoPanels panels;
  const double cpu_before = CpuSeconds();
  monitor::RunMonitor(m, state, panels);
  return CpuSeconds() - cpu_before;
}

int Idle(double seconds) {
  const double counted = seconds + 4.0;
  const double sim = IdleCpu(Path::kSimulated, seconds);
  const double linux_path = IdleCpu(Path::kLinux, seconds);
  std::printf("idle monitoring, %.0f s (and the 4 s modem reset):\n", seconds);
  std::printf("  %-16s %.3f s CPU  %.3f %% of one core\n", PathName(Path::kSimulated), sim, 100 * sim / counted);
  std::printf("  %-16s %.3f s CPU  %.3f %% of one core\n", PathName(Path::kLinux), linux_path,
              100 * linux_path / counted);
  std::printf("  Linux / simulated %.2f\n", sim > 0 ? linux_path / sim : 0.0);
  return linux_path / counted < 0.005 ? 0 : 1;
}

struct Expected {
  const char* name;
  double ring1, pause1, ring2;
  int bursts;  // of the call
};
const Expected kCalls[] = {{"LL", 2.0, 4.0, 2.0, 2}, {"SS", 0.8, 0.4, 0.8, 2}, {"SL", 0.4, 0.2, 0.8, 3}};

// The largest error, in seconds, of the measured durations of three calls
// against the true ones: on the Linux path the edges as the fake made them
// (its own lateness is not the program's), on the simulated line the
// cadence itself.
double RingError(Path path, bool busy, bool verbose) {
  const Com1 com1(path,
                  "cadence LL 2.0 4.0\n"
                  "cadence SS 0.8 0.4 0.8 4.0\n"
                  "cadence SL 0.4 0.2 0.8 0.2 0.4 4.0\n"
                  "at +4 ring LL 2\n"
                  "at +20 ring SS 1\n"
                  "at +15 ring SL 1\n");
  host::LinuxMachine linux_machine("telvig", LoadLine);
  Machine& m = linux_machine.machine();
  line::Modem modem;
  line::OpenModemPort(m, modem);
  // The fake's line begins with the first byte it gets, as a modem's reset.
  line::SendCommand(m, modem, "ATZ");
  const Load load(busy);
  line::MeasureSetup setup;
  setup.table = {{{2, 4, 2, 4}, {0.8, 0.4, 0.8, 4}, {0.4, 0.2, 0.8, 0.2}}};
  setup.window = line::EndOfCallWindow(setup.table, 1, 0);
  int last = 0;
  setup.last_result = &last;
  double worst = 0;
  int edge = 0;
  for (const Expected& e : kCalls) {
    line::WaitRingLine(m, modem, true, m.clock.Now() + 60);
    const line::CallMeasurement call = line::MeasureCall(m, modem, setup);
    double truth[] = {e.ring1, e.pause1, e.ring2};
    if (const fake::LinesState* lines = com1.lines()) {
      const auto at = [&](int i) { return lines->edge[(edge + i) % fake::kEdgeLog].when; };
      truth[0] = at(1) - at(0);
      truth[1] = at(2) - at(1);
      truth[2] = at(3) - at(2);
      edge += 2 * e.bursts;
    }
    const double errors[] = {call.ring1 - truth[0], call.pause1 - truth[1], call.ring2 - truth[2]};
    for (double d : errors) worst = std::max(worst, std::fabs(d));
    if (verbose) {
      std::printf("    %s: ring 1 %.4f (%+.4f)  pause 1 %.4f (%+.4f)  ring 2 %.4f (%+.4f)  as %s\n", e.name,
                  call.ring1, errors[0], call.pause1, errors[1], call.ring2, errors[2],
                  line::PatternName(call.pattern).c_str());
    }
  }
  line::CloseModemPort(m, modem);
  return worst;
}

int Rings() {
  double worst[2][2] = {};
  for (const Path path : {Path::kSimulated, Path::kLinux}) {
    for (const bool busy : {false, true}) {
      std::printf("  %s, %s:\n", PathName(path), busy ? "every core busy" : "no load added");
      worst[static_cast<int>(path)][busy ? 1 : 0] = RingError(path, busy, true);
    }
  }
  std::printf("largest burst-edge error (ms) no load added  every core busy\n");
  for (const Path path : {Path::kSimulated, Path::kLinux}) {
    const double* w = worst[static_cast<int>(path)];
    std::printf("  %-28s %12.1f %16.1f\n", PathName(path), w[0] * 1000, w[1] * 1000);
  }
  const double* sim = worst[0];
  const double* real = worst[1];
  std::printf("  %-28s %12.2f %16.2f\n", "Linux / simulated", sim[0] > 0 ? real[0] / sim[0] : 0.0,
              sim[1] > 0 ? real[1] / sim[1] : 0.0);
  return real[1] <= 0.005 && sim[1] <= 0.010 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The Linux path needs the fake's status lines in this process: start
  // again with the library preloaded.
  if (std::getenv("TELVIGIL_BENCH_PRELOADED") == nullptr) {
    setenv("TELVIGIL_BENCH_PRELOADED", "1", 1);
    setenv("LD_PRELOAD", TELVIGIL_FAKE_LINES_LIBRARY, 1);
    ::execv("/proc/self/exe", argv);
    std::perror("telvig_monitor_bench: cannot start again with the fake lines");
    return 1;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "idle") return Idle(argc > 2 ? std::atof(argv[2]) : 60.0);
  if (what == "rings") return Rings();
  std::fprintf(stderr, "usage: %s idle [SECONDS] | rings\n", argv[0]);
  return 2;
}
