// The built programs as a shell user meets them: --help and --version, the
// DOS help switch, a full-screen start without a terminal, and an
// unattended start that nothing holds up.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/case_names.h"
#include "tests/telvig/store/history_query.h"

// POSIX leaves it to the program to declare environ; RunFromShell reads it to build the child's
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
  // Also -1 when the program could not be started or died from a signal, so a test that expects 0
  // fails in those cases too.
  int exit_code = -1;  // -1: killed after the time allowed
  std::string out, err;
  // Wall time from just before the start until the end was noticed, which the polling can make
  // about 20 ms late.
  double seconds = 0;
};

// Runs a program with standard input from /dev/null and standard output and
// error into files (no terminal anywhere), in `dir`, with `env` added to the
// environment. SIGTERM after `term_after` seconds when it is > 0; killed
// after `limit` seconds.
Outcome RunFromShell(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
            const fs::path& dir = fs::temp_directory_path(), double term_after = 0, double limit = 10) {
  // Named for this process: the cases run side by side in one folder.
  const std::string stem = "telvigil-cli-" + std::to_string(::getpid());
  // One pair of names serves the whole test process. That works because a call waits for its
  // program and removes both files before it returns; two calls at once in the same `dir` would
  // overwrite each other's output.
  const fs::path out_path = dir / (stem + ".out");
  const fs::path err_path = dir / (stem + ".err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in the order they are added. Files rather than pipes take the
  // output, so a program that prints a lot cannot block on a full pipe while this process is only
  // polling.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Comes after the opens, so a relative `dir` would still be resolved from the caller's folder
  // for the two output paths.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // Settings of the person running the tests must not steer the programs, so TELVIGIL_ variables
    // are dropped here and a test passes the ones it wants through `env`. Other variables, such as
    // HOME, go through.
    if (entry.rfind("TELVIGIL_", 0) != 0) environment.push_back(entry);
  }
  environment.push_back("TELVIGIL_JOURNAL=0");
  for (const std::string& entry : env) environment.push_back(entry);
  // These arrays hold bare pointers into the strings of `argv` and `environment`. Both must be
  // complete by now: a later push_back to `environment` could move its strings and leave envp
  // dangling.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // posix_spawn finds the end of both arrays by their null pointer.
  args.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  Outcome outcome;
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  // args[0] is used as a path, with no search through PATH, which is why the tests build it with
  // Program().
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) return outcome;
  posix_spawn_file_actions_destroy(&actions);
  bool termed = false;
  int status = 0;
  for (;;) {
    // WNOHANG makes waitpid return 0 at once while the child is still running, so the two time
    // limits below get their turn on each pass.
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Sent once. The loop then goes on waiting, so the program has the time from `term_after` to
    // `limit` to shut down by itself: with 2 and 15, thirteen seconds.
    if (term_after > 0 && !termed && seconds >= term_after) {
      ::kill(pid, SIGTERM);
      termed = true;
    }
    // SIGKILL cannot be caught, so the blocking waitpid that follows returns soon and leaves no
    // zombie behind.
    if (seconds >= limit) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // Marks the run as timed out, so that exit_code keeps its -1.
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A death by signal is not an exit: a program that does not handle SIGTERM ends with -1 here,
  // not 0.
  if (status != -1 && WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  // Read after the child has ended, when its output is complete.
  std::ifstream out(out_path), err(err_path);
  outcome.out.assign(std::istreambuf_iterator<char>(out), {});
  outcome.err.assign(std::istreambuf_iterator<char>(err), {});
  fs::remove(out_path);
  fs::remove(err_path);
  return outcome;
}

// Without a newline, find gives npos and the whole text comes back. A carriage return before the
// newline is kept, so a CR LF line ends in \r here.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// TELVIGIL_BIN_DIR is a string the build defines: the folder that holds the programs under test.
std::string Program(const std::string& name) { return std::string(TELVIGIL_BIN_DIR) + "/" + name; }

// One command line that must succeed, with what it prints.
struct OptionCase {
  const char* program;
  std::vector<std::string> arguments;
  // Compared whole, without its newline; `mentions` are searched for anywhere in the output.
  std::string first_line;
  std::vector<std::string> mentions;  // texts the output must hold
};

// GoogleTest finds this by its name and parameter type when it prints a case; it must stay in the
// namespace of OptionCase to be found.
void PrintTo(const OptionCase& c, std::ostream* os) {
  std::string text = c.program;
  for (const std::string& a : c.arguments) text += " " + a;
  *os << tv::testing_names::CaseText(text);
}

// Begins with a space so that it can be joined straight to a program's name, as in "telvig" +
// kVersion.
const std::string kVersion = std::string(" (Telvigil) ") + TELVIGIL_VERSION;

class GnuOptions : public ::testing::TestWithParam<OptionCase> {};

// Standard error has to be empty as well, so even a harmless warning fails the case.
TEST_P(GnuOptions, PlainTextOnStandardOutputAndExitZero) {
  const OptionCase& c = GetParam();
  std::vector<std::string> argv = {Program(c.program)};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  const Outcome r = RunFromShell(argv);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(FirstLine(r.out), c.first_line) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "no escape sequences";
  EXPECT_EQ(r.err, "");
  // The whole output goes into the failure message, since a missing text alone would not show what
  // was printed instead.
  for (const std::string& text : c.mentions) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
}

// Some cases fix an order as well as a text. With --version before --help the version is printed;
// "5 --version" works for ringhold although PORT is missing; and -h before --bogus gives the help,
// not a usage error. UnknownOptions holds the reverse order.
INSTANTIATE_TEST_SUITE_P(
    Programs, GnuOptions,
    ::testing::Values(
        OptionCase{"telvig", {"--help"},
                   "Usage: telvig [/INTRO] [/HELP | /? | ?] [/G:M] [/C:file] [/S:n[nn]] [/AA:aa[bb[cc]]]",
                   {"/G:M", "/C:file", "/S:n[nn]", "/AA:", "/P:", "/3W:n", "/BELL", "255", "TELVIGIL_COM1",
                    "TELVIGIL_MOUSE", "TELVIGIL_JOURNAL", "TELVIGIL_SIM", "man telvig"}},
        OptionCase{"telvig", {"--version"}, "telvig" + kVersion, {"MIT"}},
        OptionCase{"telvig", {"/c:x.cfg", "--version", "--help"}, "telvig" + kVersion, {}},
        OptionCase{"ringhold", {"--help"}, "Usage: ringhold MINUTES PORT",
                   {"MINUTES", "1-59", "1-4", "255", "TELVIGIL_RESTART", "systemctl reboot", "TELVIGIL_COM1",
                    "XDG_RUNTIME_DIR", "man ringhold"}},
        OptionCase{"ringhold", {"5", "--version"}, "ringhold" + kVersion, {}},
        OptionCase{"diskprep", {"--help"}, "Usage: diskprep [AUTO]",
                   {"AUTO", "TELVIGIL_DRIVE_A", "TELVIGIL_FORMAT", "COMSPEC", "man diskprep"}},
        OptionCase{"diskprep", {"--version"}, "diskprep" + kVersion, {}},
        OptionCase{"scripto", {"--help"}, "Usage: scripto", {"TV.BAT", "tv.sh", "INSTRUCT.TV", "TELVIGIL_PRN", "man scripto"}},
        OptionCase{"scripto", {"--version"}, "scripto" + kVersion, {}},
        OptionCase{"setupwz", {"--help"}, "Usage: setupwz", {"PRIVATE.CFG", "NOTES.TV", "TELVIGIL_COM1", "man setupwz"}},
        OptionCase{"setupwz", {"--version"}, "setupwz" + kVersion, {}},
        OptionCase{"telvig", {"-h"}, "Usage: telvig [/INTRO] [/HELP | /? | ?] [/G:M] [/C:file] [/S:n[nn]] [/AA:aa[bb[cc]]]", {"man telvig"}},
        OptionCase{"ringhold", {"-h"}, "Usage: ringhold MINUTES PORT", {"man ringhold"}},
        OptionCase{"diskprep", {"-h", "--bogus"}, "Usage: diskprep [AUTO]", {"man diskprep"}},
        OptionCase{"scripto", {"-h"}, "Usage: scripto", {"man scripto"}},
        OptionCase{"setupwz", {"-h"}, "Usage: setupwz", {"-h | --help", "man setupwz"}}),
    [](const auto& info) {
      // A test name in GoogleTest must be unique in its suite and free of spaces and slashes, so
      // the command line goes through CaseName together with its index.
      std::string text = info.param.program;
      for (const std::string& a : info.param.arguments) text += " " + a;
      return tv::testing_names::CaseName(text, info.index);
    });

// A "--" option the program does not know is a usage error, settled before
// any terminal or machine is touched, whatever the program.
struct BadOptionCase {
  const char* program;
  std::vector<std::string> arguments;
  std::string message;  // the one line on standard error
};

// The same form as for OptionCase; GoogleTest picks the overload by parameter type.
void PrintTo(const BadOptionCase& c, std::ostream* os) {
  std::string text = c.program;
  for (const std::string& a : c.arguments) text += " " + a;
  *os << tv::testing_names::CaseText(text);
}

class UnknownOptions : public ::testing::TestWithParam<BadOptionCase> {};

TEST_P(UnknownOptions, OneLineOnStandardErrorAndExitTwo) {
  const BadOptionCase& c = GetParam();
  std::vector<std::string> argv = {Program(c.program)};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  // A terminal type that would be used if the program went on to draw.
  const Outcome r = RunFromShell(argv, {"TERM=xterm"});
  EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
  // An exact match, so a second line on standard error, or a missing newline, fails too.
  EXPECT_EQ(r.err, c.message + "\n");
  EXPECT_EQ(r.out, "");
}

// "--bogus=x" is reported as --bogus, without its value. An unknown option counts even after
// arguments that are good by themselves ("5 2 --quiet"), and --bogus ahead of --help is still an
// error.
INSTANTIATE_TEST_SUITE_P(
    Programs, UnknownOptions,
    ::testing::Values(
        BadOptionCase{"telvig", {"--bogus"}, "telvig: unknown option --bogus (see telvig --help)"},
        BadOptionCase{"telvig", {"/G:M", "--bogus=x"}, "telvig: unknown option --bogus (see telvig --help)"},
        BadOptionCase{"setupwz", {"--bogus", "--help"}, "setupwz: unknown option --bogus (see setupwz --help)"},
        BadOptionCase{"scripto", {"--verbose"}, "scripto: unknown option --verbose (see scripto --help)"},
        BadOptionCase{"diskprep", {"AUTO", "--force"}, "diskprep: unknown option --force (see diskprep --help)"},
        BadOptionCase{"ringhold", {"5", "2", "--quiet"}, "ringhold: unknown option --quiet (see ringhold --help)"}),
    [](const auto& info) {
      std::string text = info.param.program;
      for (const std::string& a : info.param.arguments) text += " " + a;
      return tv::testing_names::CaseName(text, info.index);
    });

// A scratch folder of its own for each test.
class ProgramStart : public ::testing::Test {
 protected:
  // The process id keeps parallel runs apart and the test name keeps tests of one process apart.
  // Process ids come round again, so leftovers of an aborted run under the same name are cleared
  // first.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("telvigil-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    // Creates dir_ along with it. Tests that set XDG_STATE_HOME point it at this folder.
    fs::create_directories(dir_ / "state");
  }
  // GoogleTest calls this after a failed ASSERT as well, so the folder goes either way.
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ProgramStart, WithoutATerminalAFullScreenProgramSaysSoAndEnds) {
  for (const std::string program : {"telvig", "setupwz", "scripto", "diskprep"}) {
    SCOPED_TRACE(program);
    const Outcome r = RunFromShell({Program(program)}, {}, dir_);
    EXPECT_EQ(r.exit_code, 2);
    // Well under the 10 seconds after which RunFromShell kills, so a program that waits for a
    // while before giving up is caught.
    EXPECT_LT(r.seconds, 3.0);
    EXPECT_EQ(FirstLine(r.err), program +
                                    ": needs a terminal of 80 x 25 to draw its screen on, and standard input is "
                                    "not a terminal.");
    EXPECT_EQ(r.out, "");
  }
  // A further run for the hint that is expected of telvig: the way to monitor without a terminal.
  const Outcome r = RunFromShell({Program("telvig")}, {}, dir_);
  EXPECT_NE(r.err.find("telvig /G:M monitors without one"), std::string::npos) << r.err;
  // The programs ran in dir_, so a configuration written before the terminal check would show up
  // here.
  EXPECT_FALSE(fs::exists(dir_ / "LINEX.CFG"));
}

