// The built telvig, /G:M, on the real Linux serial path: COM1 is a fake
// modem on a pseudo-terminal (the simulated modem behind a real pty) and the
// preloaded library gives the pty a ring line. One table row a ring source;
// each row has a call, the device unplugged and another plugged in under
// the same name, and a call on that one: both in the call log, the loss
// said at the end, and the trace of the run showing what went over the
// port. No terminal: the monitor runs unattended and ends on SIGTERM.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fakemodem/fake_modem.h"
#include "tests/fakemodem/telvig_on_fake.h"
#include "tests/support/case_names.h"
#include "tests/support/environment.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/transcript.h"

namespace tv::fake {
namespace {

struct SourceCase {
  const char* source;    // TELVIGIL_RING_SOURCE
  bool status_lines;     // the pty has a ring line
  const char* first;     // the line of the first modem
  const char* second;    // the line of the modem plugged in after the loss
  std::vector<std::string> calls;  // the call log's lines, in order, up to "on"
  std::vector<std::string> trace;  // lines the trace must have (after the time)
  std::vector<std::string> settings = {};  // more NAME=VALUE for telvig
  const char* init = "";                   // MODEM INIT STRING
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.source; }

std::string Slurp(const std::string& path) { return test::FileBytes(path); }

// The call log's incoming calls in a folder, each up to its " on DATE".
std::vector<std::string> Calls(const std::filesystem::path& folder) {
  std::vector<std::string> calls;
  for (const std::string& line : test::TextLines(Slurp((folder / "DEMO.LOG").string()))) {
    if (line.rfind("Incoming Call", 0) == 0) calls.push_back(line.substr(0, line.find(" on ")));
  }
  return calls;
}

class RealPath : public ::testing::TestWithParam<SourceCase> {
 protected:
  void SetUp() override {
    test::ClearTelvigilSettings();
    std::filesystem::copy_file(std::string(TELVIGIL_EXAMPLES_DIR) + "/demo.cfg", dir_.path() / "LINEX.CFG");
    std::filesystem::create_directories(dir_.path() / "state/telvigil");
    std::ofstream(dir_.path() / "state/telvigil/telvig.installed") << "";  // no introduction
  }
  // telvig /G:M with COM1 on the fake; output to out.txt and err.txt.
  void Start(const FakeModem& fake, const SourceCase& c) {
    const std::string folder = dir_.path().string();
    std::vector<std::string> config = test::TextLines(Slurp(folder + "/LINEX.CFG"));
    config[1] = std::string("MODEM INIT STRING=") + c.init;
    std::string text;
    for (const std::string& line : config) text += line + "\r\n";
    ASSERT_TRUE(test::WriteFileBytes(folder + "/LINEX.CFG", text));
    std::vector<std::string> settings{std::string("TELVIGIL_RING_SOURCE=") + c.source, "TELVIGIL_JOURNAL=0"};
    settings.insert(settings.end(), c.settings.begin(), c.settings.end());
    ASSERT_TRUE(telvig_.Start(TELVIGIL_TELVIG, fake, folder, folder, settings));
  }

  bool Ended() {
    if (!telvig_.Ended()) return false;
    status_ = telvig_.status;
    cpu_ = telvig_.cpu;
    return true;
  }

  std::size_t CallsLogged() const {
    std::size_t n = 0;
    for (const std::string& line : test::TextLines(Slurp((dir_.path() / "DEMO.LOG").string()))) {
      if (line.rfind("Incoming Call", 0) == 0) ++n;
    }
    return n;
  }

  std::string Err() const { return Slurp((dir_.path() / "err.txt").string()); }
  std::string Trace() const { return Slurp((dir_.path() / "trace.txt").string()); }

