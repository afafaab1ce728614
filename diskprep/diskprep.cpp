// The pages of the boot-disk maker, in the order the user meets them. Every
// disk operation runs under the error line: a failure shows "error", its
// number and the statement's place, and a key tries the statement again
// (Esc ends the program where it stands, with the code of a disk not made). The drive checks have their own
// answer to a drive that is not ready: the "Not Ready" box and its Retry.

#include "diskprep/diskprep.h"

#include <exception>
#include <vector>

#include "diskprep/disk_ops.h"
#include "platform/failure.h"
#include "ui/buttons.h"
#include "ui/frames.h"
#include "ui/input.h"
#include "ui/toolkit.h"
#include "ui/video.h"

namespace tv::diskprep {
namespace {

// Blue on light grey, as every page is drawn.
const int kColours = ui::ColorAttr(1, 7);
constexpr int kBorder = 7;
constexpr const char* kTelvigil = "Telvigil<tm>";

// Places of the statements the error line names.
enum Place : int {
  kPlaceCheck = 7101,
  kPlaceFormat = 7102,
  kPlaceCommandFound = 7103,
  kPlaceCommandCopy = 7104,
  kPlaceCopyAutoexec = 7105,
  kPlaceCopyConfig = 7106,
  kPlaceFindFiles = 7107,
  kPlaceReadAutoexec = 7108,
  kPlaceReadConfig = 7109,
  kPlaceWriteAutoexec = 7110,
  kPlaceWriteConfig = 7111,
  kPlaceAppend = 7112,
};

struct Exit {
  int code = 0;
  bool restore = true;  // Esc at the error line leaves the screen as it is
};

struct State {
  explicit State(Machine& machine) : m(machine), tk(machine) {}
  Machine& m;
  ui::Toolkit tk;
  std::string startup_name = "autoexec.bat";
  bool has_hard_disk = false;
  int floppy_count = 0;
  int drive_size = 0;      // 1 same, 2 different or one drive, 0 not asked
  char target_drive = 'B';
  int format_choice = 0;   // 1 format, 2 no format needed, 3 quit
  std::string disk_fingerprint;
  int dos_attribute = 7;
  ui::CellBuffer dos_cells;
  int dos_row = 1;
  int dos_column = 1;
};

// ---- screen ---------------------------------------------------------------

void ClearScreen(State& s, int attribute = kColours) {
  ui::FillBox(s.m.screen, 1, 1, Screen::kRows, Screen::kColumns, ' ', attribute);
  s.m.screen.cursor_row = 1;
  s.m.screen.cursor_column = 1;
}

void ClearPanel(State& s) { ui::Frame3D(s.m.screen, 2, 1, 23, 80, kColours, 3); }

void Centre(State& s, int row, const std::string& text) { ui::PrintCentred(s.m.screen, row, 1, 80, text, kColours); }

// Centred on the rows from `row` on, one line a row.
template <std::size_t n>
void CentreLines(State& s, int row, const char* const (&lines)[n]) {
  for (const char* line : lines) Centre(s, row++, line);
}

void Text(State& s, int row, int column, const std::string& text) {
  ui::PrintAt(s.m.screen, row, column, text, kColours);
}

void PanelAndTitles(State& s) {
  ClearPanel(s);
  Centre(s, 1, "Installation - Make Boot Disk");
  Centre(s, 25, kTelvigil);
}

struct Choice {
  int row;
  int column;
  std::string label;
  int alignment;
};

// The page's buttons, the wait, the press (when animated) and the removal;
// returns the index of the chosen one.
std::size_t Choose(State& s, const std::vector<Choice>& choices, bool animate) {
  std::vector<int> numbers;
  for (const Choice& c : choices) numbers.push_back(ui::AddButton(s.tk, c.row, c.column, c.label, c.alignment, false));
  const int chosen = ui::WaitButton(s.tk);
  if (animate) ui::PressAndRelease(s.tk, chosen, false);
  for (const int number : numbers) ui::RemoveButton(s.tk, number);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] == chosen) return i;
  }
  return 0;
}

void RestoreDosScreen(State& s) {
  Screen& screen = s.m.screen;
  screen.border = 0;
  ClearScreen(s);
  ui::RestoreBox(screen, 1, 1, Screen::kRows, Screen::kColumns, s.dos_cells);
  screen.cursor_row = s.dos_row;
  screen.cursor_column = s.dos_column;
  screen.cursor_visible = true;
  screen.RestoreDosScreen();
}

