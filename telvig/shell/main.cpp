// TELVIG: watches the telephone line through the modem's ring indicator.

#include <string>
#include <vector>

#include "platform/machine.h"
#include "telvig/history/calls_command.h"
#include "telvig/ports/ports_command.h"
#include "telvig/shell/port_message.h"
#include "telvig/shell/command_line.h"
#include "telvig/shell/introduction.h"
#include "telvig/shell/main_menu.h"
#include "telvig/shell/startup.h"

namespace {

// The exit codes listed here are set elsewhere and have to be changed together with the code: 1 is
// kExitFatal, and 255 is set by CheckPastAbortTime. The range 11-39 follows from 10 x pattern + n:
// pattern 1 with 1 ring gives 11, pattern 3 with 9 rings gives 39. Codes 11 to 13 can therefore
// come from /S: as well as from /P:, and a batch file has to know which switch it passed.
constexpr const char* kHelp =
    "Usage: telvig [/INTRO] [/HELP | /? | ?] [/G:M] [/C:file] [/S:n[nn]] [/AA:aa[bb[cc]]]\n"
    "              [/P:ncc[ncc...]] [/3W:n] [/BELL]\n"
    "       telvig --calls [FILE] [--json | --summary] [/C:file]\n"
    "       telvig --calls --import LOGFILE [/C:file]\n"
    "       telvig --ports [COMn=DEVICE | COMn=N | N]\n"
    "       telvig -h | --help | --version\n"
    "Watches a telephone line through a Hayes modem's ring indicator: tells the\n"
    "distinctive rings apart, logs the calls, and switches forwarding, notification,\n"
    "answer-beep-hangup and wake-up calls by day schedules.\n"
    "\n"
    "DOS switches (any case):\n"
    "  /HELP, /?, ?      the help screen of the DOS program, exit code 0\n"
    "  /INTRO            show the introduction before the main menu\n"
    "  /G:M              go directly to monitoring (also without a terminal)\n"
    "  /C:file           use another configuration file instead of LINEX.CFG\n"
    "  /S:n[nn]          end after a call of 1, 2 or 3 normal rings (digits 1-3) or\n"
    "                    U.K. double rings (digits 4-6): exit codes 11-13\n"
    "  /AA:aa[bb[cc]]    end on a call of cadence LL, SS or SL: exit codes 251-253\n"
    "  /P:ncc[ncc...]    end after a call of n rings (1-9) of cadence cc (LL, SS, SL):\n"
    "                    exit code 10 x pattern + n\n"
    "  /3W:n             bridge calls to the forwarding number by three-way calling,\n"
    "                    cut after n minutes (1-9)\n"
    "  /BELL             wake-up calls ring the terminal bell instead of dialling\n"
    "\n"
    "Exit codes:\n"
    "  0                 Return To DOS, the help screen, or ended by SIGTERM/SIGHUP/SIGINT\n"
    "  11-13, 11-39      the ring switch of /S: or /P:\n"
    "  251-253           the automatic abort of /AA:\n"
    "  255               the configuration abort: the day's abort time was reached\n"
    "  1                 a fatal failure (the fatal report was printed)\n"
    "  2                 no terminal to draw on (without /G:M)\n"
    "  3                 /G:M without a terminal, and the modem's port is missing\n"
    "\n"
    "The call log for people and scripts (the terminal is not touched):\n"
    "  --calls [FILE]    the log (default: the configured one) as CSV with a header,\n"
    "                    time,kind,pattern,rings,number,name; ISO times\n"
    "  --calls --json    the same as JSON lines\n"
    "  --calls --summary calls per day and pattern of the last 7 days\n"
    "  --calls --import LOGFILE   the log's calls into the history (TELVIGIL_HISTORY),\n"
    "                    each call once\n"
    "\n"
    "The serial devices, to find the modem (the terminal is not touched):\n"
    "  --ports           lists /dev/ttyS* with a UART, /dev/ttyUSB*, /dev/ttyACM*:\n"
    "                    the COM port each is mapped to, modem-status lines, access,\n"
    "                    lock, whether a modem answers AT, ATI3/ATI and the ring\n"
    "                    source auto would take (a locked device is not opened)\n"
    "  --ports COMn=N    maps COMn to device N of the list (N alone: COM1) in the\n"
    "                    user's ports file; COMn=DEVICE names the device itself\n"
    "\n"
    "Files: LINEX.CFG (the configuration), LINEX.LOG (the call log, as configured),\n"
    "  $XDG_STATE_HOME/telvigil/telvig.installed (the first-run marker).\n"
    "\n"
    "Settings (environment):\n"
    "  TELVIGIL_COM1 ... TELVIGIL_COM4   the device of each COM port, or sim:FILE for a\n"
    "                    simulated line; before the ports files (COMn=DEVICE lines\n"
    "                    in $XDG_CONFIG_HOME/telvigil/ports, /etc/telvigil/ports)\n"
    "                    and the default /dev/ttyS0 ... /dev/ttyS3\n"
    "  TELVIGIL_RING_SOURCE=auto|line|report|distinctive|ring   rings from the\n"
    "                    ring-indicator line, the modem's cadence reports (AT+VDR=1,0),\n"
    "                    its distinctive rings (RING A/B/C, RING 1/2/3) or plain RING\n"
    "  TELVIGIL_DISTINCTIVE=LL,SS,SL   the patterns of distinctive rings A/1, B/2, C/3\n"
    "  TELVIGIL_CALLER_ID=on|log   read caller ID, before or after the first ring,\n"
    "                    formatted or raw; switched on at the modem (AT+VCID=1,\n"
    "                    AT#CID=1, AT%CCID=1) unless the init string does it\n"
    "                    (log: also in the call log)\n"
    "  TELVIGIL_CALLERS=FILE       screen calls by caller ID: one rule a line,\n"
    "                    NUMBER|PREFIX*|private|out-of-area|unknown name|block|allow [NAME]\n"
    "  TELVIGIL_ON_EVENT=COMMAND   run COMMAND (no shell) for each ringing call (ring),\n"
    "                    call, forwarding switch, notification, wake-up call and abort\n"
    "  TELVIGIL_HISTORY=FILE   keep the calls and events in the SQLite database FILE\n"
    "                    too, and the call ringing now\n"
    "  TELVIGIL_LINE=NAME  the line's name in the history (default: the host name)\n";

// /G:M monitors unattended, and the DOS help screen is plain text on the
// shell's screen: neither needs a terminal.
bool RunsWithoutTerminal(const std::string& command_tail) {
  // Both tests take the line that CommandLineOfTail makes of the tail, not the tail itself. One of
  // the two requests is enough.
  const std::string line = tv::CommandLineOfTail(command_tail);
  return tv::HelpRequested(line) || tv::MonitoringRequested(line);
}

}  // namespace

