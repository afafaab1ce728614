#pragma once
// The disk operations of the boot-disk maker, on the machine's drives.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/system.h"

namespace tv::diskprep {

// Results of CopyFile.
enum CopyResult : int {
  kCopied = 0,
  kSourceMissing = -1,
  kDestinationMissing = -2,
  kAlreadyThere = -3,
};

// The OEM name of the drive's boot sector, and for DOS 4 and later (the
// number in its last three characters above 3.99) the volume serial number
// and the byte after it in upper-case hex. A sector that cannot be read
// counts as zeros.
std::string DiskFingerprint(Disks& disks, char letter);

// BASIC's VAL: the number a text starts with (blanks skipped), 0 for none.
double BasicValue(const std::string& text);

// Copies the file into the directory ("a:" or "a:\") under its own name.
// Nothing is overwritten: a file of that name already there gives
// kAlreadyThere. The copy is written whole or not at all, so a failed one
// leaves nothing that a second try would take for the file.
int CopyFile(Disks& disks, const std::string& source, std::string directory);

// Adds the lines (CR LF ended) to the file, creating it when missing. A
// last line without its CR LF gets one first. A trailing end-of-file mark
// (Ctrl-Z) is dropped: DOS stops reading at it, so the lines go where it
// was. The file is written anew whole: a failure leaves the old one.
void AppendLines(Disks& disks, const std::string& path, const std::string& lines);

// A report line cut into lines of at most `width` columns at blanks (a
// word longer than a line is cut where the line ends).
std::vector<std::string> BreakAtBlanks(const std::string& text, std::size_t width);

// The attribute DOS writes with: a blank written at column 1 of the
// cursor's row takes the colour already there; the cursor goes back to its
// column and is made visible. foreground and background are what COLOR
// would be given for it (blink as 16 added to the foreground).
struct DosColour {
  int attribute = 7;
  int foreground = 7;
  int background = 0;
};
DosColour DosAttribute(Screen& screen);

}  // namespace tv::diskprep
