// TELVIG from start to the main menu, run whole on the simulated machine:
// help screen, configuration file, first-run introduction and every way out
// through the failure handler.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/sim/sim.h"
#include "line/config.h"
#include "telvig/shell/startup.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/transcript.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

// The keyboard of a start that no one watches.
struct UnattendedKeyboard : Keyboard {
  explicit UnattendedKeyboard(Keyboard& keys) : keys(keys) {}
  bool KeyWaiting() override { return keys.KeyWaiting(); }
  int ReadKey() override { return keys.ReadKey(); }
  void DiscardTypeAhead() override { keys.DiscardTypeAhead(); }
  bool Attended() override { return false; }
  Keyboard& keys;
};

// Runs in a fresh directory of its own: the simulated machine's files are
// the real files of the current directory.
class StartupProgram : public ::testing::Test {
 protected:
  static void WriteFile(const std::string& name, const std::string& bytes) {
    test::WriteFileBytes(name, bytes);
  }

  // Runs the program; the hooks record what start-up handed over.
  int Run(const std::string& tail, const std::string& scenario_extra = "") {
    sim_ = std::make_unique<sim::SimMachine>("start 1996-07-04 14:00:00\n" + scenario_extra);
    TelvigScreens screens;
    screens.introduction = [this](Machine&, TelvigState&) { ++introductions_; };
    screens.main_menu = [this](Machine& m, TelvigState& state) {
      ++menus_;
      seen_ = state;
      menu_attr_ = m.screen.Get(12, 40).attr;
      menu_border_ = m.screen.border;
      if (menu_action_) menu_action_(m, state);
    };
    screens.port_not_found = [this](Machine&, TelvigState&, int port) { port_not_found_ = port; };
    return sim::RunOnSim(
        *sim_,
        [&](Machine& m, const std::string& command_tail) {
          if (before_start_) before_start_(m);
          if (attended_) return RunTelvig(m, command_tail, screens);
          UnattendedKeyboard keyboard{m.keyboard};
          Machine unattended{m.clock,   m.screen,   keyboard, m.mouse,    m.speaker, m.ports,  m.files,
                             m.printer, m.commands, m.disks,  m.resident, m.restart, m.events, m.journal};
          return RunTelvig(unattended, command_tail, screens);
        },
        tail);
  }

  // The lines of the transcript's last screen, then what follows it.
  std::vector<std::string> TranscriptTail(int lines) const {
    std::vector<std::string> all = test::TextLines(sim_->transcript());
    if (static_cast<int>(all.size()) > lines) all.erase(all.begin(), all.end() - lines);
    return all;
  }

  std::string DefaultFile() const {
    Configuration c;
    return FormatConfiguration(c);
  }

  test::ScratchDirectory folder_{"telvig-startup"};
  std::unique_ptr<sim::SimMachine> sim_;
  int introductions_ = 0;
  int menus_ = 0;
  int port_not_found_ = 0;
  TelvigState seen_;
  int menu_attr_ = -1;
  int menu_border_ = -1;
  std::function<void(Machine&, TelvigState&)> menu_action_;
  std::function<void(Machine&)> before_start_;
  bool attended_ = true;
};

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