TEST_F(ProgramStart, TheDosHelpSwitchKeepsItsScreenWithoutATerminal) {
  const Outcome r = RunFromShell({Program("telvig"), "/?"}, {}, dir_);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // FirstLine cuts at the newline, which leaves the \r to compare.
  EXPECT_EQ(FirstLine(r.out), "TELVIG (Telvigil) v1.13\r") << "the DOS screen's CR LF";
  EXPECT_NE(r.out.find("/G:M - go directly to Monitoring Mode"), std::string::npos) << r.out;
}

TEST_F(ProgramStart, UnattendedMonitoringRunsWithoutATerminalAndLeavesTheIntroduction) {
  // A new program file (no first-run marker), /G:M, no terminal: monitoring
  // starts and nothing waits for a key; SIGTERM ends it in order.
  std::ofstream(dir_ / "line.scn") << "# a quiet line\n";
  // SIGTERM comes after 2 seconds and the kill after 15. An exit code of 0 therefore shows that
  // telvig caught the signal and ended by itself; dying from it would give -1.
  const Outcome r = RunFromShell({Program("telvig"), "/G:M"},
                        {"XDG_STATE_HOME=" + (dir_ / "state").string(), "TELVIGIL_COM1=sim:" + (dir_ / "line.scn").string()},
                        dir_, 2.0, 15.0);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Leaves about eight seconds for the shutdown after the signal.
  EXPECT_LT(r.seconds, 10.0);
  EXPECT_FALSE(fs::exists(dir_ / "state" / "telvigil" / "telvig.installed"))
      << "the introduction is left for the next interactive start";
}

