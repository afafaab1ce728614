#pragma once
// DOS files on POSIX: "\" accepted as a separator, names matched
// case-insensitively in their directory, new files created with the name as
// given, DOS wildcards for delete. Every failure throws DosError with the DOS
// number (53 not found, 61 disk full, 70 permission denied, 75, 76 ...).
// Only regular files are read, replaced or deleted: a name that stands for a
// device, a pipe or a directory is refused (and a delete never removes a
// link either).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tv {

enum class FileKind { kMissing, kRegular, kOther };

// One file of a set that is replaced together.
struct NewFile {
  std::string name;
  std::string bytes;
  bool executable = false;  // as MakeExecutable leaves it
};

struct FileStamp {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

class Files {
 public:
  virtual ~Files() = default;
  // The host path a DOS name stands for: an existing entry matched without
  // regard to case, otherwise the name as given (separators converted).
  virtual std::string Resolve(const std::string& dos_name) = 0;
  virtual bool Exists(const std::string& dos_name) = 0;
  // What the name stands for now (a link is not followed).
  virtual FileKind KindOf(const std::string& dos_name) = 0;
  // Both names stand for one and the same existing file.
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  // A regular file's bytes; anything else is DosError 75.
  virtual std::string Read(const std::string& dos_name) = 0;
  // The same for a file that cannot be longer than `max_bytes`: a longer
  // one is DosError 75 before more than that is read.
  virtual std::string ReadAtMost(const std::string& dos_name, std::size_t max_bytes) = 0;
  // Creates or truncates, writes, and flushes to the disk.
  virtual void Write(const std::string& dos_name, const std::string& bytes) = 0;
  // Replaces a file whole: the bytes go to a new file in the same folder,
  // which is flushed and then renamed over the old one. A failure (disk
  // full, size limit) leaves the old file as it was and throws.
  virtual void ReplaceFile(const std::string& dos_name, const std::string& bytes) = 0;
  // Replaces files that belong together: each is written whole beside its
  // old one first, and only when all are written are they renamed into
  // place, so a failure while writing leaves every old file as it was. The
  // base form replaces them one by one, for stand-ins that keep files in
  // memory.
  virtual void ReplaceFiles(const std::vector<NewFile>& files);
  // Appends all the bytes or none (a failure cuts nothing in half) and
  // flushes to the disk before returning (a power cut loses nothing
  // already appended).
  virtual void Append(const std::string& dos_name, const std::string& bytes) = 0;
  // Deletes every regular file matching the DOS pattern (* and ?); none is
  // no error.
  virtual void Delete(const std::string& dos_pattern) = 0;
  // Deletes exactly the one regular file the name resolves to: no pattern,
  // no other spelling of it. Missing is no error; anything that is not a
  // regular file is DosError 75 and stays.
  virtual void DeleteFile(const std::string& dos_name) = 0;
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Lets a written script be run as a program: an execute bit beside each
  // read bit, as "chmod +x" gives them.
  virtual void MakeExecutable(const std::string& dos_name) = 0;
  virtual void Copy(const std::string& from, const std::string& to) = 0;
  virtual FileStamp LastWritten(const std::string& dos_name) = 0;
  // Names (as stored) in the directory of the pattern that match it.
  virtual std::vector<std::string> Find(const std::string& dos_pattern) = 0;

  // The running program's own path, or "" when it is not known.
  virtual std::string OwnProgramPath() = 0;
  // DOS file attributes of the program file, for the first-run marker: the
  // archive bit (20h) is set while the program looks freshly installed.
  // Returns -1 when unreadable.
  virtual int ProgramAttributes() = 0;
  virtual void SetProgramAttributes(int attributes) = 0;
};

// DOS wildcard match, case-insensitive ("*.LOG", "TV??.BAT", "*.*").
bool DosWildcardMatch(const std::string& pattern, const std::string& name);

}  // namespace tv