// ---- failures -------------------------------------------------------------

// "error 71      eradr 7101 " at the cursor, as PRINT wrote it; Esc ends
// the program (no disk was made: 1), any other key goes back to try again.
void ErrorLine(State& s, const DosError& failure, int place) {
  Screen& screen = s.m.screen;
  std::string line = "error " + std::to_string(failure.number()) + " ";
  line += std::string(14 - line.size() % 14, ' ');
  line += "eradr " + std::to_string(place) + " ";
  ui::PrintAt(screen, screen.cursor_row, screen.cursor_column, line, kColours);
  screen.cursor_column = 1;
  if (screen.cursor_row < Screen::kRows) ++screen.cursor_row;
  if (ui::ReadKeyCode(s.m) == 27) throw Exit{1, false};
}

template <typename F>
auto Guarded(State& s, int place, F&& statement) -> decltype(statement()) {
  while (true) {
    try {
      return statement();
    } catch (const DosError& failure) {
      ErrorLine(s, failure, place);
    }
  }
}

void NotReadyBox(State& s, char letter) {
  ui::Frame3D(s.m.screen, 11, 20, 5, 40, kColours, 3);
  Text(s, 13, 34, std::string("Drive ") + letter + ": Not Ready");
  const int retry = ui::AddButton(s.tk, 12, 33, "R| R ", 3, false);
  Sound(s.m.speaker, 50, 5);
  ui::WaitButton(s.tk);
  ui::RemoveButton(s.tk, retry);
  ClearScreen(s);
}

// Opening X:\NUL on the target drive (and on A: when the target is B:)
// until both are ready; a device error counts as a drive that is there.
void CheckDrives(State& s) {
  std::vector<char> checks = {s.target_drive};
  if (s.target_drive == 'B') checks.push_back('A');
  std::size_t i = 0;
  while (i < checks.size()) {
    try {
      s.m.disks.CheckDrive(checks[i]);
    } catch (const DosError& failure) {
      if (failure.number() == kDiskNotReady) {
        NotReadyBox(s, checks[i]);
        i = 0;
        continue;
      }
      if (failure.number() != kDeviceIo) {
        ErrorLine(s, failure, kPlaceCheck);
        continue;
      }
    }
    ++i;
  }
}

// ---- pages ----------------------------------------------------------------

const std::string kContinue = "C| | Continue | ";

void Introduction(State& s) {
  PanelAndTitles(s);
  const char* const lines[] = {
      "To Assist you with making a Boot Disk for",
      kTelvigil,
      "this program analyzes your system to determine",
      "the floppy and hard drives you have installed.",
      "As we proceed our work will be speeded if",
      "you have your DOS manual handy for reference",
      "in case any the DOS programs which are accessed",
      "ask you for any input.",
      "The few times you will be asked to assist with",
      "completing this program, an asterisk `*' will",
      "make a suggested option.",
      "Thanks for your help along the way!",
  };
  CentreLines(s, 3, lines);
  Centre(s, 22, "When you encouter a `BUTTON' you can either press the");
  Centre(s, 23, "high-lighted key or click inside the button with your mouse.");
  Choose(s, {{16, 39, kContinue, 2}}, true);
}

void ProgressNote(State& s) {
  ClearPanel(s);
  const char* const lines[] = {
      "A few times during operation of this program.  Messages may very briefly",
      "appear on your screen.  These messages are progress reports for those who",
      "have slower systems and drives.  If you have a fast system, some of these",
      "messages may be so brief that you won't even notice a flash.  The main",
      "thing is that if anything important is displayed, it will stay on the",
      "long enough to read it.",
  };
  CentreLines(s, 8, lines);
  Choose(s, {{16, 39, kContinue, 2}}, true);
  ClearPanel(s);
}

