// The introduction: its panels in order, two rings, the key wait that takes
// the key, and the cleared screen it leaves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "telvig/telvig_state.h"
#include "telvig/shell/introduction.h"
#include "tests/support/screen_rows.h"
#include "tests/support/transcript.h"

namespace tv {
namespace {

using namespace tv::test;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool ScreenHas(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& row : rows)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

TEST(Introduction, PanelsInOrderTwoRingsThenAKeyAndAClearedScreen) {
  sim::SimMachine sim(
      "start 1996-07-04 14:00:00\n"
      "at +1 screen\n"    // 14:00:01
      "at +5 screen\n"    // 14:00:06 the modem panel, its ring
      "at +5 screen\n"    // 14:00:11 AGAIN
      "at +9 screen\n"    // 14:00:20 the note and the key panel
      "at +10 key x\n"    // 14:00:30
      "at +1 key y\n");
  TelvigState state;
  SetConfigurationDefaults(state.config);
  Machine& m = sim.machine();
  ShowIntroduction(m, state);

  const auto screens = TranscriptScreens(sim.transcript());
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_TRUE(ScreenHas(screens[0], "P R E S E N T I N G"));
  EXPECT_FALSE(ScreenHas(screens[0], "Y O U R   M O D E M"));
  EXPECT_TRUE(ScreenHas(screens[1], "Y O U R   M O D E M"));
  EXPECT_TRUE(ScreenHas(screens[1], "T E L V I G I L"));
  EXPECT_FALSE(ScreenHas(screens[1], "┌──┐ ┌──┐ ┌──┐ ┬ ┬┐ ┬"));
  EXPECT_TRUE(ScreenHas(screens[2], "┌──┐ ┌──┐ ┌──┐ ┬ ┬┐ ┬"));
  EXPECT_TRUE(ScreenHas(screens[2], "P R E S E N T I N G")) << "four panels at once";
  EXPECT_TRUE(ScreenHas(screens[3], "This introduction is only"));
  EXPECT_TRUE(ScreenHas(screens[3], "To run again later type `TELVIG /INTRO"));
  EXPECT_TRUE(ScreenHas(screens[3], "Press any key to Continue"));
  EXPECT_FALSE(ScreenHas(screens[3], "P R E S E N T I N G")) << "the earlier panels moved away";
  EXPECT_TRUE(ScreenHas(screens[3], "├──┤ │ ─┐ ├──┤ │ │└┐│"));

  // Two rings of twelve 800 Hz and 200 Hz tones.
  EXPECT_EQ(Count(sim.transcript(), "TONE 800 "), 24);
  EXPECT_EQ(Count(sim.transcript(), "TONE 200 "), 24);

  // It ended on the first key, took it, and left the second.
  EXPECT_NEAR(m.clock.TimeOfDay(), 14 * 3600 + 30, 2.0);
  std::vector<Cell> left;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) left.push_back(m.screen.Get(r, c));
  EXPECT_EQ(m.keyboard.ReadKey(), 'y');
  std::size_t k = 0;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(left[k++], (Cell{' ', 0x71})) << r << "," << c;
  }
}

}  // namespace
}  // namespace tv
