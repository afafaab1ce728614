// The journal of a simulated monitoring run: one line per call, forwarding
// switch, notification attempt, abort, device lost and back, start and end.

#include "tests/support/forwarding_ports.h"
#include "tests/telvig/monitor/engine_harness.h"

namespace tv::monitor::testing {
namespace {

// Drives monitoring on the simulated machine and compares the journal lines in its transcript with
// the expected text. Two tests go through EngineTest's Run; the lost-device test builds its own
// Machine to put a failing port layer under RunMonitor, and the last test writes to the simulated
// journal without monitoring at all. Where ElementsAre is used it pins order and number, so a
// repeated report fails just as a lacking one does.
constexpr int kThursday = 4;  // index of weekday 5 (1996-07-04)

class JournalTest : public EngineTest {};

TEST_F(JournalTest, AMonitoringRunReportsEachEventOnce) {
  TelvigState state = TrainedState();
  state.config.forwarding = -1;
  // The end minute still belongs to the window: 843 is 14:03, and the switch-off is expected at
  // 14:04.
  state.config.forward_schedule[kThursday] = {841, 843, "5551212"};  // 14:01 to 14:03
  state.config.notify = -1;
  // 540 to 1020 is 09:00 to 17:00, so the whole run lies inside the notify hours. The two-ring
  // call at 14:05 brings no attempt; the one the answering machine takes at 14:10 does.
  state.config.notify_schedule[kThursday] = {540, 1020, "5557777"};
  state.config.minimum_notify_attempts = 1;
  // With the line busy, the first attempt is reported as busy and the second, being the last one
  // allowed, as given up.
  state.config.maximum_notify_attempts = 2;
  // An SS call ends the run. The scenario rings twice at 14:20, but the journal has rings=1 and
  // bursts=2: the abort comes after the first ring, and one SS ring is two bursts.
  state.auto_abort.ss = true;
  state.auto_abort.any = true;
  const Outcome out = Run("start 1996-07-04 14:00:00\n"
                          "at 14:05:00 ring LL 2\n"
                          "at 14:10:00 busy 9\n"
                          "at 14:10:00 ring LL 4\n"
                          "at 14:20:00 ring SS 2\n",
                          state);
  EXPECT_EQ(out.result.exit_code, 252);
  const std::vector<std::string> journal = test::JournalLines(out.transcript);
  EXPECT_THAT(journal,
              ::testing::ElementsAre(
                  "14:00 monitoring COM1, configuration LINEX.CFG",
                  "14:00 COM1: ring source line (a serial port that passes the ring line)",
                  "14:01 forwarding forwarding=on forwarding_kind=scheduled number=5551212",
                  "14:04 forwarding forwarding=off forwarding_kind=scheduled",
                  "14:05 call pattern=LL bursts=2 rings=2 answering_machine=no",
                  "14:10 call pattern=LL bursts=4 rings=4 answering_machine=yes",
                  "14:10 notify result=busy attempt=1 number=5557777",
                  "14:11 notify result=\"given up\" attempt=2 number=5557777",
                  "14:20 call pattern=SS bursts=2 rings=1 answering_machine=no",
                  "14:20 abort exit_code=252 reason=\"automatic abort\""))
      << out.transcript;
}

TEST_F(JournalTest, TheAnsweringMachineAndTheMenuReturn) {
  TelvigState state = TrainedState();
  const Outcome out = Run("start 1996-07-04 14:00:00\n"
                          "at 14:01:00 ring LL 1\n"
                          "at 14:02:00 ring LL 4\n"
                          "at 14:03:00 key ALT-Q\n",
                          state);
  EXPECT_THAT(test::JournalLines(out.transcript),
              ::testing::ElementsAre("14:00 monitoring COM1, configuration LINEX.CFG",
                                     "14:00 COM1: ring source line (a serial port that passes the ring line)",
                                     "14:01 call pattern=LL bursts=1 rings=1 answering_machine=no",
                                     "14:02 call pattern=LL bursts=4 rings=4 answering_machine=yes",
                                     "14:03 monitoring ended: back to the main menu"))
      << out.transcript;
}

// The modem's device fails once: reported lost, then back.
struct FailingOnce : test::ForwardingPorts {
  using ForwardingPorts::ForwardingPorts;
  // Throws before forwarding, so the bytes of the sixth write do not reach the port below. The
  // comparison is for equality while the count goes on rising, so the seventh and later writes
  // pass and the device can come back.
  void Write(int port, const std::string& bytes) override {
    if (++writes == 6) throw DosError(kDeviceIo, 0, "gone");
    ForwardingPorts::Write(port, bytes);
  }
  int writes = 0;
};

TEST_F(JournalTest, ALostDeviceAndItsReturn) {
  sim_ = std::make_unique<sim::SimMachine>("start 1996-07-04 14:00:00\nat 14:05:00 signal TERM\n");
  Machine& real = sim_->machine();
  FailingOnce ports(real.ports);
  // The members are given by position, so this list must keep Machine's order; only the sixth
  // differs from the simulated machine, holding the failing ports.
  Machine m{real.clock,    real.screen, real.keyboard, real.mouse,    real.speaker, ports,        real.files,
            real.printer, real.commands, real.disks,  real.resident, real.restart, real.events, real.journal};
  TelvigState state = TrainedState();
  // Run is bypassed here, so its preparations are made by hand: the weekday, and the panels'
  // machine, whose clock stamps the recorded calls.
  state.weekday = 5;
  panels_.m = &m;
  const MonitorResult result = RunMonitor(m, state, panels_);
  EXPECT_TRUE(result.end_program);
  const std::vector<std::string> journal = test::JournalLines(sim_->transcript());
  EXPECT_THAT(journal, ::testing::Contains("14:02 COM1 lost; opened again every 2 s")) << sim_->transcript();
  EXPECT_THAT(journal, ::testing::Contains("14:02 COM1 recovered"));
  EXPECT_EQ(journal.back(), "14:05 monitoring ended: asked to stop (exit code 0)");
}

TEST(JournalSwitch, OffLeavesTheTranscriptWithoutJournalLines) {
  sim::SimMachine sim("start 1996-07-04 14:00:00\n");
  sim.SetJournal("telvig", false);
  sim.machine().journal.Report("call pattern=LL bursts=1");
  sim.SetJournal("telvig", true);
  sim.machine().journal.Report("call pattern=LL bursts=2");
  // The two reports differ in their bursts, which shows that the first was dropped and not merely
  // held back until the journal was switched on again.
  EXPECT_EQ(test::LinesContaining(sim.transcript(), "JOURNAL"),
            std::vector<std::string>{"14:00:00.000 JOURNAL telvig: call pattern=LL bursts=2"});
}

}  // namespace
}  // namespace tv::monitor::testing