void FloppyQuestion(State& s) {
  Centre(s, 3, "Key or Click the button that applies to you");
  Text(s, 8, 20, "  My two floppy drives have the SAME SIZE disks and");
  Text(s, 9, 20, "     format to the SAME NUMBER OF BYTES");
  Text(s, 12, 20, "* My two floppy drives are DIFFERENT SIZES -OR-");
  Text(s, 13, 20, "      format to DIFFERENT NUMBER OF BYTES");
  Text(s, 16, 20, "  Quit to DOS");
  const std::size_t chosen = Choose(s, {{7, 18, "S| S | S ", 3}, {11, 18, "D| D | D ", 3}, {15, 18, "Q| Q ", 3}}, true);
  ClearPanel(s);
  if (chosen == 2) throw Exit{0};
  s.drive_size = static_cast<int>(chosen) + 1;
}

void FormatQuestion(State& s) {
  const std::string drive(1, s.target_drive);
  Centre(s, 3, "Key or Click the button that applies to you");
  Text(s, 8, 20, "* Format NEW disk or disk to RECYCLE in Drive " + drive);
  Text(s, 11, 20, "  No SYSTEM format needed.");
  Text(s, 12, 20, "  You have formatted BOOT/SYSTEM disk ready.");
  Text(s, 15, 20, "  Quit - Go to DOS");
  const std::size_t chosen =
      Choose(s, {{7, 18, drive + "| " + drive + " ", 3}, {10, 18, "N| N | ", 3}, {14, 18, "Q| Q ", 3}}, true);
  s.format_choice = static_cast<int>(chosen) + 1;
  ClearScreen(s);
  if (s.format_choice == 3) throw Exit{1};
}

// What the format said, below its panel where FORMAT's own words appear,
// kept until a key; its lines are broken at blanks.
void ShowFormatReport(State& s, const std::string& report) {
  int row = 10;
  std::size_t pos = 0;
  while (pos < report.size() && row < Screen::kRows - 1) {
    std::size_t end = report.find('\n', pos);
    if (end == std::string::npos) end = report.size();
    std::string line = report.substr(pos, end - pos);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    for (const std::string& part : BreakAtBlanks(line, Screen::kColumns)) {
      if (row >= Screen::kRows - 1) break;
      ui::PrintAt(s.m.screen, row++, 1, part, s.dos_attribute);
    }
    pos = end + 1;
  }
  ui::PrintAt(s.m.screen, row + 1, 1, "Press any key to continue . . .", s.dos_attribute);
  ui::ReadKeyCode(s.m);
}

void FormatDisk(State& s) {
  const std::string drive(1, s.target_drive);
  PanelAndTitles(s);
  Centre(s, 6, "Insert NEW disk or disk you wish to RECYCLE in Drive " + drive);
  if (s.drive_size == 1) Centre(s, 8, "Insert diskette you normally boot with in Drive A");
  Centre(s, 10, "Press [?] or Mouse Click on Button");
  Choose(s, {{13, 34, "C| |Continue| ", 2}}, true);
  ClearScreen(s);

  CheckDrives(s);

  Screen& screen = s.m.screen;
  ClearScreen(s, s.dos_attribute);
  ui::FillBox(screen, 1, 33, 8, 48, ' ', kColours);
  ui::Frame3D(screen, 2, 34, 6, 46, kColours, 3);
  ui::PrintCentred(screen, 1, 34, 80, kTelvigil, kColours);
  ui::PrintCentred(screen, 8, 34, 80, "DOS Format", kColours);
  Text(s, 3, 35, "Please respond to prompts and answer");
  Text(s, 4, 38, "questions appropriately to format a disk.");
  Text(s, 5, 35, "You can enter any Volume LABEL you wish.");
  Text(s, 6, 51, "Answer NO to format another.");
  screen.cursor_row = 9;
  screen.cursor_column = 1;
  const DriveReport report = Guarded(s, kPlaceFormat, [&] { return s.m.disks.Format(s.target_drive); });
  // A disk that was not formatted (refused, or the format failed) is not
  // the disk asked for: nothing is written to it.
  if (report.status != 0) {
    ShowFormatReport(s, report.text + "\nNothing was written to drive " + drive + ":.");
    throw Exit{1};
  }
  if (!report.text.empty()) ShowFormatReport(s, report.text);
  s.disk_fingerprint = DiskFingerprint(s.m.disks, s.target_drive);
}

