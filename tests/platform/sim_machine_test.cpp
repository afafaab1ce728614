// The simulated machine: virtual clock, the end of a run, scripted keys and
// mouse, the headless screen, the other devices and the transcript format.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/sim/sim.h"
#include "tests/platform/printer_retry.h"

namespace tv::sim {
namespace {

// Drives a simulated machine from short scenario texts and checks what its devices answer, where
// its virtual clock stands and what the transcript says. A scenario sets the start, the devices
// and timed events; the clock moves when the program sleeps or waits, and events take effect as it
// reaches them. Some tests work the devices directly, and there the end of the simulation arrives
// as a SimulationEnd exception. Others hand a program to RunOnSim, which turns that end into an
// exit code and closes the transcript with EXIT and END.
constexpr double kStart = 14 * 3600.0;

// Starts the scenario at the moment kStart stands for, so tests can write expected times as kStart
// plus seconds.
std::string Scenario(const std::string& extra) { return "start 1996-07-04 14:00:00\n" + extra; }

// Now() counts seconds from midnight of the starting day and does not fall back at the next
// midnight: 23:59:50 is 86390, and 20 s later it is 86410 while the time of day is 10. Deadlines
// computed from Now() therefore stay valid overnight.
TEST(SimClock, ContinuesPastMidnightWhileTheTimeOfDayWraps) {
  struct Case {
    const char* start;
    double sleep;
    double now;
    double time_of_day;
    Date today;
  } cases[] = {
      {"start 1996-07-04 23:59:50\n", 20, 86410, 10, {1996, 7, 5, 6}},
      {"start 1996-12-31 23:59:59\n", 1.5, 86400.5, 0.5, {1997, 1, 1, 4}},
      {"start 1996-02-28 12:00:00\n", 2 * 86400.0, 43200 + 2 * 86400.0, 43200, {1996, 3, 1, 6}},
      {"start 1996-07-04 00:00:00\n", 86399.9, 86399.9, 86399.9, {1996, 7, 4, 5}},
  };
  for (const Case& c : cases) {
    SimMachine sim(c.start + std::string("limit 1997-01-05 00:00:00\n"));
    Clock& clock = sim.machine().clock;
    clock.Sleep(c.sleep);
    EXPECT_NEAR(clock.Now(), c.now, 1e-6) << c.start;
    EXPECT_NEAR(clock.TimeOfDay(), c.time_of_day, 1e-6) << c.start;
    const Date today = clock.Today();
    EXPECT_EQ(today.year, c.today.year) << c.start;
    EXPECT_EQ(today.month, c.today.month) << c.start;
    EXPECT_EQ(today.day, c.today.day) << c.start;
    EXPECT_EQ(today.weekday, c.today.weekday) << c.start;
  }
}

// The clock does not run backwards: a target already past or a negative sleep leaves it where it
// is. 18.2 ticks move it by one second.
TEST(SimClock, SleepUntilAndTicks) {
  SimMachine sim(Scenario(""));
  Clock& clock = sim.machine().clock;
  clock.SleepUntil(kStart + 10);
  EXPECT_DOUBLE_EQ(clock.Now(), kStart + 10);
  clock.SleepUntil(kStart + 5);  // already past: returns at once
  EXPECT_DOUBLE_EQ(clock.Now(), kStart + 10);
  clock.SleepTicks(18.2);
  EXPECT_DOUBLE_EQ(clock.Now(), kStart + 11);
  clock.Sleep(-3);
  EXPECT_DOUBLE_EQ(clock.Now(), kStart + 11);
}

// Has no way out of its own; it ends when the simulation breaks off a sleep.
int RunLoop(Machine& m, const std::string&) {
  while (true) m.clock.Sleep(60);
}

// The limit is 630 s after the start and the program sleeps 60 s at a time, so it falls inside the
// eleventh sleep. The clock stops on the limit itself, not at 660 s where that sleep would have
// ended.
TEST(SimEnd, PassingTheLimitEndsTheRunWith124) {
  SimMachine sim(Scenario("limit 1996-07-04 14:10:30\n"));
  EXPECT_EQ(RunOnSim(sim, RunLoop, ""), 124);
  EXPECT_DOUBLE_EQ(sim.machine().clock.Now(), kStart + 630);
  const std::string& t = sim.transcript();
  EXPECT_NE(t.find("14:10:30.000 EXIT 124\n14:10:30.000 END\n"), std::string::npos) << t;
}

TEST(SimEnd, ARunWithoutLimitStopsAWeekOnAtTheLatest) {
  SimMachine sim(Scenario(""));
  EXPECT_EQ(RunOnSim(sim, RunLoop, ""), 124);
  EXPECT_DOUBLE_EQ(sim.machine().clock.Now(), kStart + 7 * 86400.0);
}

// After x the scenario holds just a click, which cannot satisfy ReadKey. The run ends at once, so
// the clock stays at +5 and does not go on to the click at +9.
TEST(SimEnd, RunningOutOfKeysEnds) {
  SimMachine sim(Scenario("at 14:00:05 key x\nat 14:00:09 click 3 3\n"));
  std::string keys;
  const int code = RunOnSim(
      sim,
      [&](Machine& m, const std::string&) -> int {
        while (true) keys += static_cast<char>(m.keyboard.ReadKey());
      },
      "");
  EXPECT_EQ(code, 124);
  EXPECT_EQ(keys, "x");
  EXPECT_DOUBLE_EQ(sim.machine().clock.Now(), kStart + 5);
}

// A wait that nothing can end any more must not run on without a limit, so it throws instead of
// returning at its deadline.
TEST(SimEnd, WaitInputEndsWhenTheScenarioHasNothingMoreWithoutALimit) {
  SimMachine sim(Scenario("at +10 ring LL 1\n"));
  Machine& m = sim.machine();
  m.events.WaitInput(kStart + 1000, 1);
  EXPECT_DOUBLE_EQ(m.clock.Now(), kStart + 10);  // woken by the ring
  // Lets the single burst pass, so that the line is quiet and no event is left for the next wait.
  m.clock.Sleep(5);
  try {
    m.events.WaitInput(kStart + 1000, 1);
    FAIL() << "returned";
  } catch (const SimulationEnd& end) {
    EXPECT_EQ(end.exit_code, 124);
  }
  // With a limit, the waits go on to it.
  SimMachine limited(Scenario("limit 1996-07-04 15:00:00\n"));
  limited.machine().events.WaitInput(kStart + 1000, 1);
  EXPECT_DOUBLE_EQ(limited.machine().clock.Now(), kStart + 1000);
}

TEST(SimEnd, SignalAsksTheProgramToStop) {
  SimMachine sim(Scenario("limit 1996-07-04 15:00:00\nat +30 signal TERM\n"));
  Machine& m = sim.machine();
  EXPECT_FALSE(m.events.StopRequested());
  m.events.WaitInput(kStart + 100, 0);
  EXPECT_DOUBLE_EQ(m.clock.Now(), kStart + 30);
  EXPECT_TRUE(m.events.StopRequested());
  // The stop request stays set, so a further wait returns at once and the clock remains at +30.
  m.events.WaitInput(kStart + 100, 0);
  EXPECT_DOUBLE_EQ(m.clock.Now(), kStart + 30);
}

// Each of these programs loops without moving the virtual clock: by asking for a key, by reading
// the time, by waiting for a deadline already past, or by sleeping 0 s. No event could ever come
// due, so the machine gives up with a FAILURE line and exit code 1, still at the starting time.
TEST(SimEnd, ABusyWaitingProgramIsReportedInsteadOfHanging) {
  const ProgramMain spinners[] = {
      [](Machine& m, const std::string&) {
        while (!m.keyboard.KeyWaiting()) {
        }
        return 0;
      },
      [](Machine& m, const std::string&) {
        const double deadline = m.clock.Now() + 1;
        while (m.clock.Now() < deadline) {
        }
        return 0;
      },
      [](Machine& m, const std::string&) {
        const double deadline = m.clock.Now() - 1;  // a deadline already past
        while (!m.ports.Status(1).ring) m.events.WaitInput(deadline, 1);
        return 0;
      },
      [](Machine& m, const std::string&) {
        while (m.mouse.TakePressCount(0) == 0) m.clock.Sleep(0);
        return 0;
      },
  };
  // Each program gets a machine of its own, so polls made by one cannot count towards the next.
  for (const ProgramMain& spin : spinners) {
    SimMachine sim(Scenario("limit 1996-07-04 15:00:00\n"));
    EXPECT_EQ(RunOnSim(sim, spin, ""), 1);
    EXPECT_NE(sim.transcript().find("14:00:00.000 FAILURE the program polls"), std::string::npos);
  }
}

// An event's +SECONDS count from the event before it: the text typed at +0 arrives together with
// ALT-Q, at 5 s, and F1 follows at 6 s. Special keys come back as numbers above 255, apart from
// typed characters.
TEST(SimKeyboard, ScriptedKeysArriveAtTheirTimes) {
  SimMachine sim(Scenario("limit 1996-07-04 15:00:00\nat +5 key ALT-Q\nat +0 type \"a b\"\nat +1 key F1\n"));
  Machine& m = sim.machine();
  EXPECT_FALSE(m.keyboard.KeyWaiting());
  m.events.WaitInput(kStart + 60, 0);
  EXPECT_DOUBLE_EQ(m.clock.Now(), kStart + 5);
  ASSERT_TRUE(m.keyboard.KeyWaiting());
  EXPECT_EQ(m.keyboard.ReadKey(), 272);
  EXPECT_EQ(m.keyboard.ReadKey(), 'a');
  // Drops the space and the b, which have already arrived. F1 is not due until a second later and
  // so survives.
  m.keyboard.DiscardTypeAhead();
  EXPECT_FALSE(m.keyboard.KeyWaiting());
  EXPECT_EQ(m.keyboard.ReadKey(), 315);  // waits for it
  EXPECT_DOUBLE_EQ(m.clock.Now(), kStart + 6);
  EXPECT_NE(sim.transcript().find("14:00:05.000 KEY ALT-Q\n14:00:05.000 TYPE \"a b\"\n14:00:06.000 KEY F1\n"),
            std::string::npos)
      << sim.transcript();
}

// Press counts and the motion flag are cleared by reading them, so a second read gives 0 or false.
// The order of the reads matters throughout this test.
TEST(SimMouse, PressCountersPositionLimitsAndPointer) {
  SimMachine sim(Scenario(
      "limit 1996-07-04 15:00:00\nat +1 click 7 30\nat +0 click 7 30\nat +1 click 2 3 right\n"
      "at +1 move 1 1\nat +1 click 25 80\nat +1 click 24 79\n"));
  Machine& m = sim.machine();
  ASSERT_TRUE(m.mouse.Reset());
  EXPECT_FALSE(m.mouse.PointerVisible());
  m.mouse.Show();
  EXPECT_TRUE(m.mouse.PointerVisible());
  m.mouse.Hide();
  m.mouse.Hide();
  m.mouse.Show();
  EXPECT_FALSE(m.mouse.PointerVisible());  // the driver counts hides
  m.mouse.Show();
  EXPECT_TRUE(m.mouse.PointerVisible());

  // Both clicks fall at +1, so a single wait takes in the two of them.
  m.events.WaitInput(kStart + 60, 0);
  EXPECT_DOUBLE_EQ(m.clock.Now(), kStart + 1);
  EXPECT_EQ(m.mouse.TakePressCount(0), 2);
  EXPECT_EQ(m.mouse.TakePressCount(0), 0);
  // Scripts give row and column from 1, the driver gives pixels from 0 at 8 to a cell: column 30
  // is x = 232 and row 7 is y = 48.
  EXPECT_EQ(m.mouse.State().x, 29 * 8);
  EXPECT_EQ(m.mouse.State().y, 6 * 8);
  EXPECT_TRUE(m.mouse.TakeMotion());
  EXPECT_FALSE(m.mouse.TakeMotion());

  m.events.WaitInput(kStart + 60, 0);
  EXPECT_EQ(m.mouse.TakePressCount(1), 1);
  EXPECT_EQ(m.mouse.TakePressCount(0), 0);

  // Limits as MouseStart(2, 2, 23, 78) sets them: a move and a click
  // outside are ones the pointer could never make; they neither wake the
  // wait nor count, and the click on the corner inside does.
  m.mouse.SetHorizontalLimits(8, 78 * 8);
  m.mouse.SetVerticalLimits(8, 23 * 8);
  // Passes over the move at +3, whose pixel position is 0, 0, and the click at +4, at x = 632, y =
  // 192. Both lie outside 8 to 624 across and 8 to 184 down; the click at +5 lies exactly on the
  // far corner.
  m.events.WaitInput(kStart + 60, 0);
  EXPECT_DOUBLE_EQ(m.clock.Now(), kStart + 5);
  EXPECT_EQ(m.mouse.State().x, 78 * 8);
  EXPECT_EQ(m.mouse.State().y, 23 * 8);
  EXPECT_EQ(m.mouse.TakePressCount(0), 1);
  EXPECT_TRUE(m.mouse.TakeMotion());
  // Positions set by the program are held to the same limits: 700 becomes 624 and -5 becomes 8.
  m.mouse.MoveTo(700, -5);
  EXPECT_EQ(m.mouse.State().x, 78 * 8);
  EXPECT_EQ(m.mouse.State().y, 8);
  EXPECT_FALSE(m.mouse.TakeMotion());  // the program placed it: no motion, as on Linux
  EXPECT_NE(sim.transcript().find("14:00:02.000 CLICK 2 3 RIGHT\n"), std::string::npos) << sim.transcript();
}

// The limit is needed here: without one, a wait with nothing left to wake it would end the run
// instead of reaching its deadline.
TEST(SimMouse, NoDriverAnswersWithMouseNo) {
  SimMachine sim(Scenario("mouse no\nlimit 1996-07-04 15:00:00\nat +1 click 7 30\n"));
  Machine& m = sim.machine();
  EXPECT_FALSE(m.mouse.Reset());
  m.events.WaitInput(kStart + 60, 0);
  EXPECT_DOUBLE_EQ(m.clock.Now(), kStart + 60);  // a click without driver wakes nothing
  EXPECT_EQ(m.mouse.TakePressCount(0), 0);
  m.mouse.Show();
  EXPECT_FALSE(m.mouse.PointerVisible());
}

TEST(SimScreen, RestoredDosScreenTakesTeletypeTextAndScrolls) {
  SimMachine sim(Scenario(""));
  Screen& screen = sim.machine().screen;
  screen.PutChar(5, 5, 'X');
  screen.RestoreDosScreen();
  EXPECT_EQ(screen.Get(5, 5).ch, ' ');
  EXPECT_EQ(screen.cursor_row, 1);
  screen.DosPrint("Error # 53\r\n", 7);
  EXPECT_EQ(sim.Row(1).substr(0, 12), "Error # 53  ");
  EXPECT_EQ(screen.cursor_row, 2);
  EXPECT_EQ(screen.cursor_column, 1);
  for (int i = 0; i < 30; ++i) screen.DosPrint("line " + std::to_string(i) + "\r\n", 3);
  EXPECT_EQ(sim.Row(24).substr(0, 7), "line 29");
  EXPECT_EQ(sim.Row(1).substr(0, 6), "line 6");
  EXPECT_EQ(screen.cursor_row, 25);
  EXPECT_EQ(screen.Get(24, 1).attr, 3);
  // Starts on the bottom row: 80 characters fill it, the wrap scrolls them up to row 24, and the
  // last five land on row 25.
  screen.DosPrint(std::string(85, '*'), 7);
  EXPECT_EQ(sim.Row(24), std::string(80, '*'));
  EXPECT_EQ(sim.Row(25).substr(0, 6), "***** ");
  screen.DosClear(0x17);
  EXPECT_EQ(screen.Get(10, 10).attr, 0x17);
  EXPECT_EQ(screen.cursor_row, 1);
  // Row() gives UTF-8, so this one cell takes three bytes of the string.
  screen.PutChar(1, 1, 16);
  EXPECT_EQ(sim.Row(1).substr(0, 3), "\xe2\x96\xba");  // ►
}

TEST(SimDevices, RecordWhatTheProgramDid) {
  SimMachine sim(Scenario("ports 1 2 4\nfirstrun yes\n"));
  Machine& m = sim.machine();
  // Text printed with no job open becomes a job of its own. Its character 0x84 reaches the
  // transcript as UTF-8, a blank line leaves a bare PRN, and the last line counts although nothing
  // ends it.
  m.printer.Print("Line one\r\nLine \x84\r\n\r\nlast");
  EXPECT_EQ(m.commands.Run({"FORMAT", "A:", "/S"}), 0);
  EXPECT_EQ(m.disks.CurrentDrive(), 'C');
  EXPECT_NE(m.disks.DriveDirectory('C'), "");
  EXPECT_EQ(m.disks.DriveDirectory('A'), "");
  try {
    m.disks.ReadBootSector('A');
    FAIL();
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), 71);
  }
  EXPECT_FALSE(m.resident.CopyResident("RINGHOLD"));
  EXPECT_EQ(m.files.ProgramAttributes(), 0x20);
  m.files.SetProgramAttributes(0);
  EXPECT_EQ(m.files.ProgramAttributes(), 0);
  try {
    // Runs the given function as the resident part. The cold restart inside leaves by exception
    // with exit code 0, so StayResident does not return.
    m.resident.StayResident("RINGHOLD", {}, [&] {
      m.clock.Sleep(30);
      m.restart.ColdRestart();
    });
    FAIL();
  } catch (const SimulationEnd& end) {
    EXPECT_EQ(end.exit_code, 0);
  }
  // The whole transcript is compared, so a device call that began to write a line would fail here
  // too. EXIT and END are absent because the devices were used without RunOnSim.
  EXPECT_EQ(sim.transcript(),
            "14:00:00.000 PRINT JOB\n"
            "14:00:00.000 PRN Line one\n"
            "14:00:00.000 PRN Line \xc3\xa4\n"
            "14:00:00.000 PRN\n"
            "14:00:00.000 PRN last\n"
            "14:00:00.000 RUN FORMAT A: /S\n"
            "14:00:00.000 RESIDENT RINGHOLD\n"
            "14:00:30.000 RESTART\n");
}