// Describes the program to RunProgram and hands it the function to run; the result of that call is
// the exit status. The arguments are used in two forms: the --calls and --ports commands get the
// vector built here, while the DOS switches travel as the command tail that RunProgram passes to
// its callbacks. A new command that works without the terminal needs its options in info, a place
// in runs_without_terminal and a branch in the last lambda.
int main(int argc, char** argv) {
  // Leaves out the program name: with argc 3 the vector holds argv[1] and argv[2]. With argc 0 the
  // start is not moved, so the range is empty and does not run backwards.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Both requests are settled before RunProgram starts, because the terminal test and the run
  // itself must agree on them.
  const bool calls = tv::history::CallsRequested(arguments);
  const bool ports = tv::ports::PortsRequested(arguments);
  tv::ProgramInfo info = tv::FullScreenProgram("telvig", kHelp);
  // This assignment replaces the whole list, so the options of --ports can only be added after it.
  info.long_options = tv::history::CallsOptions();
  for (const std::string& option : tv::ports::PortsOptions()) info.long_options.push_back(option);
  // The two flags are captured by value, so the stored function does not depend on the locals of
  // main. With --calls or --ports the answer is yes whatever the tail holds; otherwise /G:M or a
  // help request in the tail decides.
  info.runs_without_terminal = [calls, ports](const std::string& command_tail) {
    return calls || ports || RunsWithoutTerminal(command_tail);
  };
  // The hint names /G:M because it is the one way to monitor that RunsWithoutTerminal lets
  // through.
  info.without_terminal = "telvig /G:M monitors without one (see man telvig, unattended monitoring).";
  // Captures by reference, which holds because arguments, calls and ports live in main until
  // RunProgram has returned.
  return tv::RunProgram(argc, argv, info, [&](tv::Machine& m, const std::string& command_tail) {
    // The two commands return before any screen is set up. With both flags set, --ports wins, as
    // it is tested first.
    if (ports) return tv::ports::RunPortsCommand(m, arguments);
    if (calls) return tv::history::RunCallsCommand(m, arguments);
    // RunTelvig receives its screens as functions, so which screen is shown at which point is
    // chosen here and when it is shown is left to start-up. ShowMainMenu does not return normally;
    // it leaves through EndWithCode.
    tv::TelvigScreens screens;
    screens.introduction = tv::ShowIntroduction;
    screens.main_menu = tv::ShowMainMenu;
    // Adapts the signature: ShowPortNotFound wants a colour, not the state. The colour is read at
    // the moment of the call, so it is the one configured by then.
    screens.port_not_found = [](tv::Machine& machine, tv::TelvigState& state, int port) {
      tv::shell::ShowPortNotFound(machine, port, state.config.background_color);
    };
    return tv::RunTelvig(m, command_tail, screens);
  });
}
