#pragma once
// Whole SETUPWZ runs on the simulated machine in a scratch directory: the
// scenario is built from named key steps, and the files the run wrote are
// read back afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "setupwz/text_store.h"
#include "setupwz/wizard.h"

namespace tv::setupwz::testing {

// Key steps, one a second: "C" or "ENTER" a key, "\"555\"" typed text,
// "+N" N more seconds before the next step, "screen" a screen dump.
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
    } else if (step[0] == '"') {
      out += "type " + step + "\n";
    } else {
      out += "key " + step + "\n";
    }
  }
  return out;
}

// Text split at CR LF; a last line without its line end is kept.
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// The machine with its files replaced.
inline Machine WithFiles(const Machine& m, Files& files) {
  return Machine{m.clock,   m.screen,   m.keyboard, m.mouse,    m.speaker, m.ports, files,
                 m.printer, m.commands, m.disks,    m.resident, m.restart, m.events};
}

class SetupwzRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("setupwz-" + std::to_string(::getpid()) + "-" +
            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }

  // Runs the program; `header` holds scenario lines before the steps
  // (ports, modem, cadences). Returns the exit code (124: the scenario ran
  // out of input).
  int Run(const std::string& header, const std::string& steps,
          std::vector<std::string> items = SetupwzTextItems(), Files* files = nullptr) {
    sim = std::make_unique<sim::SimMachine>("start 1996-07-04 14:00:00\n" + header + steps,
                                            (dir_ / "scenario").string());
    Machine machine = files != nullptr ? WithFiles(sim->machine(), *files) : sim->machine();
    try {
      return RunSetupwz(machine, std::move(items));
    } catch (const sim::SimulationEnd& end) {
      return end.exit_code;
    }
  }

  std::optional<std::string> File(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
  bool Has(const std::string& text) const { return Transcript().find(text) != std::string::npos; }
  const std::string& Transcript() const { return sim->transcript(); }
  std::string Row(int row) const { return sim->Row(row); }
  // Rows of the n-th SCREEN dump of the transcript (from 1), "|" dropped.
  std::vector<std::string> ScreenDump(int n) const {
    std::istringstream in(Transcript());
    std::string line;
    int seen = 0;
    std::vector<std::string> rows;
    while (std::getline(in, line)) {
      if (seen == n && rows.size() < 25 && !line.empty() && line[0] == '|') {
        rows.push_back(line.substr(1));
        continue;
      }
      if (seen == n && !rows.empty()) break;
      if (line.size() > 13 && line.compare(13, std::string::npos, "SCREEN") == 0) ++seen;
    }
    return rows;
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (std::size_t at = Transcript().find(text); at != std::string::npos;
         at = Transcript().find(text, at + 1)) {
      ++n;
    }
    return n;
  }

  std::unique_ptr<sim::SimMachine> sim;

 private:
  std::filesystem::path old_dir_;
  std::filesystem::path dir_;
};

}  // namespace tv::setupwz::testing
