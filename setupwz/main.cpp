// SETUPWZ: builds a first configuration for TELVIG from everyday questions.

#include "platform/machine.h"
#include "setupwz/text_store.h"
#include "setupwz/wizard.h"

namespace {

// The pieces join into one string with nothing between them, so each line needs its own \n. Keep
// the text in step with the wizard: a search that fails a second time ends through WizardQuit, and
// a port refused for lack of permission is passed over.
constexpr const char* kHelp =
    "Usage: setupwz\n"
    "       setupwz -h | --help | --version\n"
    "Builds a first TELVIG configuration by asking questions in plain language, one\n"
    "page at a time: the telephone company's services, the modem search (COM1-COM4),\n"
    "ring timing on a test call, the answering machine, the call log, forwarding,\n"
    "notify and more. It writes PRIVATE.CFG and the notes NOTES.TV (or prints them)\n"
    "into the current folder. A full-screen program.\n"
    "\n"
    "Exit codes:\n"
    "  0                 after the last page, a quit button or a failed search\n"
    "  255               after the fatal error screen\n"
    "  2                 no terminal to draw on\n"
    "\n"
    "Files: PRIVATE.CFG (use it with telvig /C:PRIVATE.CFG), NOTES.TV.\n"
    "\n"
    "Settings (environment):\n"
    "  TELVIGIL_COM1 ... TELVIGIL_COM4   the device of each COM port, or sim:FILE;\n"
    "                                    a port this user may not open is passed\n"
    "                                    over and named on standard error at the end\n"
    "  TELVIGIL_PRN      the printer for the notes (default lp)\n";

}  // namespace

// The wizard runs as a callback inside RunProgram, whose result becomes the exit code.
int main(int argc, char** argv) {
  // The callback's string parameter has no name because the wizard takes nothing from it.
  return tv::RunProgram(argc, argv, tv::FullScreenProgram("setupwz", kHelp), [](tv::Machine& m, const std::string&) {
    return tv::setupwz::RunSetupwz(m, tv::setupwz::SetupwzTextItems());
  });
}
