// Benchmarks of the monitoring engine on the real clock with a simulated
// line (TELVIGIL_COM1=sim:FILE, set here):
//   idle  SECONDS  CPU time of idle monitoring (goal: under 0.3 s a minute)
//   rings          measured ring and pause durations against the line's
// Monitoring writes no log here, and the line files go into a temporary
// folder that is removed at the end: a run leaves nothing behind.
//
//   telvig_monitor_bench idle 60
//   telvig_monitor_bench rings

#include <stdlib.h>
#include <sys/resource.h>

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

// The simulated line of COM1, in a temporary folder of its own.
class LineFile {
 public:
  explicit LineFile(const std::string& text) {
    std::string pattern = (std::filesystem::temp_directory_path() / "telvig_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("telvig_monitor_bench: a temporary folder");
      std::exit(1);
    }
    folder_ = pattern;
    const std::string path = (folder_ / "line.txt").string();
    std::ofstream(path) << text;
    setenv("TELVIGIL_COM1", ("sim:" + path).c_str(), 1);
  }
  ~LineFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

 private:
  std::filesystem::path folder_;
};

std::unique_ptr<SimLine> LoadLine(const std::string& path, Clock& clock, int port) {
  return sim::LoadSimLine(path, clock, port);
}

int Idle(double seconds) {
  const LineFile line("# an idle line\n");
  host::LinuxMachine linux_machine("telvig", LoadLine);
  Machine& real = linux_machine.machine();
  // The 4 s modem reset is part of every start; the minute is counted after it.
  StopAt stop(real.events, real.clock, real.clock.Now() + 4.0 + seconds);
  Machine m{real.clock, real.screen, real.keyboard, real.mouse, real.speaker, real.ports,
            real.files, real.printer, real.commands, real.disks, real.resident, real.restart,
            stop, real.journal};
  TelvigState state;
  NoPanels panels;
  const double cpu_before = CpuSeconds();
  const double wall_before = real.clock.Now();
  monitor::RunMonitor(m, state, panels);
  std::printf("idle monitoring: %.1f s on the clock, %.3f s CPU\n", real.clock.Now() - wall_before,
              CpuSeconds() - cpu_before);
  return 0;
}

int Rings() {
  const LineFile line(
      "cadence LL 2.0 4.0\n"
      "cadence SS 0.8 0.4 0.8 4.0\n"
      "cadence SL 0.4 0.2 0.8 0.2 0.4 4.0\n"
      "at +1 ring LL 2\n"
      "at +20 ring SS 1\n"
      "at +15 ring SL 1\n");
  host::LinuxMachine linux_machine("telvig", LoadLine);
  Machine& m = linux_machine.machine();
  line::Modem modem;
  line::OpenModemPort(m, modem);
  line::MeasureSetup setup;
  setup.table = {{{2, 4, 2, 4}, {0.8, 0.4, 0.8, 4}, {0.4, 0.2, 0.8, 0.2}}};
  setup.window = line::EndOfCallWindow(setup.table, 1, 0);
  int last = 0;
  setup.last_result = &last;
  struct Expected {
    const char* name;
    double ring1, pause1, ring2;
  };
  const Expected expected[] = {{"LL", 2.0, 4.0, 2.0}, {"SS", 0.8, 0.4, 0.8}, {"SL", 0.4, 0.2, 0.8}};
  double worst = 0;
  for (const Expected& e : expected) {
    line::WaitRingLine(m, modem, true, m.clock.Now() + 60);
    const line::CallMeasurement call = line::MeasureCall(m, modem, setup);
    const double errors[] = {call.ring1 - e.ring1, call.pause1 - e.pause1, call.ring2 - e.ring2};
    for (double d : errors) worst = std::max(worst, std::fabs(d));
    std::printf("%s: ring 1 %.4f (%+.4f)  pause 1 %.4f (%+.4f)  ring 2 %.4f (%+.4f)  as %s\n",
                e.name, call.ring1, errors[0], call.pause1, errors[1], call.ring2, errors[2],
                line::PatternName(call.pattern).c_str());
  }
  line::CloseModemPort(m, modem);
  std::printf("largest error: %.1f ms\n", worst * 1000);
  return worst <= 0.010 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "idle") return Idle(argc > 2 ? std::atof(argv[2]) : 60.0);
  if (what == "rings") return Rings();
  std::fprintf(stderr, "usage: %s idle [SECONDS] | rings\n", argv[0]);
  return 2;
}