TEST_F(StartupProgram, HelpScreenRowsBlueOnWhiteWithoutReadingTheConfiguration) {
  WriteFile("LINEX.CFG", "COMPORT= 2 \r\n");  // would be a fatal short file if read
  const char* const kRows[] = {
      "TELVIG (Telvigil) v1.13",
      "[Command Line Options]",
      "/INTRO - run intro screen before entering Telvigil",
      "/HELP or /? or ? - show this Command Line Options help screen",
      "/G:M - go directly to Monitoring Mode",
      "/C:filename.ext - use alternate configuration file named `filename.ext'",
      "/S:n[nn] - sets ring Switch abort on 1, 2, and/or 3 normal rings ",
      "   n[nn]=1, 2 and/or 3 - Tvg. monitors for normal U.S. ring cadence",
      "   n[nn]=4, 5 and/or 6 - Tvg. monitors for U.K. ring cadence",
      "   when aborted sets errorlevels of 11,12 and/or 13 respectively.",
      "/AA:aa[bb[cc]] - sets Auto Abort on indicated ring cadences where",
      "   aa,bb and/or cc=LL, SS, or SL in any order",
      "   when aborted sets errorlevels of 251, 252, or 253 respectively",
      "An error that ends Telvigil (disk full, bad file) sets errorlevel 1",
  };
  for (const char* tail : {"/?", "/help", "?", "/C:WHAT?.CFG /G:M"}) {
    SCOPED_TRACE(tail);
    menus_ = 0;
    EXPECT_EQ(Run(tail), 0);
    for (int row = 1; row <= 14; ++row) EXPECT_EQ(sim_->Row(row), Padded(kRows[row - 1])) << "row " << row;
    EXPECT_EQ(sim_->Row(15), Padded(""));
    for (int row : {1, 13, 25}) {
      EXPECT_EQ(sim_->machine().screen.Get(row, 1).attr, 0x71) << "row " << row;
      EXPECT_EQ(sim_->machine().screen.Get(row, 80).attr, 0x71) << "row " << row;
    }
    EXPECT_EQ(menus_, 0);
    EXPECT_EQ(TranscriptTail(2), (std::vector<std::string>{"14:00:00.000 EXIT 0", "14:00:00.000 END"}));
  }
}

TEST_F(StartupProgram, TruncatedConfigurationEndsWithTheFatalReport) {
  const std::string full = DefaultFile();
  WriteFile("LINEX.CFG", full.substr(0, full.size() / 2));
  EXPECT_EQ(Run(""), 1);
  EXPECT_EQ(menus_, 0);
  EXPECT_EQ(sim_->Row(1), Padded("Error # 62     at Compiler Address  1101 "));
  EXPECT_EQ(sim_->Row(2), Padded("Telvigil: configuration file ends early"));
  const std::vector<std::string> tail = TranscriptTail(28);
  EXPECT_EQ(tail[0], "14:00:00.000 SCREEN");
  EXPECT_EQ(tail[1], "|" + Padded("Error # 62     at Compiler Address  1101 "));
  EXPECT_EQ(tail[26], "14:00:00.000 EXIT 1");
  EXPECT_EQ(tail[27], "14:00:00.000 END");
}

TEST_F(StartupProgram, DefaultsWithoutFileOrCommandLine) {
  EXPECT_EQ(Run(""), 0);
  ASSERT_EQ(menus_, 1);
  EXPECT_EQ(seen_.config, Configuration{});
  EXPECT_EQ(seen_.configuration_file_name, "LINEX.CFG");
  EXPECT_EQ(seen_.wake_up_dial_tail, ",,,,9191,9191");
  EXPECT_EQ(seen_.version_text, "1.13");
  EXPECT_EQ(seen_.weekday, 5);  // 1996-07-04 was a Thursday
  EXPECT_TRUE(seen_.mouse_present);
  EXPECT_FALSE(seen_.monitoring_start_up_request);
  EXPECT_EQ(introductions_, 0);
  EXPECT_EQ(menu_attr_, 0x71);  // colour 1 on 7
  EXPECT_EQ(menu_border_, 7);
  EXPECT_FALSE(fs::exists("LINEX.CFG")) << "start-up writes no file";
  // Leaving restores the DOS screen.
  EXPECT_EQ(sim_->machine().screen.Get(12, 40), Cell{});

  EXPECT_EQ(Run("", "mouse no\n"), 0);
  EXPECT_FALSE(seen_.mouse_present);
}