void CommandInterpreter(State& s) {
  const std::string drive(1, s.target_drive);
  Screen& screen = s.m.screen;
  ClearScreen(s, s.dos_attribute);
  ui::FillBox(screen, 1, 39, 7, 42, ' ', kColours);
  ui::Frame3D(screen, 2, 40, 5, 40, kColours, 3);
  ui::PrintCentred(screen, 1, 40, 80, "COMMAND.COM", kColours);
  ui::PrintCentred(screen, 7, 40, 80, kTelvigil, kColours);
  const std::string command_com = drive + ":\\COMMAND.COM";
  if (!Guarded(s, kPlaceCommandFound, [&] { return s.m.disks.FileExists(command_com); })) {
    const std::string comspec = s.m.disks.Comspec();
    if (comspec.empty()) {
      ui::PrintCentred(screen, 4, 40, 80, "COMSPEC is not set:", kColours);
      ui::PrintCentred(screen, 5, 40, 80, "no COMMAND.COM to copy", kColours);
      s.m.clock.Sleep(3.5);
      return;
    }
    ui::PrintCentred(screen, 4, 40, 80, "Copying COMMAND.COM to " + drive, kColours);
    ui::PrintCentred(screen, 3, 40, 80, std::string(" Please wait...") + '\x16', kColours);
    // COPY's own words go to NUL; its result is not looked at.
    Guarded(s, kPlaceCommandCopy, [&] { return s.m.disks.CopyIn(comspec, s.target_drive); });
  } else {
    ui::PrintCentred(screen, 4, 40, 80, command_com + " found", kColours);
    s.m.clock.Sleep(3.5);
  }
}

// Waits until A: holds both start-up files; Q ends the program.
void FindStartupFiles(State& s) {
  const std::string startup = "a:\\" + s.startup_name;
  while (true) {
    const bool have_startup = Guarded(s, kPlaceFindFiles, [&] { return s.m.disks.FileExists(startup); });
    const bool have_config = Guarded(s, kPlaceFindFiles, [&] { return s.m.disks.FileExists("a:\\config.sys"); });
    if (have_startup && have_config) return;
    ClearPanel(s);
    if (!have_startup) Centre(s, 12, "File " + startup + " NOT FOUND");
    if (!have_config) Centre(s, 13, "File a:\\config.sys NOT FOUND");
    Text(s, 12, 23, "* Insert disk in Drive A: containing file(s)");
    Text(s, 17, 23, "Quit to DOS");
    if (Choose(s, {{11, 21, "A| | A | ", 3}, {16, 21, "Q| Q ", 3}}, false) == 1) throw Exit{1};
  }
}

// Writes a start-up file held in memory unless the disk has one already:
// a file on the disk is never replaced.
void WriteKept(State& s, const std::string& path, const std::string& bytes, int place) {
  Guarded(s, place, [&] {
    if (!s.m.disks.FileExists(path)) s.m.disks.WriteFile(path, bytes);
  });
}

void StartupFiles(State& s) {
  const std::string name = s.startup_name;
  ClearScreen(s);
  PanelAndTitles(s);
  if (s.has_hard_disk) {
    Centre(s, 11, "Copying c:\\" + name + " to a:\\");
    Guarded(s, kPlaceCopyAutoexec, [&] { return CopyFile(s.m.disks, "c:\\" + name, "a:"); });
    Centre(s, 12, " Copying c:\\config.sys to a:\\ ");
    Guarded(s, kPlaceCopyConfig, [&] { return CopyFile(s.m.disks, "c:\\config.sys", "a:"); });
    return;
  }
  FindStartupFiles(s);
  if (s.drive_size == 1) {
    Centre(s, 12, "Copying a:\\" + name + " to b:\\");
    Guarded(s, kPlaceCopyAutoexec, [&] { return CopyFile(s.m.disks, "a:\\" + name, "b:"); });
    Centre(s, 12, " Copying a:\\config.sys to b:\\ ");
    Guarded(s, kPlaceCopyConfig, [&] { return CopyFile(s.m.disks, "a:\\config.sys", "b:"); });
    return;
  }
  Centre(s, 11, "Reading a:\\" + name);
  const std::string startup = Guarded(s, kPlaceReadAutoexec, [&] { return s.m.disks.ReadFile("a:\\" + name); });
  Centre(s, 12, "Reading a:\\config.sys");
  const std::string config = Guarded(s, kPlaceReadConfig, [&] { return s.m.disks.ReadFile("a:\\config.sys"); });
  while (true) {
    ClearPanel(s);
    Text(s, 12, 25, std::string("* Insert ") + kTelvigil + " Formatted Disk");
    Text(s, 15, 25, "  Quit to DOS");
    const std::size_t chosen = Choose(s, {{11, 23, "D| D ", 3}, {14, 23, "Q| Q ", 3}}, false);
    ClearPanel(s);
    if (chosen == 1) throw Exit{1};
    if (DiskFingerprint(s.m.disks, s.target_drive) == s.disk_fingerprint) break;
  }
  Centre(s, 11, "Writing a:\\" + name);
  WriteKept(s, "a:\\" + name, startup, kPlaceWriteAutoexec);
  Centre(s, 12, " Writing a:\\config.sys ");
  WriteKept(s, "a:\\config.sys", config, kPlaceWriteConfig);
}

