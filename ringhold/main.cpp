/*
 * Hands the process over to the watch: main passes the arguments, the program's name and help
 * text, and RunRinghold as the work to do, and returns the result as the exit code. RunRinghold
 * parses the command tail, asks for a copy already resident, checks the port and then goes
 * resident.
 */
#include "platform/machine.h"
#include "ringhold/ringhold.h"

namespace {

// The figures are typed by hand: 255 and 1 repeat kExitUsage and kExitNotResident, and 1-59 and
// 1-4 repeat the ranges ParseCommandLine accepts. A change there has to be carried over here.
constexpr const char* kHelp =
    "Usage: ringhold MINUTES PORT\n"
    "       ringhold -h | --help | --version\n"
    "Watches the carrier-detect line of COM PORT in the background and restarts the\n"
    "computer when no connection has come within MINUTES, or at the first check after\n"
    "a connection that came has ended. It returns at once; a script runs it just\n"
    "before it hands the line to other communications software. A second run\n"
    "while a copy watches wakes that copy and installs nothing. A restart command\n"
    "that fails is said in the journal and on standard error and tried again every\n"
    "minute.\n"
    "\n"
    "Arguments (as on DOS, minutes first):\n"
    "  MINUTES           1-59, a fraction rounded\n"
    "  PORT              1-4, the device of TELVIGIL_COMn\n"
    "\n"
    "Exit codes:\n"
    "  0                 the watch is installed, or a copy already watches (its own\n"
    "                    port is not looked at then)\n"
    "  1                 it could not stay in the background (its lock file or wake\n"
    "                    pipe refused, or no process)\n"
    "  255               a missing or bad argument (the usage text is shown), or a port\n"
    "                    it cannot watch: nothing is installed\n"
    "\n"
    "Settings (environment):\n"
    "  TELVIGIL_RESTART  the restart command, split on blanks, run without a shell;\n"
    "                    the default, systemctl reboot, restarts the machine\n"
    "  TELVIGIL_COM1 ... TELVIGIL_COM4   the device of each COM port\n"
    "  XDG_RUNTIME_DIR   where the lock of the background copy lives\n"
    "                    (else /tmp/telvigil-UID)\n";

}  // namespace

int main(int argc, char** argv) {
  return tv::RunProgram(argc, argv, tv::CommandLineProgram("ringhold", kHelp),
                        tv::ringhold::RunRinghold);
}
