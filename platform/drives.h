#pragma once
// The drives both machines share. A drive is a folder (a mounted floppy or
// any directory, optionally with the device its boot sector is read from)
// or a floppy image file or block device that is never mounted: its files
// are read and written with mtools, FORMAT is mformat, and the boot sector
// is read from the image itself. Only the mapping of letters to drives and
// FORMAT on a folder differ between the machines.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/system.h"

namespace tv::drives {

enum class DriveKind { kNone, kFolder, kImage };

struct DriveMapping {
  DriveKind kind = DriveKind::kNone;
  std::string folder;  // kFolder
  // kFolder: the device of its boot sector ("" for none); kImage: the image
  // file or block device.
  std::string device;
};

// Commands run with fork/exec and an argument vector. The child execs
// `args` (null-ended) and, when that fails, tells its errno through
// report_fd and ends with 127; the parent closes its end of the report pipe
// for writing, then ReapStarted waits and gives the exit status (128 +
// signal when killed), -1 when the program never started or the wait failed.
[[noreturn]] void ExecOrReport(char* const* args, int report_fd);
int ReapStarted(pid_t pid, int report_fd);

// An argument vector run with standard input from /dev/null and its output
// caught. status is the exit status, 128 + signal when killed, -1 when it
// could not be started. output is standard output, or standard error when
// the run failed and said something there; errors is always standard error
// (a tool may complain there and still end with 0).
struct RunOutput {
  int status = -1;
  std::string output;
  std::string errors;
};
RunOutput RunCaptured(const std::vector<std::string>& argv);

// True when an executable of that name is found on PATH.
bool OnPath(const std::string& program);

// Sizes in KB that mformat knows as floppy formats.
bool FloppySize(long long kilobytes);

// The refusal of a format for a disk (an image, a device) that is not the
// size of a floppy; "" when it is one, or is not there yet.
std::string NotAFloppy(char letter, const std::string& path);

class DriveDisks : public Disks {
 public:
  explicit DriveDisks(Files& folder_files) : files_(folder_files) {}

  char CurrentDrive() override { return 'C'; }
  std::string DriveDirectory(char letter) override;
  std::vector<std::uint8_t> ReadBootSector(char letter) override;
  bool DrivePresent(char letter) override;
  std::string SetUpProblem() override;
  void CheckDrive(char letter) override;
  bool FileExists(const std::string& dos_path) override;
  std::string ReadFile(const std::string& dos_path) override;
  void WriteFile(const std::string& dos_path, const std::string& bytes) override;
  void AppendFile(const std::string& dos_path, const std::string& bytes) override;
  DriveReport Format(char letter) override;
  DriveReport CopyIn(const std::string& host_path, char letter) override;

 protected:
  virtual DriveMapping Mapping(char letter) = 0;
  // FORMAT X:/S on a folder drive.
  virtual DriveReport FormatFolder(char letter, const DriveMapping& drive) = 0;
  // The boot sector of a folder drive that names no device.
  virtual std::vector<std::uint8_t> FolderBootSector(char letter);
  // The DOS name a file on a folder drive is written under.
  std::string FolderName(const std::string& dos_path);

  Files& files_;
};

}  // namespace tv::drives