TEST_F(StartupProgram, ConfigurationFileNamesAndSwitches) {
  Configuration c;
  c.comport = 2;
  c.foreground_color = 14;
  c.background_color = 4;
  WriteFile("LINEX.CFG", FormatConfiguration(c));
  c.comport = 3;
  WriteFile("alt.cfg", FormatConfiguration(c));
  c.comport = 4;
  WriteFile("MY.CFG", FormatConfiguration(c));

  const struct {
    const char* tail;
    int comport;
    bool monitor;
  } cases[] = {
      {"", 2, false}, {"/C:", 2, false}, {"/c:alt.cfg", 3, false}, {"/C:MY.CFG /G:M", 4, true}, {"/C:NONE.CFG", 1, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.tail);
    EXPECT_EQ(Run(k.tail), 0);
    EXPECT_EQ(seen_.config.comport, k.comport);
    EXPECT_EQ(seen_.monitoring_start_up_request, k.monitor);
    if (k.comport != 1) {
      EXPECT_EQ(menu_attr_, 4 * 16 + 14);
      EXPECT_EQ(menu_border_, 4);
    }
  }
  EXPECT_EQ(Run("/S:45 /AA:SL /3W:7 /BELL"), 0);
  EXPECT_EQ(seen_.ring_switch_entries, (std::vector<RingSwitchEntry>{{1, 2, true}, {2, 2, true}}));
  EXPECT_TRUE(seen_.auto_abort.sl);
  EXPECT_TRUE(seen_.three_way_mode);
  EXPECT_EQ(seen_.three_way_minute_limit, 7);
  EXPECT_TRUE(seen_.local_alarm);
}

TEST_F(StartupProgram, IntroductionOnFirstRunAndOnRequest) {
  // An unattended start (/G:M, or no one to answer the key wait) leaves the
  // first-run introduction and its mark for the next interactive start.
  const struct {
    const char* tail;
    const char* scenario;
    bool attended;
    int introductions;
    int mark_after;
  } cases[] = {
      {"", "firstrun no\n", true, 0, 0},          {"", "firstrun yes\n", true, 1, 0},
      {"/intro", "firstrun no\n", true, 1, 0},    {"/INTRO", "firstrun yes\n", true, 1, 0},
      {"/G:M", "firstrun yes\n", true, 0, 0x20},  {"/g:m /intro", "firstrun no\n", true, 1, 0},
      {"", "firstrun yes\n", false, 0, 0x20},     {"/INTRO", "firstrun no\n", false, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.tail) + " " + k.scenario + (k.attended ? "attended" : "unattended"));
    introductions_ = 0;
    attended_ = k.attended;
    EXPECT_EQ(Run(k.tail, k.scenario), 0);
    EXPECT_EQ(introductions_, k.introductions);
    EXPECT_EQ(sim_->machine().files.ProgramAttributes(), k.mark_after);
  }
  attended_ = true;
  // An attribute that cannot be read (-1): the introduction, and the
  // clearing is tried.
  introductions_ = 0;
  before_start_ = [](Machine& m) { m.files.SetProgramAttributes(-1); };
  EXPECT_EQ(Run("", "firstrun no\n"), 0);
  EXPECT_EQ(introductions_, 1);
  EXPECT_EQ(sim_->machine().files.ProgramAttributes(), 0);
}

TEST_F(StartupProgram, WaysOutThroughTheFailureHandler) {
  // An exit code chosen on the way.
  menu_action_ = [](Machine& m, TelvigState& state) { EndWithCode(m, state, 255); };
  EXPECT_EQ(Run("/G:M"), 255);

  // Any other failure: the report, and exit code 1 whatever code was chosen
  // before, so that a script tells it from every normal end.
  menu_action_ = [](Machine&, TelvigState& state) {
    state.exit_code = 12;
    throw DosError(kDiskFull, 4242, "LINEX.LOG: No space left on device");
  };
  EXPECT_EQ(Run(""), 1);
  EXPECT_EQ(sim_->Row(1), Padded("Error # 61     at Compiler Address  4242 "));
  EXPECT_EQ(sim_->Row(2), Padded("Telvigil: LINEX.LOG: No space left on device"));

  menu_action_ = [](Machine&, TelvigState&) { throw std::runtime_error("bad value"); };
  EXPECT_EQ(Run(""), 1);
  EXPECT_EQ(sim_->Row(1), Padded("Error # 51     at Compiler Address  1000 "));

  // A missing port that no screen caught: its line, then the end.
  menu_action_ = [](Machine&, TelvigState& state) {
    state.config.comport = 4;
    throw DosError(kDeviceUnavailable, 2301);
  };
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(port_not_found_, 4);
  EXPECT_EQ(sim_->Row(1), Padded(""));

  // The end of a simulated run is not a failure of the program.
  menu_action_ = [](Machine& m, TelvigState&) { m.keyboard.ReadKey(); };
  EXPECT_EQ(Run(""), 124);
}

}  // namespace
}  // namespace tv
