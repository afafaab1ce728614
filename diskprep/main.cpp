/*
 * Starts DISKPREP by handing the command line, the help text and RunDiskprep to the shared
 * RunProgram, whose result becomes the exit code.
 */
#include "diskprep/diskprep.h"
#include "platform/machine.h"

namespace {

// Keep the exit codes here in step with the Exit values thrown in diskprep.cpp. RunDiskprep itself
// returns just 0 or 1, so code 2 does not come from the pages. AUTO is searched for in the
// upper-cased command tail, so it also matches inside a longer word.
constexpr const char* kHelp =
    "Usage: diskprep [AUTO]\n"
    "       diskprep -h | --help | --version\n"
    "Prepares a floppy (or a floppy image) from which the PC starts straight into line\n"
    "monitoring: formats it, puts COMMAND.COM on it, copies the start-up files onto it\n"
    "and appends the lines that run TV.BAT. A full-screen program: its pages are\n"
    "answered with the highlighted keys or with clicks.\n"
    "\n"
    "DOS switches (any case):\n"
    "  AUTO              anywhere on the command line: AUTO.BAT instead of AUTOEXEC.BAT\n"
    "\n"
    "Exit codes:\n"
    "  0                 the disk was made, or Quit at the floppy question\n"
    "  1                 no disk was made: Quit later on, Esc at an error line, a format\n"
    "                    refused or failed, no floppy drive mapped (or mtools missing for\n"
    "                    an image), or ended by SIGTERM/SIGHUP/SIGINT before it was done\n"
    "  2                 no terminal to draw on\n"
    "\n"
    "Settings (environment):\n"
    "  TELVIGIL_DRIVE_A, TELVIGIL_DRIVE_B ...   a drive: DIR, DIR,DEVICE, or a floppy\n"
    "                    image or device used through mtools (C: is the current folder)\n"
    "  TELVIGIL_FORMAT   the format command for a folder drive (split on blanks, no shell;\n"
    "                    it gets the drive's device, or its folder, as its last argument)\n"
    "  COMSPEC           the command interpreter copied onto the disk\n";

}  // namespace

int main(int argc, char** argv) {
  // RunDiskprep is passed as a function, so its parameters, the machine and the command tail, must
  // keep the form RunProgram accepts.
  return tv::RunProgram(argc, argv, tv::FullScreenProgram("diskprep", kHelp), tv::diskprep::RunDiskprep);
}