  test::ScratchDirectory dir_{"telvigil-realpath"};
  TelvigOnFake telvig_;
  int status_ = -1;
  double cpu_ = 0;  // the program's CPU seconds, once it ended
};

TEST_P(RealPath, CallsAcrossALostDeviceAreLoggedAndTheTraceReplays) {
  const SourceCase& c = GetParam();
  FakeModem fake(dir_.path().string(), c.first, c.status_lines);
  const double started = host::MonotonicSeconds();
  Start(fake, c);
  ASSERT_TRUE(fake.Run([&] { return CallsLogged() >= 1 || Ended(); }, 40))
      << "no call logged; the modem got: " << fake.received() << "\nerr: " << Err();
  ASSERT_FALSE(Ended()) << Err();

  fake.Unplug();
  // Found gone at once, whichever source watches it (no minute of reading
  // nothing from a device that hung up).
  EXPECT_TRUE(fake.Run([&] { return Trace().find("COM1 LOST") != std::string::npos; }, 3)) << Trace();
  fake.Run(nullptr, 1);
  fake.Plug(c.second);
  EXPECT_TRUE(fake.Run([&] { return CallsLogged() >= 2 || Ended(); }, 60))
      << "no call on the new device; it got: " << fake.received() << "\nerr: " << Err();
  // Monitoring put the new modem in its mode again.
  EXPECT_NE(fake.received().find("ATX4S0=0E0Q"), std::string::npos) << fake.received();

  ASSERT_GT(telvig_.pid(), 0) << "telvig ended by itself (status " << status_ << "):\n"
                       << Err() << Slurp((dir_.path() / "out.txt").string())
                       << Slurp((dir_.path() / "trace.txt").string());
  ASSERT_EQ(::kill(telvig_.pid(), SIGTERM), 0);
  ASSERT_TRUE(fake.Run([&] { return Ended(); }, 20)) << "telvig did not end on SIGTERM";
  ASSERT_TRUE(WIFEXITED(status_)) << "status " << status_ << "\n" << Err();
  EXPECT_EQ(WEXITSTATUS(status_), 0) << Err();
  // It slept while it waited, the device gone included.
  EXPECT_LT(cpu_, 0.1 * (host::MonotonicSeconds() - started)) << "CPU seconds";

  EXPECT_EQ(Calls(dir_.path()), c.calls);
  EXPECT_NE(Err().find("Telvigil: COM1 (" + fake.device() + ") went away while in use."), std::string::npos)
      << Err();

  const std::string trace = Trace();
  for (const std::string& want : c.trace) {
    EXPECT_NE(trace.find(want), std::string::npos) << "trace lacks \"" << want << "\":\n" << trace;
  }
  for (const std::string& want : {"COM1 OPEN " + fake.device(), std::string("COM1 > ATZ"),
                                  "COM1 LOST " + fake.device(), "COM1 CLOSE " + fake.device(),
                                  std::string("EXIT 0\n")}) {
    EXPECT_NE(trace.find(want), std::string::npos) << "trace lacks \"" << want << "\":\n" << trace;
  }

  // The modem side of the trace as a scenario: the simulated machine logs
  // the same calls.
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is needed for the replay";
  const std::filesystem::path replay = dir_.path() / "replay";
  std::filesystem::create_directories(replay);
  std::filesystem::copy_file(dir_.path() / "LINEX.CFG", replay / "LINEX.CFG");
  const std::string convert = std::string("python3 '") + TELVIGIL_SOURCE_DIR + "/scripts/trace-to-scenario' '" +
                              (dir_.path() / "trace.txt").string() + "' >'" + (replay / "replay.scn").string() + "'";
  ASSERT_EQ(std::system(convert.c_str()), 0) << convert;
  std::string settings;
  for (const std::string& setting : c.settings) settings += " '" + setting + "'";
  const std::string run = "cd '" + replay.string() + "' && env TELVIGIL_SIM=replay.scn TELVIGIL_RING_SOURCE=" +
                          c.source + settings + " timeout 60 '" + TELVIGIL_TELVIG + "' /G:M >out.txt 2>&1";
  const int replayed = std::system(run.c_str());
  ASSERT_TRUE(WIFEXITED(replayed)) << run;
  EXPECT_EQ(WEXITSTATUS(replayed), 124) << "the simulated run ends when the line has nothing more";
  EXPECT_EQ(Calls(replay), c.calls) << Slurp((replay / "replay.scn").string()) << Slurp((replay / "out.txt").string());
}

// Further sources are further rows: the modem's line says what it sends
// (and, for a modem family, what it is), the settings and the init string
// what TELVIG asks for.
const SourceCase kSources[] = {
    {"line", true, "at +6 ring LL 2\n", "at +6 ring SS 1\n",
     {"Incoming Call LL 2 rings", "Incoming Call SS 2 rings"},
     {"COM1 RI ON", "COM1 RI OFF", "COM1 > ATX4S0=0E0Q1"}},
    {"report", false, "at +6 ring LL 2\n", "at +6 ring SS 1\n",
     {"Incoming Call LL 2 rings", "Incoming Call SS 2 rings"},
     {"COM1 NO STATUS LINES", "COM1 > AT+VDR=1,0", "COM1 < OK", "COM1 < DROF=", "COM1 < DRON=20"}},
    {"distinctive", false, "chipset conexant\nat +6 ring LL 2\n", "chipset conexant\nat +6 ring SS 1\n",
     {"Incoming Call LL 2 rings", "Incoming Call SS 2 rings"},
     {"COM1 > AT-SDR=7", "COM1 < RING 1", "COM1 < RING 2", "COM1 > ATX4S0=0E0Q0"}},
    {"distinctive", true, "chipset usrobotics usb\nat +6 ring SL 1\n", "chipset usrobotics usb\nat +6 ring SS 2\n",
     {"Incoming Call SL 3 rings", "Incoming Call SS 4 rings"},
     {"COM1 > ATS41=1", "COM1 < RING C", "COM1 < RING B"}},
    {"ring", false, "chipset lucent\nat +6 ring LL 2\n", "chipset lucent\nat +6 ring SS 1\n",
     {"Incoming Call LL 2 rings", "Incoming Call LL 1 rings"},
     {"COM1 < RING", "COM1 > ATX4S0=0E0Q0"}},
    // auto on a device without a ring line it can trust asks the modem.
    {"auto", false, "chipset conexant\nat +6 ring SS 1\n", "chipset conexant\nat +6 ring SL 1\n",
     {"Incoming Call SS 2 rings", "Incoming Call SL 3 rings"},
     {"COM1 > AT+VDR=1,0", "COM1 < ERROR", "COM1 > AT-SDR=7", "COM1 < RING 2", "COM1 < RING 3"}},
};

INSTANTIATE_TEST_SUITE_P(Sources, RealPath, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<SourceCase>& info) {
                           return testing_names::CaseName(info.param.source, info.index);
                         });

}  // namespace
}  // namespace tv::fake