// The scenario refuses three tries in all. The text printed alone uses up the first, which leaves
// two for closing the job.
TEST(SimDevices, PrinterJobsRefusedForTheFirstTriesComeOutOnceWhole) {
  SimMachine sim(Scenario("printer notready 3\n"));
  Printer& printer = sim.machine().printer;
  // A text without a job is one of its own; refused, nothing of it stays.
  EXPECT_THROW(printer.Print("alone"), DosError);
  // Inside an open job Print just collects text, so neither call throws although the printer is
  // still refusing. The refusal comes at the close, and the job keeps its text for the next try.
  printer.OpenJob();
  printer.Print("one\r\n");
  printer.Print("two\r\n\f");
  EXPECT_EQ(testing::CloseRefusals(printer), 2);
  printer.CloseJob();  // nothing open: nothing printed
  printer.Print("alone");
  EXPECT_EQ(sim.transcript(),
            "14:00:00.000 PRINTER NOT READY\n"
            "14:00:00.000 PRINTER NOT READY\n"
            "14:00:00.000 PRINTER NOT READY\n"
            "14:00:00.000 PRINT JOB\n"
            "14:00:00.000 PRN one\n"
            "14:00:00.000 PRN two\n"
            "14:00:00.000 FORMFEED\n"
            "14:00:00.000 PRINT JOB\n"
            "14:00:00.000 PRN alone\n");
}