TEST_F(ProgramStart, UnattendedMonitoringWithoutItsModemPortEndsAsAFailure) {
  // The modem's device is missing: the "not found" line would wait for a
  // key that cannot come, and the menu after it for a choice.
  const Outcome r = RunFromShell({Program("telvig"), "/G:M"},
                                 {"XDG_STATE_HOME=" + (dir_ / "state").string(),
                                  "TELVIGIL_COM1=" + (dir_ / "no-such-device").string()},
                                 dir_, 0, 15.0);
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_LT(r.seconds, 10.0);
}

}  // namespace

// telvig --calls as a script meets it: the configured log, found whatever
// the case of its name, printed without a terminal; a broken line named on
// standard error; usage errors and a missing log as their own codes.
TEST_F(ProgramStart, TheCallLogForScriptsComesFromTheConfiguredLogWithoutATerminal) {
  std::string config;
  {
    // Binary on reading and writing, so that the line ends of the example reach the copy
    // unchanged.
    std::ifstream golden(std::string(TELVIGIL_SOURCE_DIR) + "/examples/demo.cfg", std::ios::binary);
    config.assign(std::istreambuf_iterator<char>(golden), {});
  }
  // The rest relies on the example naming this log, so the test stops here if it no longer does.
  ASSERT_NE(config.find("LOG FILE NAME$=DEMO.LOG"), std::string::npos);
  // Lower case on disk, while the command line asks for ALT.CFG and the configuration names
  // DEMO.LOG: on a case-sensitive file system both are found only if case is ignored.
  std::ofstream(dir_ / "alt.cfg", std::ios::binary) << config;
  // The second line is cut off in its date; the others are whole.
  std::ofstream(dir_ / "demo.log", std::ios::binary)
      << "Incoming Call LL 3 rings on 07-04-1996 at 14:05\r\n"
         "Incoming Call SS 2 rings on 07-0\r\n"
         "Answering Machine Call SL 4 rings on 07-04-1996 at 14:07 from 5551212 \"SMITH JOHN\"\r\n";
  const Outcome csv = RunFromShell({Program("telvig"), "--calls", "/c:ALT.CFG"}, {"TERM=xterm"}, dir_);
  EXPECT_EQ(csv.exit_code, 0) << csv.err;
  // The date is turned round, 07-04-1996 at 14:05 becoming 1996-07-04T14:05, and a call without
  // number and name ends in two empty fields. Rows end in CR LF.
  EXPECT_EQ(csv.out,
            "time,kind,pattern,rings,number,name\r\n"
            "1996-07-04T14:05,incoming,LL,3,,\r\n"
            "1996-07-04T14:07,answering-machine,SL,4,5551212,SMITH JOHN\r\n");
  // The log is named as the configuration spells it, with the line counted from 1. The broken line
  // does not change the exit code.
  EXPECT_EQ(csv.err, "telvig: DEMO.LOG:2: not a call log line: Incoming Call SS 2 rings on 07-0\n");

  // Here the log is named on the command line, so no configuration is given. A missing number or
  // name is null in JSON, where the CSV leaves the field empty.
  const Outcome json = RunFromShell({Program("telvig"), "--calls", "demo.log", "--json"}, {}, dir_);
  EXPECT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(FirstLine(json.out),
            "{\"time\":\"1996-07-04T14:05\",\"kind\":\"incoming\",\"pattern\":\"LL\",\"rings\":3,\"number\":null,"
            "\"name\":null}");

  const Outcome summary = RunFromShell({Program("telvig"), "--calls", "--summary", "demo.log"}, {}, dir_);
  EXPECT_EQ(summary.exit_code, 0) << summary.err;
  // rfind with position 0 tests for a prefix; the rest of the heading is left open.
  EXPECT_EQ(FirstLine(summary.out).rfind("Calls of the 7 days ", 0), 0u) << summary.out;

  // Neither a log nor a configuration is named and dir_ holds no LINEX.CFG, so the default name
  // LINEX.LOG is looked for.
  const Outcome missing = RunFromShell({Program("telvig"), "--calls"}, {}, dir_);
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(FirstLine(missing.err).rfind("telvig: no call log LINEX.LOG", 0), 0u) << missing.err;
  // In turn: a format without --calls, two formats at once, two logs, and a value given to
  // --calls. The first list spells out its type because the element type is deduced from it; the
  // bare braces then convert to it.
  for (const std::vector<std::string>& usage :
       {std::vector<std::string>{"--json"}, {"--calls", "--json", "--summary"}, {"--calls", "a.log", "b.log"},
        {"/G:M", "--calls=x"}}) {
    std::vector<std::string> argv = {Program("telvig")};
    argv.insert(argv.end(), usage.begin(), usage.end());
    const Outcome r = RunFromShell(argv, {}, dir_);
    EXPECT_EQ(r.exit_code, 2) << usage.back();
    EXPECT_EQ(r.out, "");
  }
  // Reading calls must not create a configuration, not even in the runs that were given none.
  EXPECT_FALSE(fs::exists(dir_ / "LINEX.CFG"));
}

