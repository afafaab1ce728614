#pragma once
// Whole SETUPWZ runs on the simulated machine in a scratch directory: the
// scenario is built from named key steps, and the files the run wrote are
// read back afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim.h"
#include "setupwz/text_store.h"
#include "setupwz/wizard.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/screen_rows.h"
#include "tests/support/transcript.h"

namespace tv::setupwz::testing {

// Key steps, one a second: "C" or "ENTER" a key, "\"555\"" typed text,
// "+N" N more seconds before the next step, "screen" a screen dump,
// "!ring LL 3" any other scenario event.
inline std::string Steps(const std::vector<std::string>& steps) {
  std::string out;
  int extra = 0;
  for (const std::string& step : steps) {
    if (step.size() > 1 && step[0] == '+') {
      extra += std::stoi(step.substr(1));
      continue;
    }
    out += "at +" + std::to_string(1 + extra) + " ";
    extra = 0;
    if (step == "screen") {
      out += "screen\n";
    } else if (step[0] == '!') {
      out += step.substr(1) + "\n";
    } else if (step[0] == '"') {
      out += "type " + step + "\n";
    } else {
      out += "key " + step + "\n";
    }
  }
  return out;
}

using Keys = std::vector<std::string>;

// The pages in order with the keys of an all-"no" run.
inline const std::vector<std::pair<std::string, Keys>> kPages = {
    {"welcome", {"C"}},
    {"buttons", {"C"}},
    {"features", {"C", "C"}},
    {"search", {"S", "+14", "C"}},
    {"timing", {"Q"}},
    {"init", {"N"}},
    {"machine", {"N"}},
    {"log", {"N"}},
    {"colours", {"0"}},
    {"dial", {"T"}},
    {"busy", {"Y"}},
    {"cadence", {"U"}},
    {"second", {"N"}},
    {"abort", {"N"}},
    {"privacy", {"N"}},
    {"forwarding", {"C", "N"}},
    {"nearly", {"C"}},
    {"notify", {"N"}},
    {"manual", {"R", "K"}},
    {"notes", {"W"}},
    {"write", {"W", "E"}},
};

// The default keys of the pages before the named one.
inline Keys KeysBefore(const std::string& page) {
  Keys keys;
  for (const auto& [name, page_keys] : kPages) {
    if (name == page) break;
    keys.insert(keys.end(), page_keys.begin(), page_keys.end());
  }
  return keys;
}

// The scenario steps of a run: the default keys with some pages' keys
// replaced.
inline std::string RunSteps(const std::map<std::string, Keys>& changed) {
  Keys all;
  for (const auto& [page, keys] : kPages) {
    const auto it = changed.find(page);
    const Keys& used = it == changed.end() ? keys : it->second;
    all.insert(all.end(), used.begin(), used.end());
  }
  return Steps(all);
}

// The machine with its files or its printer replaced.
inline Machine WithFiles(const Machine& m, Files& files) {
  return Machine{m.clock,   m.screen,   m.keyboard, m.mouse,    m.speaker, m.ports, files,
                 m.printer, m.commands, m.disks,    m.resident, m.restart, m.events, m.journal};
}
inline Machine WithPorts(const Machine& m, Ports& ports) {
  return Machine{m.clock,   m.screen,   m.keyboard, m.mouse,    m.speaker, ports,    m.files,
                 m.printer, m.commands, m.disks,    m.resident, m.restart, m.events, m.journal};
}
inline Machine WithPrinter(const Machine& m, Printer& printer) {
  return Machine{m.clock, m.screen,   m.keyboard, m.mouse,    m.speaker, m.ports, m.files,
                 printer, m.commands, m.disks,    m.resident, m.restart, m.events, m.journal};
}

// A row inside the main window's frame with the text from `column` on
// (UTF-8, one glyph a character of the text).
inline std::string FramedRow(int column, const std::string& text) {
  std::string row = "\xE2\x94\x82" + std::string(static_cast<std::size_t>(column - 2), ' ') + text;
  const int used = column - 1 + static_cast<int>(test::Glyphs(text).size());
  return row + std::string(static_cast<std::size_t>(std::max(0, 79 - used)), ' ') + "\xE2\x94\x82";
}
// The same for a text centred in the window.
inline std::string CentredRow(const std::string& text) {
  return FramedRow(41 - static_cast<int>(test::Glyphs(text).size()) / 2, text);
}

class SetupwzRunTest : public ::testing::Test {
 protected:
  // Runs the program; `header` holds scenario lines before the steps
  // (ports, modem, cadences). Returns the exit code (124: the scenario ran
  // out of input).
  // `devices` may put stand-ins in front of the machine's devices.
  int Run(const std::string& header, const std::string& steps,
          std::vector<std::string> items = SetupwzTextItems(),
          const std::function<Machine(const Machine&)>& devices = nullptr) {
    sim = std::make_unique<sim::SimMachine>("start 1996-07-04 14:00:00\n" + header + steps,
                                            Path("scenario").string());
    Machine machine = devices ? devices(sim->machine()) : sim->machine();
    try {
      return RunSetupwz(machine, std::move(items));
    } catch (const sim::SimulationEnd& end) {
      return end.exit_code;
    }
  }

  std::optional<std::string> File(const std::string& name) const {
    if (!std::filesystem::exists(Path(name))) return std::nullopt;
    return test::FileBytes(Path(name).string());
  }
  void Put(const std::string& name, const std::string& bytes) const {
    ASSERT_TRUE(test::WriteFileBytes(Path(name).string(), bytes));
  }
  std::filesystem::path Path(const std::string& name) const { return scratch_.path() / name; }
  bool Has(const std::string& text) const { return Transcript().find(text) != std::string::npos; }
  const std::string& Transcript() const { return sim->transcript(); }
  std::string Row(int row) const { return sim->Row(row); }
  // Rows of the n-th SCREEN of the transcript (from 1).
  std::vector<std::string> ScreenDump(int n) const {
    const auto screens = test::TranscriptScreens(Transcript());
    return n <= static_cast<int>(screens.size()) ? screens[static_cast<std::size_t>(n - 1)]
                                                 : std::vector<std::string>{};
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (std::size_t at = Transcript().find(text); at != std::string::npos;
         at = Transcript().find(text, at + 1)) {
      ++n;
    }
    return n;
  }

  test::ScratchDirectory scratch_{"setupwz"};
  std::unique_ptr<sim::SimMachine> sim;
};

}  // namespace tv::setupwz::testing