TEST(SimDevices, OnlyTheListedPortsExistAndOnlyTheModemPortAnswers) {
  SimMachine sim(Scenario("ports 1 2 4\nmodem 4\nlimit 1996-07-04 15:00:00\nat +1 ring LL 1\n"));
  Machine& m = sim.machine();
  try {
    m.ports.Open("COM3:1200,n,8,1,DS,CS,CD");
    FAIL();
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), 68);
  }
  m.ports.Open("COM2:1200,n,8,1,DS,CS,CD");
  EXPECT_TRUE(m.ports.IsOpen(2));
  m.ports.Write(2, "ATZ\r");
  // Ends half a second into the LL burst that starts at +1, so the ring status read below is still
  // on.
  m.clock.Sleep(1.5);
  EXPECT_EQ(m.ports.ReadWaiting(2), "");
  EXPECT_FALSE(m.ports.Status(2).ring);
  EXPECT_TRUE(m.ports.Status(4).ring);  // ring status needs no open port
  m.ports.Close(2);
  EXPECT_FALSE(m.ports.IsOpen(2));
  m.ports.Open("COM4:1200,n,8,1,DS,CS,CD");
  m.ports.Write(4, "AT\r");
  // Gives the modem time to answer; its reply does not come in the same instant as the command.
  m.clock.Sleep(0.1);
  EXPECT_NE(m.ports.ReadWaiting(4).find("OK"), std::string::npos);
  EXPECT_NE(sim.transcript().find("14:00:00.000 COM2 OPEN\n14:00:00.000 COM2 > ATZ\n14:00:01.000 LINE RING LL 1\n"
                                  "14:00:01.000 COM4 < RING\n14:00:01.500 COM2 CLOSE\n14:00:01.500 COM4 OPEN\n"),
            std::string::npos)
      << sim.transcript();
}