// telvig --calls --import: an old log into the history store, read as
// --calls reads it (a broken line named and passed over), each call once
// however often the log is imported; without a store, nothing to do.
TEST_F(ProgramStart, AnOldLogIsImportedIntoTheHistoryOnce) {
  // Six lines, of which the second and fourth are broken, hence "of 4 calls" below. The byte 0x9A
  // is Ü in the DOS code page 437.
  std::ofstream(dir_ / "old.log", std::ios::binary)
      << "Incoming Call LL 3 rings on 07-04-1996 at 14:05\r\n"
         "Incoming Call SS 2 rings on 07-0\r\n"
         "Answering Machine Call SS 4 rings on 07-04-1996 at 14:07 from 5551212 \"M\x9aLLER HANS\"\r\n"
         "garbage\r\n"
         "A-B-H Call SL on 07-05-1996 at 23:15\r\n"
         "Incoming Call LL 4 rings on 07-05-1996 at 23:20 from private\r\n";
  const std::vector<std::string> env = {"TELVIGIL_HISTORY=" + (dir_ / "history.db").string(), "TELVIGIL_LINE=den"};
  const std::string history = (dir_ / "history.db").string();
  // The first import adds the four calls. The second finds them in the store and adds none, yet
  // names the same broken lines and exits with 0 again.
  for (const char* added : {"4", "0"}) {
    const Outcome r = RunFromShell({Program("telvig"), "--calls", "--import", "old.log"}, env, dir_);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, std::string("old.log: ") + added + " of 4 calls imported into " + history + " (line den)\n");
    EXPECT_EQ(r.err,
              "telvig: old.log:2: not a call log line: Incoming Call SS 2 rings on 07-0\n"
              "telvig: old.log:4: not a call log line: garbage\n");
  }
  // Four rows after two imports, in the order of the log. Times gain seconds of :00, and the name
  // has become Unicode. The SS call's 4 rings in the log are stored as 4 bursts and 2 rings, while
  // the LL call's 3 stay 3 and 3. The word "private" is kept in the number column.
  EXPECT_EQ(tv::store::testing::Rows(history, "SELECT time, pattern, bursts, rings, answering_machine, taken,"
                                              " number, name, source, line FROM calls ORDER BY id"),
            (std::vector<std::string>{"1996-07-04T14:05:00|LL|3|3|0||||log|den",
                                      "1996-07-04T14:07:00|SS|4|2|1||5551212|M\u00dcLLER HANS|log|den",
                                      "1996-07-05T23:15:00|SL|1|1|0|answer-beep-hangup|||log|den",
                                      "1996-07-05T23:20:00|LL|4|4|1||private||log|den"}));
  // No history is set: RunFromShell drops an inherited TELVIGIL_HISTORY, so this holds on any
  // machine.
  const Outcome unset = RunFromShell({Program("telvig"), "--calls", "--import", "old.log"}, {}, dir_);
  EXPECT_EQ(unset.exit_code, 1);
  // Compared from "--import" on; what stands before it on the line is not checked.
  EXPECT_EQ(FirstLine(unset.err.substr(unset.err.find("--import"))), "--import needs TELVIGIL_HISTORY, the history file to import into");
  // The store is set this time, so it is the missing log name that makes this a usage error.
  const Outcome no_file = RunFromShell({Program("telvig"), "--calls", "--import"}, env, dir_);
  EXPECT_EQ(no_file.exit_code, 2);
}

