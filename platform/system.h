#pragma once
// The rest of the PC: printer, commands, drives, the resident task, restart.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tv {

// PRN as print jobs: what is printed between OpenJob and CloseJob comes out
// as one printout, not one job per line. Every call throws DosError 72 when
// the printer is not ready; calling it again retries it.
class Printer {
 public:
  virtual ~Printer() = default;
  // Starts a job. A job still open is handed over first.
  virtual void OpenJob() = 0;
  // Adds CP437 text to the open job (a device gets it at once). With no job
  // open the text is a job of its own, handed over before this returns.
  virtual void Print(const std::string& cp437_text) = 0;
  // Hands the open job over. When it is refused the job stays open, whole,
  // so that calling CloseJob again sends every line of it once more.
  // Without an open job it does nothing. A job never closed is not printed.
  virtual void CloseJob() = 0;
};

class Commands {
 public:
  virtual ~Commands() = default;
  // Runs a program with an argument vector (never through a shell string)
  // on the user's terminal and returns its exit status; -1 when it cannot
  // be started.
  virtual int Run(const std::vector<std::string>& argv) = 0;
  // The same with the program's screen kept above the cursor's row: the
  // command's dialogue starts at the cursor and scrolls from that row down,
  // as a DOS command prints below what is on the screen.
  virtual int RunAtCursor(const std::vector<std::string>& argv) { return Run(argv); }
};

// What a DOS command run on a drive (FORMAT, COPY) did: its exit status
// (0 done, -1 it could not be started or this drive cannot do it) and, when
// there is something the user should read, its report.
struct DriveReport {
  int status = 0;
  std::string text;
};

// Drives A:, B:, C: ... Files on them are named with DOS paths ("A:\NAME",
// "c:\config.sys"); a drive is a folder or a floppy image (or a block
// device) whose files are reached without mounting it.
class Disks {
 public:
  virtual ~Disks() = default;
  // Current drive letter ('A'...).
  virtual char CurrentDrive() = 0;
  // The directory a drive letter is mapped to, "" when the drive is absent
  // or is an image.
  virtual std::string DriveDirectory(char letter) = 0;
  // The 512-byte boot sector of the drive's device; throws DosError 71 when
  // the drive has no device or it cannot be read.
  virtual std::vector<std::uint8_t> ReadBootSector(char letter) = 0;

  // True when the letter is mapped at all (the BIOS would list the drive).
  virtual bool DrivePresent(char letter) = 0;
  // What stops the drives from working at all (a missing tool), for the
  // user; "" when nothing does.
  virtual std::string SetUpProblem() = 0;
  // Opening "X:\NUL": returns when a disk is there; throws DosError 71 when
  // the drive is not ready, 57 when its device fails.
  virtual void CheckDrive(char letter) = 0;
  // DOS find-first of the path; "X:\NUL" or "X:\DIR\NUL" asks whether the
  // drive or directory is there. A drive that is absent or not ready has
  // no files.
  virtual bool FileExists(const std::string& dos_path) = 0;
  // Whole files; failures throw DosError (53 not found, 61 disk full, 70
  // write-protected, 71 not ready, 75 a directory or a read-only file, 57
  // device error ...). Write and Append leave the old file whole or the new
  // one whole, never a part: the bytes go under another name first and
  // replace the file once they are all there. A new file gets its name in
  // upper case, as DOS writes it; Append creates a missing file.
  virtual std::string ReadFile(const std::string& dos_path) = 0;
  virtual void WriteFile(const std::string& dos_path, const std::string& bytes) = 0;
  virtual void AppendFile(const std::string& dos_path, const std::string& bytes) = 0;
  // FORMAT X:/S.
  virtual DriveReport Format(char letter) = 0;
  // COPY FILE X:\ : the host file into the drive's root under its own name.
  // A file of that name already there is kept, and a missing source copies
  // nothing (status -1). Writing it is WriteFile: a failure throws, and the
  // copy is on the drive only once it is whole.
  virtual DriveReport CopyIn(const std::string& host_path, char letter) = 0;
  // The command interpreter COMSPEC names, "" when it is not set.
  virtual std::string Comspec() = 0;
};

class Resident {
 public:
  virtual ~Resident() = default;
  // The identification query: true when a live copy of the named task runs;
  // that copy wakes up at once (SleepUnlessQueried returns). Throws DosError
  // when what holds the task's place is not this user's own.
  virtual bool CopyResident(const std::string& name) = 0;
  // Terminate and stay resident: the task goes on in the background and this
  // returns at once in the caller, which then exits. On the simulated machine
  // the task runs in the foreground, in virtual time, before this returns.
  // The task gets the clock, ports and keyboard of the machine it runs on.
  // `ready` (may be empty) runs in the caller once the task's place is taken
  // and found sound, before the task starts: what it says is said only for a
  // task that really stays. A place refused throws DosError before it.
  virtual void StayResident(const std::string& name, const std::function<void()>& ready,
                            const std::function<void()>& task) = 0;
  // In the resident task: sleeps for the seconds, or less when another run
  // asks the identification query (true then) or the program is asked to
  // stop.
  virtual bool SleepUnlessQueried(double seconds) = 0;
  // In the resident task: a line for the user who started it, said at once
  // (on Linux on the standard error it was started with, where that reaches
  // someone without holding a reader up; a NOTICE line on the simulated
  // machine).
  virtual void Tell(const std::string& line) = 0;
};

// The restart command as set (TELVIGIL_RESTART) or by default.
std::string RestartCommandText();

class Restart {
 public:
  virtual ~Restart() = default;
  // Cold restart of the computer (the command of TELVIGIL_RESTART). Returns
  // "" when the restart is under way, else why it failed, in words for the
  // user ("`false` ended with exit status 1").
  virtual std::string ColdRestart() = 0;
  // What the restart does, in words a user reads before it happens: the
  // command it runs.
  virtual std::string Describe() { return RestartCommandText(); }
};

}  // namespace tv
