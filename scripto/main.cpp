// SCRIPTO: writes TV.BAT, tv.sh and the instructions for a shared line.

#include "platform/machine.h"
#include "scripto/scripto.h"

namespace {

// RunScripto itself has three results, kExitDone, kExitNotPrinted and kExitFatal; a missing
// terminal is not among them. Whoever changes what leads to one of these results must change the
// text here as well, above all the promise of which files exist after a stop at the printer.
constexpr const char* kHelp =
    "Usage: scripto\n"
    "       scripto -h | --help | --version\n"
    "Asks, on a few pages of buttons, how the telephone line is shared (fax and host\n"
    "software, morning and afternoon schedules, forwarding on some days) and writes\n"
    "into the current folder TV.BAT (the DOS batch file), tv.sh (the same for Linux)\n"
    "and the instructions INSTRUCT.TV, or prints them. A full-screen program.\n"
    "\n"
    "Exit codes:\n"
    "  0                 the files were written, or a quit that wrote nothing\n"
    "  1                 stopped (Ctrl-C, SIGTERM, SIGHUP) while the printer was not\n"
    "                    ready (\"Printer Not Ready - [Key]\"): TV.BAT and tv.sh are\n"
    "                    written, the instructions are not printed\n"
    "  255               a failure on the fatal-error screen (old files stay whole)\n"
    "  2                 no terminal to draw on\n"
    "\n"
    "Files: TV.BAT, tv.sh, INSTRUCT.TV in the current folder, replaced as one set:\n"
    "all are written beside the old ones before any is renamed into place.\n"
    "\n"
    "Settings (environment):\n"
    "  TELVIGIL_PRN      the printer: a command taking the text on standard input\n"
    "                    (default lp), or a device or file path starting with /\n";

}  // namespace

int main(int argc, char** argv) {
  // RunScripto is overloaded, for a Machine and for a ScriptoState, so the lambda spells out which
  // one is meant. That one ignores the command tail.
  return tv::RunProgram(argc, argv, tv::FullScreenProgram("scripto", kHelp),
                        [](tv::Machine& m, const std::string& tail) { return tv::scripto::RunScripto(m, tail); });
}
