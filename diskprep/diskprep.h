#pragma once
// DISKPREP: prepares a floppy from which the PC starts straight into line
// monitoring. It finds the drives, has the disk formatted, puts
// COMMAND.COM on it, copies the user's start-up files and appends the lines
// that run TV.BAT.

#include <string>

#include "platform/machine.h"

namespace tv::diskprep {

// The program's main. Exit codes: 0 done, or quit at the floppy question;
// 1 no disk was made: quit at the format question or at a request for a
// disk, ended with Esc at an error line, a format refused or failed, or no
// floppy drive is mapped.
int RunDiskprep(Machine& m, const std::string& command_tail);

}  // namespace tv::diskprep
