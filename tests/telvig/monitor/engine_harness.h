#pragma once
// Runs RunMonitor on the simulated machine inside a fresh temporary
// directory and records what the engine told the status panels.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "tests/support/environment.h"
#include "line/measure.h"
#include "line/modem.h"
#include "telvig/telvig_state.h"
#include "telvig/monitor/monitor.h"
#include "telvig/monitor/status_panels.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/transcript.h"

namespace tv::monitor::testing {

using namespace tv::line;

inline std::string Stamp(double continuing_seconds) {
  const double day = std::fmod(continuing_seconds, 86400.0);
  const long ms = std::lround(day * 1000.0);
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld.%03ld", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

// Every call as "HH:MM:SS.mmm WHAT ...", e.g. "14:00:04.200 LINE 6 4 |O N|".
struct RecordingPanels : StatusPanels {
  Machine* m = nullptr;
  std::vector<std::string> calls;
  // What a click on a cell stands for; 0 when not set.
  std::function<int(int, int)> code_at_cell;

  void Record(const std::string& what) { calls.push_back(Stamp(m->clock.Now()) + " " + what); }
  void ClearPanels() override { Record("CLEAR"); }
  void AddPanel(Panel p) override { Record("ADD " + std::to_string(static_cast<int>(p))); }
  void SetPanelLine(Panel p, int line, const std::string& text) override {
    Record("LINE " + std::to_string(static_cast<int>(p)) + " " + std::to_string(line) + " |" +
           text + "|");
  }
  void PressAndRelease(Panel p) override {
    Record("PRESS-RELEASE " + std::to_string(static_cast<int>(p)));
  }
  void PressDown(Panel p) override { Record("PRESS " + std::to_string(static_cast<int>(p))); }
  void ShowClock(const std::string& text) override { Record("CLOCK " + text); }
  int CodeAtCell(int row, int column) override {
    Record("CLICK " + std::to_string(row) + " " + std::to_string(column));
    return code_at_cell ? code_at_cell(row, column) : 0;
  }
  void BlankScreen() override { Record("BLANK"); }
  void RestoreScreen() override { Record("RESTORE"); }
  void ShowNotice(const std::string& text) override { Record("NOTICE |" + text + "|"); }

  // The calls whose text (after the time) starts with the prefix.
  std::vector<std::string> With(const std::string& prefix) const {
    return test::StampedStartingWith(calls, prefix);
  }
};

struct Outcome {
  MonitorResult result;
  bool sim_ended = false;  // the scenario ran out (SimulationEnd)
  std::string transcript;
  std::vector<std::string> panel_calls;
};

using test::LinesContaining;
using test::StampedStartingWith;
using test::WithoutStamps;

// "HH:MM:SS.mmm text" of each command line the modem received.
inline std::vector<std::string> Commands(const std::string& transcript) {
  std::vector<std::string> out;
  for (const std::string& line : LinesContaining(transcript, " COM1 >")) {
    const std::size_t at = line.find(" COM1 >");
    std::string time = line.substr(0, at);
    // The date goes before the time when it changes.
    if (time.size() > 12) time = time.substr(time.size() - 12);
    // An empty line (a lone carriage return) is "COM1 >" with nothing after.
    const std::string text = line.size() > at + 8 ? line.substr(at + 8) : "";
    out.push_back(time + " " + text);
  }
  return out;
}

// Only the command texts, in order.
inline std::vector<std::string> CommandTexts(const std::string& transcript) {
  return WithoutStamps(Commands(transcript));
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ClearTelvigilSettings(); }

  // A state as start-up leaves it: trained U.S. timings, LL home pattern.
  static TelvigState TrainedState() {
    TelvigState state;
    state.config.ring_timing_table = {{{2, 4, 2, 4}, {0.8f, 0.4f, 0.8f, 4}, {0.4f, 0.2f, 0.8f, 0.2f}}};
    return state;
  }

  // Trained, with forwarding from 14:03 to 14:05 on Thursday, notify all
  // afternoon (one attempt), the answering machine on 4 rings, caller ID on.
  static TelvigState FeaturesState() {
    constexpr int kThursdayIndex = 4;  // weekday 5, 1996-07-04
    TelvigState state = TrainedState();
    state.config.forwarding = -1;
    state.config.forward_schedule[kThursdayIndex] = {843, 845, "5559999"};
    state.config.notify = -1;
    state.config.notify_schedule[kThursdayIndex] = {720, 1020, "5557777"};
    state.config.minimum_notify_attempts = 1;
    state.config.maximum_notify_attempts = 1;
    state.config.answering_machine_answers_on_ring_count = 4;
    state.config.modem_init_string = "+VCID=1";
    state.line_settings.caller_id = true;
    return state;
  }

  // Runs monitoring once; the weekday comes from the scenario's date unless
  // stale_weekday names another (as left by a start before midnight).
  Outcome Run(const std::string& scenario, TelvigState& state, int stale_weekday = 0) {
    sim_ = std::make_unique<sim::SimMachine>(scenario, "scenario");
    Machine& m = sim_->machine();
    if (background_ != nullptr) m.background = background_;
    state.weekday = stale_weekday != 0 ? stale_weekday : m.clock.Today().weekday;
    panels_.m = &m;
    panels_.calls.clear();
    Outcome outcome;
    try {
      outcome.result = RunMonitor(m, state, panels_);
      sim_->Finish(outcome.result.exit_code);
    } catch (const sim::SimulationEnd& end) {
      outcome.sim_ended = true;
      sim_->Finish(end.exit_code);
    }
    outcome.transcript = sim_->transcript();
    outcome.panel_calls = panels_.calls;
    return outcome;
  }

  static std::string ReadFile(const std::string& name) { return test::FileBytes(name); }
  static void WriteFile(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(test::WriteFileBytes(name, bytes)) << name;
  }

  // The current directory while the test runs.
  test::ScratchDirectory folder_{"telvig_engine"};
  std::unique_ptr<sim::SimMachine> sim_;
  RecordingPanels panels_;
  // Another background runner than the simulated machine's recording one.
  Background* background_ = nullptr;
};

}  // namespace tv::monitor::testing