void Prepare(State& s, const std::string& command_tail) {
  // Start-up.
  Screen& screen = s.m.screen;
  ui::SaveBox(screen, 1, 1, Screen::kRows, Screen::kColumns, s.dos_cells);
  s.dos_row = screen.cursor_row;
  s.dos_column = screen.cursor_column;
  s.dos_attribute = DosAttribute(screen).attribute;
  if (UpperCase(command_tail).find("AUTO") != std::string::npos) s.startup_name = "auto.bat";

  Disks& disks = s.m.disks;
  s.has_hard_disk = disks.DrivePresent('C');
  s.floppy_count = disks.DrivePresent('A') ? (disks.DrivePresent('B') ? 2 : 1) : 0;
  const std::string problem = disks.SetUpProblem();
  if (s.floppy_count == 0 || !problem.empty()) {
    // Nothing drawn yet: the message stays on the shell's screen.
    screen.RestoreDosScreen();
    if (!problem.empty()) {
      screen.DosPrint("DISKPREP: " + problem + "\r\n", 7);
    } else {
      screen.DosPrint("DISKPREP: no floppy drive is mapped. Map drive A: to a floppy image (made when\r\n"
                      "missing), a floppy device or a folder, for example:\r\n"
                      "    TELVIGIL_DRIVE_A=boot.img diskprep\r\n", 7);
    }
    throw Exit{1, false};
  }

  screen.border = kBorder;
  ClearScreen(s);
  s.tk.mouse_present = ui::MouseStart(s.m, 1, 1, 25, 80);

  Introduction(s);
  ProgressNote(s);
  if (!s.has_hard_disk && s.floppy_count >= 2) FloppyQuestion(s);
  if (!s.has_hard_disk && s.floppy_count == 1) s.drive_size = 2;
  // The disk that boots is the one in A:; with one floppy, or two of
  // different sizes, the start-up files are read from and written to A:
  // too, so that is the drive formatted.
  s.target_drive = s.has_hard_disk || s.drive_size == 2 ? 'A' : 'B';
  FormatQuestion(s);
  if (s.format_choice == 1) FormatDisk(s);
  // Without a format, the disk offered as the ready system disk is the one
  // the files in memory are written back to.
  if (s.format_choice == 2) s.disk_fingerprint = DiskFingerprint(disks, s.target_drive);
  CommandInterpreter(s);
  StartupFiles(s);

  const std::string target = std::string(1, s.target_drive) + ":\\" + s.startup_name;
  const std::string lines = std::string(s.has_hard_disk ? "C:\r\n" : "") + "TV\r\n";
  Guarded(s, kPlaceAppend, [&] { AppendLines(disks, target, lines); });

  ClearPanel(s);
  Centre(s, 11, "Thank for helping!");
  Centre(s, 12, "DISKPREP.EXE done...");
  s.m.clock.Sleep(3);
}

}  // namespace

int RunDiskprep(Machine& m, const std::string& command_tail) {
  State s(m);
  try {
    Prepare(s, command_tail);
    RestoreDosScreen(s);
    return 0;
  } catch (const Exit& exit) {
    if (exit.restore) RestoreDosScreen(s);
    return exit.code;
  } catch (const ui::StopRequest&) {
    // Asked to end from outside: no disk was finished.
    RestoreDosScreen(s);
    return 1;
  }
}

}  // namespace tv::diskprep
