#pragma once
// Running a configuration screen on the simulated machine: a scenario, a
// TELVIG state with the default configuration, and a scratch directory as
// the current directory for the files the screens write.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim.h"
#include "line/config.h"
#include "telvig/telvig_state.h"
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
    // text is UTF-8: one glyph per code point
    int c = column - 1;
    for (std::size_t i = 0; i < text.size();) {
      const unsigned char lead = static_cast<unsigned char>(text[i]);
      const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      if (c >= 0 && c < 80) glyphs[static_cast<std::size_t>(c)] = text.substr(i, n);
      i += n;
      ++c;
    }
  }
  for (const auto& g : glyphs) out += g;
  return out;
}

// n copies of a UTF-8 glyph.
inline std::string Repeat(const std::string& glyph, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += glyph;
  return out;
}


class ConfigScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("cfgscreens-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    SetConfigurationDefaults(state.config);
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }

  // Builds the machine from the scenario and runs the screen until it
  // returns or the scenario has no more input. Returns whether it returned.
  bool Run(const std::string& scenario, const std::function<void(Machine&, TelvigState&)>& screen) {
    sim = std::make_unique<sim::SimMachine>(scenario, (dir_ / "scenario").string());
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
  bool FileExists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  std::unique_ptr<sim::SimMachine> sim;
  TelvigState state;

 private:
  std::filesystem::path old_dir_;
  std::filesystem::path dir_;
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