// telvig --ports as a user meets it: no terminal needed, the mapping
// written into the user's ports file, a usage error as code 2.
TEST_F(ProgramStart, ThePortListMapsAPortWithoutATerminal) {
  // The folder does not exist yet; telvig has to create it, and telvigil inside it, to write the
  // ports file.
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (dir_ / "config").string()};
  const Outcome mapped = RunFromShell({Program("telvig"), "--ports", "COM2=/dev/ttyUSB7"}, env, dir_);
  EXPECT_EQ(mapped.exit_code, 0) << mapped.err;
  const fs::path file = dir_ / "config" / "telvigil" / "ports";
  EXPECT_EQ(mapped.out, "COM2=/dev/ttyUSB7 written to " + file.string() + ".\n");
  std::ifstream in(file);
  // The whole file is compared, so nothing but the one mapping may be in it.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "COM2=/dev/ttyUSB7\n");
  // A port without "=" and a device is refused, with the argument named ahead of the usage line.
  const Outcome bad = RunFromShell({Program("telvig"), "--ports", "COM2"}, env, dir_);
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_EQ(bad.err, "telvig: --ports does not take COM2\ntelvig: usage: telvig --ports [COMn=DEVICE | COMn=N | N]\n");
  const Outcome help = RunFromShell({Program("telvig"), "--help"}, {}, dir_);
  EXPECT_NE(help.out.find("       telvig --ports [COMn=DEVICE | COMn=N | N]\n"), std::string::npos);
}

