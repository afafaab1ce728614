// The trace of the real machine's devices (TELVIGIL_TRACE): the lines it
// makes of what went over a port and of the status lines, on a clock the
// test moves.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "platform/input.h"
#include "platform/linux/trace.h"
#include "platform/program_info.h"
#include "tests/support/scratch_directory.h"

namespace tv::host {
namespace {

struct TestClock : Clock {
  double now = 86400.0 - 1.0;  // 23:59:59 on the first day
  double Now() override { return now; }
  Date Today() override { return Date{1996, 7, 4, 5}; }
  void Sleep(double seconds) override { now += seconds; }
};

class Trace : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    ASSERT_TRUE(trace_.Open("trace.txt", problem)) << problem;
  }
  std::string Text() const { return test::FileBytes("trace.txt"); }

  test::ScratchDirectory dir_{"telvigil-trace"};
  TestClock clock_;
  DeviceTrace trace_{clock_};
};

// Text arrives in pieces that cut lines anywhere, with CR LF, LF or CR
// alone and blank lines between; commands are cut at their CR. Each line is
// in the file as soon as it is whole, the date before the first line and
// again when the day changes.
TEST_F(Trace, LinesAreWholeAndWrittenAsTheyCome) {
  trace_.Started("telvig");
  trace_.Opened(1, "/dev/ttyUSB0");
  trace_.Sent(1, "AT+VDR=1,0\r");
  clock_.now += 0.05;
  trace_.Received(1, "AT+VD");
  EXPECT_EQ(Text().find("AT+VD\n"), std::string::npos) << "half a line written";
  trace_.Received(1, "R=1,0\r\r\nOK");
  clock_.now += 0.95;  // midnight
  trace_.Received(1, "\r\n\nDRON=5\nRING\r");
  trace_.Received(1, "NMBR = 5551212");
  trace_.Closed(1, "/dev/ttyUSB0");  // a line cut short still shows
  trace_.Key(kKeyAltQ);
  trace_.Notice("COM1: ring cadence from the modem's reports (AT+VDR=1,0)");
  trace_.Exited(0);
  EXPECT_EQ(Text(),
            "1996-07-04\n"
            "23:59:59.000 TRACE telvig " + std::string(SuiteVersion()) + "\n"
            "23:59:59.000 COM1 OPEN /dev/ttyUSB0\n"
            "23:59:59.000 COM1 > AT+VDR=1,0\n"
            "23:59:59.050 COM1 < AT+VDR=1,0\n"
            "1996-07-05\n"
            "00:00:00.000 COM1 < OK\n"
            "00:00:00.000 COM1 < DRON=5\n"
            "00:00:00.000 COM1 < RING\n"
            "00:00:00.000 COM1 < NMBR = 5551212\n"
            "00:00:00.000 COM1 CLOSE /dev/ttyUSB0\n"
            "00:00:00.000 KEY ALT-Q\n"
            "00:00:00.000 NOTICE COM1: ring cadence from the modem's reports (AT+VDR=1,0)\n"
            "00:00:00.000 EXIT 0\n"
            "00:00:00.000 END\n");
}

// Only changes of the lines are edges; a device without status lines is
// said once, and a port that cannot be opened says nothing of its lines.
TEST_F(Trace, StatusLinesGiveTheirEdges) {
  struct Look {
    bool ring, carrier, no_lines, cannot_open;
  };
  const Look looks[] = {{false, false, false, false}, {true, false, false, false}, {true, false, false, false},
                        {true, true, false, false},   {false, true, false, false}, {false, false, false, true},
                        {false, false, true, false},  {false, false, true, false}};
  for (const Look& look : looks) {
    ModemLines lines;
    lines.ring = look.ring;
    lines.carrier = look.carrier;
    lines.cannot_open = look.cannot_open;
    trace_.Lines(2, lines, look.no_lines);
    clock_.now += 0.004;
  }
  trace_.RingCounted(2);
  EXPECT_EQ(Text(),
            "1996-07-04\n"
            "23:59:59.004 COM2 RI ON\n"
            "23:59:59.012 COM2 CD ON\n"
            "23:59:59.016 COM2 RI OFF\n"
            "23:59:59.024 COM2 NO STATUS LINES\n"
            "23:59:59.032 COM2 RI COUNTED\n");
}

TEST(TraceFile, OneThatCannotBeWrittenIsSaidWithItsName) {
  TestClock clock;
  DeviceTrace trace(clock);
  std::string problem;
  EXPECT_FALSE(trace.Open("/nonexistent-telvigil/trace.txt", problem));
  EXPECT_EQ(problem, "TELVIGIL_TRACE=/nonexistent-telvigil/trace.txt: cannot be written: No such file or directory");
}

}  // namespace
}  // namespace tv::host
