#pragma once
// Running a configuration screen on the simulated machine: a scenario, a
// TELVIG state with the default configuration, and a scratch directory as
// the current directory for the files the screens write.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim.h"
#include "line/config.h"
#include "telvig/telvig_state.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/screen_rows.h"
#include "ui/input.h"
#include "ui/video.h"

namespace tv::testing {

// A framed row (single-line sides at columns 1 and 80) with texts placed
// at their columns; written from the screen layout, not from output.
inline std::string FramedRow(std::initializer_list<std::pair<int, std::string>> pieces,
                             const std::string& side = "\xE2\x94\x82") {
  std::string out;
  std::vector<std::string> glyphs(80, " ");
  glyphs[0] = side;
  glyphs[79] = side;
  for (const auto& [column, text] : pieces) {
    int c = column - 1;
    for (const std::string& glyph : test::Glyphs(text)) {
      if (c >= 0 && c < 80) glyphs[static_cast<std::size_t>(c)] = glyph;
      ++c;
    }
  }
  for (const auto& g : glyphs) out += g;
  return out;
}

using test::Repeat;

class ConfigScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { SetConfigurationDefaults(state.config); }

  // Builds the machine from the scenario and runs the screen until it
  // returns or the scenario has no more input. Returns whether it returned.
  bool Run(const std::string& scenario, const std::function<void(Machine&, TelvigState&)>& screen) {
    sim = std::make_unique<sim::SimMachine>(scenario, (folder_.path() / "scenario").string());
    state.mouse_present = true;
    try {
      screen(sim->machine(), state);
      return true;
    } catch (const sim::SimulationEnd&) {
      return false;
    }
  }

  Machine& m() { return sim->machine(); }
  std::string Row(int row) const { return sim->Row(row); }
  int Attr(int row, int column) { return m().screen.Get(row, column).attr; }
  const std::string& Transcript() const { return sim->transcript(); }
  bool FileExists(const std::string& name) const {
    return std::filesystem::exists(folder_.path() / name);
  }

  std::unique_ptr<sim::SimMachine> sim;
  TelvigState state;

 private:
  // The current directory while the test runs.
  test::ScratchDirectory folder_{"cfgscreens"};
};

inline const std::string kH = "\xE2\x94\x80";   // ─
inline const std::string kV = "\xE2\x94\x82";   // │
inline const std::string kTL = "\xE2\x94\x8C";  // ┌
inline const std::string kTR = "\xE2\x94\x90";  // ┐
inline const std::string kBL = "\xE2\x94\x94";  // └
inline const std::string kBR = "\xE2\x94\x98";  // ┘
inline const std::string kSq = "\xE2\x96\xA0";  // ■
inline const std::string kRight = "\xE2\x96\xBA";  // ►
inline const std::string kLeft = "\xE2\x97\x84";   // ◄

}  // namespace tv::testing
