#pragma once
// Files on a POSIX file system with DOS name rules. Both machines use it: the
// simulated one works in the current directory with real files.

#include <string>
#include <vector>

#include "platform/files.h"

namespace tv {

class PosixFiles : public Files {
 public:
  explicit PosixFiles(std::string program_path);

  std::string Resolve(const std::string& dos_name) override;
  bool Exists(const std::string& dos_name) override;
  FileKind KindOf(const std::string& dos_name) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  std::string Read(const std::string& dos_name) override;
  std::string ReadAtMost(const std::string& dos_name, std::size_t max_bytes) override;
  void Write(const std::string& dos_name, const std::string& bytes) override;
  void ReplaceFile(const std::string& dos_name, const std::string& bytes) override;
  void ReplaceFiles(const std::vector<NewFile>& files) override;
  void Append(const std::string& dos_name, const std::string& bytes) override;
  void Delete(const std::string& dos_pattern) override;
  void DeleteFile(const std::string& dos_name) override;
  void Rename(const std::string& from, const std::string& to) override;
  void MakeExecutable(const std::string& dos_name) override;
  void Copy(const std::string& from, const std::string& to) override;
  FileStamp LastWritten(const std::string& dos_name) override;
  std::vector<std::string> Find(const std::string& dos_pattern) override;
  std::string OwnProgramPath() override;
  // The first-run marker under $XDG_STATE_HOME/telvigil/ (default
  // ~/.local/state/telvigil/): archive bit set while the marker is missing or
  // older than the program file; clearing the bit touches the marker.
  int ProgramAttributes() override;
  void SetProgramAttributes(int attributes) override;

 protected:
  // Called after a file was written, so that the simulated machine can stamp
  // it with its virtual time.
  virtual void Written(const std::string& /*host_path*/) {}
  // The directory a drive letter ("A:") stands for, "" when the drive is
  // absent; by default TELVIGIL_DRIVE_x, and C: the current directory.
  virtual std::string DriveRoot(char letter);

 private:
  struct HostName {
    bool drive_present = true;
    std::string path;
  };
  HostName Locate(const std::string& dos_name);
  // The host path, or DosError 71 when the name's drive is absent.
  std::string HostOrFail(const std::string& dos_name, int place);

  std::string program_path_;
};

// TELVIGIL_DRIVE_x = "DIR" or "DIR,DEVICE": the directory ("." for an unset
// C:, "" for another unset drive) and the boot-sector device ("" for none).
std::string DriveDirectoryFromEnvironment(char letter);
std::string DriveDeviceFromEnvironment(char letter);

// Writes every byte to the descriptor, going on after EINTR and short
// writes; false on an error (errno tells which).
bool WriteAllToFd(int fd, const std::string& bytes);

}  // namespace tv
