#pragma once
// The rest of the PC: printer, commands, drives, the resident task, restart.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tv {

class Printer {
 public:
  virtual ~Printer() = default;
  // Sends CP437 text to PRN; throws DosError 72 when the printer is not ready.
  virtual void Print(const std::string& cp437_text) = 0;
};

class Commands {
 public:
  virtual ~Commands() = default;
  // Runs a program with an argument vector (never through a shell string)
  // on the user's terminal and returns its exit status; -1 when it cannot
  // be started.
  virtual int Run(const std::vector<std::string>& argv) = 0;
};

class Disks {
 public:
  virtual ~Disks() = default;
  // Current drive letter ('A'...).
  virtual char CurrentDrive() = 0;
  // The directory a drive letter is mapped to, "" when the drive is absent.
  virtual std::string DriveDirectory(char letter) = 0;
  // The 512-byte boot sector of the drive's device; throws DosError 71 when
  // the drive has no device or it cannot be read.
  virtual std::vector<std::uint8_t> ReadBootSector(char letter) = 0;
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
  virtual void StayResident(const std::string& name, const std::function<void()>& task) = 0;
  // In the resident task: sleeps for the seconds, or less when another run
  // asks the identification query (true then) or the program is asked to
  // stop.
  virtual bool SleepUnlessQueried(double seconds) = 0;
};

class Restart {
 public:
  virtual ~Restart() = default;
  // Cold restart of the computer (the command of TELVIGIL_RESTART).
  virtual void ColdRestart() = 0;
};

}  // namespace tv