// The ports file says which device a COM port is, for every program; the
// environment still wins.
TEST_F(ProgramStart, ThePortsFileNamesTheDeviceUnlessTheEnvironmentDoes) {
  fs::create_directories(dir_ / "config" / "telvigil");
  const std::string from_file = (dir_ / "modem-from-file").string();
  std::ofstream(dir_ / "config" / "telvigil" / "ports") << "# the modem\nCOM1=" << from_file << "\nCOM9=x\n";
  const std::vector<std::string> env = {"XDG_STATE_HOME=" + (dir_ / "state").string(),
                                        "XDG_CONFIG_HOME=" + (dir_ / "config").string()};
  // Nothing creates the device, so opening it fails, and the path in the error message shows which
  // setting was used.
  const Outcome telvig = RunFromShell({Program("telvig"), "/G:M"}, env, dir_, 0, 15.0);
  EXPECT_EQ(telvig.exit_code, 3) << telvig.err;
  EXPECT_NE(telvig.err.find("COM1 (" + from_file + ") could not be opened"), std::string::npos) << telvig.err;
  EXPECT_NE(telvig.err.find("/telvigil/ports:3: expected COMn=DEVICE"), std::string::npos) << telvig.err;

  const Outcome ringhold = RunFromShell({Program("ringhold"), "5", "1"}, env, dir_, 0, 15.0);
  // ringhold reports the same failure in its own way: code 255 and a message on standard output
  // instead of 3 and standard error.
  EXPECT_EQ(ringhold.exit_code, 255) << ringhold.err;
  EXPECT_NE(ringhold.out.find("cannot watch COM1 (" + from_file + ")"), std::string::npos) << ringhold.out;

  // The ports file stays in force beside the variable, so the two disagree about COM1.
  std::vector<std::string> overridden = env;
  overridden.push_back("TELVIGIL_COM1=" + (dir_ / "modem-from-env").string());
  const Outcome wins = RunFromShell({Program("telvig"), "/G:M"}, overridden, dir_, 0, 15.0);
  EXPECT_EQ(wins.exit_code, 3) << wins.err;
  EXPECT_NE(wins.err.find("COM1 (" + (dir_ / "modem-from-env").string() + ")"), std::string::npos) << wins.err;
  // The closing bracket ties the search to the "COM1 (device)" form of the message: the file's
  // device must not have been tried as well.
  EXPECT_EQ(wins.err.find(from_file + ")"), std::string::npos) << wins.err;
}