// The file is really written to disk, yet its stamp comes from the virtual clock: 3661 s after
// 14:00:00 is 15:01:01.
TEST(SimDevices, WrittenFilesCarryTheVirtualTime) {
  // mkdtemp writes the folder's name over the X's, so this must be an array that can be changed,
  // not a pointer to a literal.
  char dir_template[] = "/tmp/telvigil-sim-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  SimMachine sim(Scenario(""));
  Machine& m = sim.machine();
  m.clock.Sleep(3600 + 61);
  m.files.Write(dir + "/CALLS.LOG", "x\r\n");
  const FileStamp stamp = m.files.LastWritten(dir + "/CALLS.LOG");
  EXPECT_EQ(stamp.year, 1996);
  EXPECT_EQ(stamp.month, 7);
  EXPECT_EQ(stamp.day, 4);
  EXPECT_EQ(stamp.hour, 15);
  EXPECT_EQ(stamp.minute, 1);
  EXPECT_EQ(stamp.second, 1);
  std::remove((dir + "/CALLS.LOG").c_str());
  rmdir(dir.c_str());
}

// One short run over midnight shows the format: a date line before the first entry of the new day,
// times and tone lengths to three decimals, and screens as 25 rows behind a bar. The second screen
// has no event in the scenario; it shows what the program left behind.
TEST(SimTranscript, FormatOfARunWrittenAsItGoes) {
  char dir_template[] = "/tmp/telvigil-sim-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string path = dir + "/run.scn";
  {
    std::ofstream out(path);
    // The transcript's name is relative and is resolved against the scenario's folder, which is
    // where the test reads it back.
    out << "start 1996-07-04 23:59:58\ntranscript run.log\nat 23:59:59 key ALT-Q\nat +2 screen\n";
  }
  auto sim = SimMachine::FromFile(path);
  const int code = RunOnSim(
      *sim,
      [](Machine& m, const std::string& tail) {
        m.ports.Open("COM1:1200,n,8,1,DS,CS,CD");
        m.ports.Write(1, "ATZ\r");
        m.speaker.Tone(1000, 0.0271);
        if (m.keyboard.ReadKey() != 272) return 9;
        // Ends at 00:00:01, the very time of the scripted screen. That event is handled within the
        // sleep, so its screen comes before the COM1 CLOSE line.
        m.clock.Sleep(2);
        m.ports.Close(1);
        m.screen.RestoreDosScreen();
        m.screen.DosPrint("Bye " + tail + "\r\n", 7);
        return 3;
      },
      "/G:M");
  EXPECT_EQ(code, 3);
  const std::string blank = "|" + std::string(80, ' ') + "\n";
  std::string screen;
  for (int i = 0; i < 25; ++i) screen += blank;
  // "Bye /G:M" has 8 characters, so 72 spaces fill the row to 80.
  std::string last_screen = "|Bye /G:M" + std::string(72, ' ') + "\n";
  for (int i = 1; i < 25; ++i) last_screen += blank;
  const std::string expected =
      "23:59:58.000 COM1 OPEN\n"
      "23:59:58.000 COM1 > ATZ\n"
      "23:59:58.000 TONE 1000 0.027\n"
      "23:59:58.050 COM1 < OK\n"
      "23:59:59.000 KEY ALT-Q\n"
      "1996-07-05\n"
      "00:00:01.000 SCREEN\n" +
      screen +
      "00:00:01.000 COM1 CLOSE\n"
      "00:00:01.000 SCREEN\n" +
      last_screen +
      "00:00:01.000 EXIT 3\n"
      "00:00:01.000 END\n";
  EXPECT_EQ(sim->transcript(), expected);
  // Read while the machine still exists, so the file must be complete without waiting for its
  // destruction.
  std::ifstream in(dir + "/run.log");
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_EQ(file.str(), expected);
  // The files go first, since rmdir removes only an empty folder.
  std::remove((dir + "/run.log").c_str());
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

// A missing file gives the same exception type as a faulty line, so a caller needs just one
// handler for both.
TEST(SimTranscript, UnreadableScenarioFileIsAScenarioError) {
  EXPECT_THROW(SimMachine::FromFile("/nonexistent/x.scn"), ScenarioError);
}

}  // namespace
}  // namespace tv::sim
