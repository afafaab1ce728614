// DOS file names on a POSIX file system.
//
// A DOS name may use "\" or "/" between its parts and may start with a drive
// letter. Each part is looked up in its directory: an entry spelled exactly
// so wins, otherwise the first entry equal to it without regard to case.
// A part that matches nothing is kept as given, so a new file gets the name
// as typed. Every failure is a DosError with the DOS number of the errno.

#include "platform/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/failure.h"

namespace tv {
namespace {

// Place numbers of the file operations, as a failure reports them.
enum Place : int {
  kPlaceRead = 9101,
  kPlaceWrite = 9102,
  kPlaceAppend = 9103,
  kPlaceDelete = 9104,
  kPlaceRename = 9105,
  kPlaceCopy = 9106,
  kPlaceStamp = 9107,
  kPlaceReplace = 9108,
  kPlaceMode = 9109,
};

constexpr int kFileExists = 58;  // DOS BASIC "File already exists"
constexpr int kArchiveBit = 0x20;

// ASCII case folding only: names are bytes, and the locale must not decide.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A host path cut before its last part: "LOGS/x" -> {"LOGS", "x"},
// "x" -> {".", "x"}, "/x" -> {"/", "x"}.
struct DirAndName {
  std::string dir;
  std::string name;
};

DirAndName SplitLast(const std::string& host) {
  const std::size_t slash = host.rfind('/');
  if (slash == std::string::npos) return {".", host};
  return {slash == 0 ? "/" : host.substr(0, slash), host.substr(slash + 1)};
}

std::vector<std::string> SplitParts(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The entry of `dir` that `name` stands for: the exact spelling if it
// exists, else a case-insensitive match, else "" (none).
std::string MatchInDirectory(const std::string& dir, const std::string& name) {
  const std::string exact = dir + "/" + name;
  struct stat st {};
  if (::lstat(exact.c_str(), &st) == 0) return name;
  DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
  if (d == nullptr) return {};
  std::string found;
  while (const dirent* e = ::readdir(d)) {
    if (SameIgnoringCase(e->d_name, name)) {
      // Several spellings of one name: take the smallest, so the choice
      // does not depend on directory order.
      if (found.empty() || std::strcmp(e->d_name, found.c_str()) < 0) found = e->d_name;
    }
  }
  ::closedir(d);
  return found;
}

[[noreturn]] void Fail(int place, const std::string& name, int err) {
  throw DosError(DosErrorFromErrno(err), place, name + ": " + std::strerror(err));
}

// A missing directory on the way is "path not found", a missing last part
// "file not found".
[[noreturn]] void FailOpen(int place, const std::string& name, const std::string& host, int err) {
  if (err == ENOENT) {
    if (!IsDirectory(SplitLast(host).dir)) throw DosError(kPathNotFound, place, name + ": no such directory");
  }
  if (err == ENOTDIR) throw DosError(kPathNotFound, place, name + ": no such directory");
  Fail(place, name, err);
}

[[noreturn]] void FailNotRegular(int place, const std::string& name) {
  throw DosError(kPathFileAccess, place, name + ": not a regular file");
}

// Regular files only, and at most `max_bytes` of them: a device such as
// /dev/zero would never end, and a pipe would block the open.
std::string ReadHost(int place, const std::string& name, const std::string& host,
                     std::size_t max_bytes = std::string::npos) {
  const int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) FailOpen(place, name, host, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    FailNotRegular(place, name);
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      Fail(place, name, err);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > max_bytes) {
      ::close(fd);
      throw DosError(kPathFileAccess, place, name + ": longer than " + std::to_string(max_bytes) + " bytes");
    }
  }
  ::close(fd);
  return bytes;
}

// A power cut must not take back what was written (EINVAL: a device that
// cannot sync, which is fine).
bool Synced(int fd) { return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

void WriteHost(int place, const std::string& name, const std::string& host, const std::string& bytes,
               int flags) {
  if (IsDirectory(host)) throw DosError(kPathFileAccess, place, name + ": is a directory");
  const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
  if (fd < 0) FailOpen(place, name, host, errno);
  // Appending is all or nothing: what a failed write left of the bytes is
  // cut off again, so a full disk never leaves half a line.
  struct stat before {};
  const bool appending = (flags & O_APPEND) != 0 && ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
  if (!WriteAllToFd(fd, bytes) || !Synced(fd)) {
    const int err = errno;
    if (appending && ::ftruncate(fd, before.st_size) == 0) ::fsync(fd);
    ::close(fd);
    Fail(place, name, err);
  }
  if (::close(fd) != 0 && errno != EINTR) Fail(place, name, errno);
}

// An execute bit beside each read bit, as "chmod +x" gives them.
mode_t WithExecuteBits(mode_t mode) { return mode | ((mode & 0444) >> 2); }

// New bytes written whole beside the file they are to replace, not yet
// renamed over it.
struct StagedFile {
  std::string temp;    // the new file
  std::string target;  // the file it replaces (a link followed)
};

// The new bytes go to a file of their own beside the old one, which the
// rename then replaces in one step: a failure on the way leaves the old
// file whole. A link is followed, so the file it points to is replaced.
StagedFile StageHost(int place, const std::string& name, const std::string& host, const std::string& bytes,
                     bool executable) {
  std::string target = host;
  struct stat st {};
  if (::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(host.c_str(), resolved) != nullptr) target = resolved;
  }
  const bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode)) FailNotRegular(place, name);
  // A file the user may not write stays so, although its folder would let
  // the rename replace it.
  if (existed && ::access(target.c_str(), W_OK) != 0) Fail(place, name, errno);
  const DirAndName parts = SplitLast(target);
  std::string temp = parts.dir + "/." + parts.name + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) FailOpen(place, name, target, errno);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const mode_t mode = existed ? (st.st_mode & 07777) : (0666 & ~mask);
  ::fchmod(fd, executable ? WithExecuteBits(mode) : mode);
  if (existed && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
    [[maybe_unused]] const int kept = ::fchown(fd, st.st_uid, st.st_gid);  // as far as allowed
  }
  if (!WriteAllToFd(fd, bytes) || !Synced(fd)) {
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    Fail(place, name, err);
  }
  if (::close(fd) != 0 && errno != EINTR) {
    const int err = errno;
    ::unlink(temp.c_str());
    Fail(place, name, err);
  }
  return {temp, target};
}

void CommitHost(int place, const std::string& name, const StagedFile& staged) {
  if (::rename(staged.temp.c_str(), staged.target.c_str()) != 0) {
    const int err = errno;
    ::unlink(staged.temp.c_str());
    Fail(place, name, err);
  }
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(SplitLast(staged.target).dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void ReplaceHost(int place, const std::string& name, const std::string& host, const std::string& bytes) {
  CommitHost(place, name, StageHost(place, name, host, bytes, false));
}

std::string StateDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/telvigil";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return std::string(home) + "/.local/state/telvigil";
}

void MakeDirectories(const std::string& path) {
  std::string sofar;
  for (const std::string& part : SplitParts(path)) {
    sofar += "/" + part;
    ::mkdir(sofar.c_str(), 0700);
  }
}

// The first-run marker of a program file: one per program name.
std::string MarkerPath(const std::string& program) {
  const std::string dir = StateDirectory();
  if (dir.empty() || program.empty()) return {};
  const std::size_t slash = program.rfind('/');
  const std::string base = slash == std::string::npos ? program : program.substr(slash + 1);
  return dir + "/" + base + ".installed";
}

bool NewerThan(const struct stat& a, const struct stat& b) {
  if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
  return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

}  // namespace

namespace {

// TELVIGIL_DRIVE_x of a drive letter, "" when unset or not a letter.
std::string DriveSetting(char letter) {
  const char upper = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
  if (upper < 'A' || upper > 'Z') return {};
  const char* value = std::getenv((std::string("TELVIGIL_DRIVE_") + upper).c_str());
  return value != nullptr ? value : "";
}

}  // namespace

std::string DriveDirectoryFromEnvironment(char letter) {
  const std::string setting = DriveSetting(letter);
  if (!setting.empty()) return setting.substr(0, setting.find(','));
  return letter == 'C' || letter == 'c' ? "." : "";
}

std::string DriveDeviceFromEnvironment(char letter) {
  const std::string setting = DriveSetting(letter);
  const std::size_t comma = setting.find(',');
  return comma == std::string::npos ? std::string() : setting.substr(comma + 1);
}

PosixFiles::PosixFiles(std::string program_path) : program_path_(std::move(program_path)) {}

std::string PosixFiles::DriveRoot(char letter) { return DriveDirectoryFromEnvironment(letter); }

PosixFiles::HostName PosixFiles::Locate(const std::string& dos_name) {
  HostName out;
  std::string name = dos_name;
  std::replace(name.begin(), name.end(), '\\', '/');
  std::string base;
  const bool has_drive = name.size() >= 2 && name[1] == ':' && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z');
  if (has_drive) {
    base = DriveRoot(name[0]);
    if (base.empty()) {
      out.drive_present = false;
      out.path = name.substr(2);
      return out;
    }
    name = name.substr(2);
  } else if (!name.empty() && name[0] == '/') {
    base = "";  // a host path from the root
  } else {
    base = ".";
  }
  std::string path = base;
  for (const std::string& part : SplitParts(name)) {
    if (part == "." || part == "..") {
      path += "/" + part;
      continue;
    }
    const std::string match = MatchInDirectory(path.empty() ? "/" : path, part);
    path += "/" + (match.empty() ? part : match);
  }
  if (path.empty()) path = "/";
  if (path.rfind("./", 0) == 0 && path.size() > 2) path = path.substr(2);
  out.path = path;
  return out;
}

std::string PosixFiles::Resolve(const std::string& dos_name) { return Locate(dos_name).path; }

std::string PosixFiles::HostOrFail(const std::string& dos_name, int place) {
  const HostName host = Locate(dos_name);
  if (!host.drive_present) throw DosError(kDiskNotReady, place, dos_name + ": no such drive");
  return host.path;
}

bool PosixFiles::Exists(const std::string& dos_name) {
  const HostName host = Locate(dos_name);
  if (!host.drive_present) return false;
  // "DIR\NUL" asks whether the drive or directory is there.
  const DirAndName parts = SplitLast(host.path);
  if (SameIgnoringCase(parts.name, "nul")) return IsDirectory(parts.dir);
  struct stat st {};
  return ::stat(host.path.c_str(), &st) == 0;
}

FileKind PosixFiles::KindOf(const std::string& dos_name) {
  const HostName host = Locate(dos_name);
  struct stat st {};
  if (!host.drive_present || ::lstat(host.path.c_str(), &st) != 0) return FileKind::kMissing;
  return S_ISREG(st.st_mode) ? FileKind::kRegular : FileKind::kOther;
}

bool PosixFiles::SameFile(const std::string& a, const std::string& b) {
  const HostName first = Locate(a);
  const HostName second = Locate(b);
  struct stat x {}, y {};
  if (!first.drive_present || !second.drive_present) return false;
  if (::stat(first.path.c_str(), &x) != 0 || ::stat(second.path.c_str(), &y) != 0) return false;
  return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

std::string PosixFiles::Read(const std::string& dos_name) {
  return ReadHost(kPlaceRead, dos_name, HostOrFail(dos_name, kPlaceRead));
}

std::string PosixFiles::ReadAtMost(const std::string& dos_name, std::size_t max_bytes) {
  return ReadHost(kPlaceRead, dos_name, HostOrFail(dos_name, kPlaceRead), max_bytes);
}

void PosixFiles::Write(const std::string& dos_name, const std::string& bytes) {
  const std::string host = HostOrFail(dos_name, kPlaceWrite);
  WriteHost(kPlaceWrite, dos_name, host, bytes, O_TRUNC);
  Written(host);
}

void PosixFiles::ReplaceFile(const std::string& dos_name, const std::string& bytes) {
  const std::string host = HostOrFail(dos_name, kPlaceReplace);
  ReplaceHost(kPlaceReplace, dos_name, host, bytes);
  Written(host);
}

void PosixFiles::ReplaceFiles(const std::vector<NewFile>& files) {
  std::vector<StagedFile> staged;
  std::vector<std::string> hosts;
  try {
    for (const NewFile& f : files) {
      hosts.push_back(HostOrFail(f.name, kPlaceReplace));
      staged.push_back(StageHost(kPlaceReplace, f.name, hosts.back(), f.bytes, f.executable));
    }
  } catch (const DosError&) {
    for (const StagedFile& s : staged) ::unlink(s.temp.c_str());
    throw;
  }
  // Only the renames are left, which hardly fail once the bytes are on the
  // disk; one that does leaves the files before it new and the rest old.
  for (std::size_t i = 0; i < staged.size(); ++i) {
    try {
      CommitHost(kPlaceReplace, files[i].name, staged[i]);
    } catch (const DosError&) {
      for (std::size_t j = i + 1; j < staged.size(); ++j) ::unlink(staged[j].temp.c_str());
      throw;
    }
    Written(hosts[i]);
  }
}

void PosixFiles::Append(const std::string& dos_name, const std::string& bytes) {
  const std::string host = HostOrFail(dos_name, kPlaceAppend);
  WriteHost(kPlaceAppend, dos_name, host, bytes, O_APPEND);
  Written(host);
}

void PosixFiles::Delete(const std::string& dos_pattern) {
  const auto [dir, pattern] = SplitLast(HostOrFail(dos_pattern, kPlaceDelete));
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;  // nothing there to delete
  std::vector<std::string> doomed;
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (!DosWildcardMatch(pattern, entry)) continue;
    const std::string path = dir + "/" + entry;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) doomed.push_back(path);
  }
  ::closedir(d);
  for (const std::string& path : doomed) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) Fail(kPlaceDelete, dos_pattern, errno);
  }
}

void PosixFiles::DeleteFile(const std::string& dos_name) {
  const std::string host = HostOrFail(dos_name, kPlaceDelete);
  struct stat st {};
  if (::lstat(host.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;
    Fail(kPlaceDelete, dos_name, errno);
  }
  if (!S_ISREG(st.st_mode)) FailNotRegular(kPlaceDelete, dos_name);
  if (::unlink(host.c_str()) != 0 && errno != ENOENT) Fail(kPlaceDelete, dos_name, errno);
}

void PosixFiles::Rename(const std::string& from, const std::string& to) {
  const std::string source = HostOrFail(from, kPlaceRename);
  const std::string target = HostOrFail(to, kPlaceRename);
  struct stat st {};
  if (::lstat(source.c_str(), &st) != 0) FailOpen(kPlaceRename, from, source, errno);
  if (::lstat(target.c_str(), &st) == 0 && source != target) {
    throw DosError(kFileExists, kPlaceRename, to + ": already exists");
  }
  if (::rename(source.c_str(), target.c_str()) != 0) FailOpen(kPlaceRename, to, target, errno);
  Written(target);
}

void PosixFiles::MakeExecutable(const std::string& dos_name) {
  const std::string host = HostOrFail(dos_name, kPlaceMode);
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) FailOpen(kPlaceMode, dos_name, host, errno);
  if (!S_ISREG(st.st_mode)) FailNotRegular(kPlaceMode, dos_name);
  if (::chmod(host.c_str(), WithExecuteBits(st.st_mode & 07777)) != 0) Fail(kPlaceMode, dos_name, errno);
}

void PosixFiles::Copy(const std::string& from, const std::string& to) {
  const std::string source = HostOrFail(from, kPlaceCopy);
  std::string target = HostOrFail(to, kPlaceCopy);
  if (IsDirectory(target)) target += "/" + SplitLast(source).name;
  const std::string bytes = ReadHost(kPlaceCopy, from, source);
  WriteHost(kPlaceCopy, to, target, bytes, O_TRUNC);
  Written(target);
}

FileStamp PosixFiles::LastWritten(const std::string& dos_name) {
  const std::string host = HostOrFail(dos_name, kPlaceStamp);
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) FailOpen(kPlaceStamp, dos_name, host, errno);
  struct tm local {};
  const time_t when = st.st_mtim.tv_sec;
  ::localtime_r(&when, &local);
  FileStamp stamp;
  stamp.year = local.tm_year + 1900;
  stamp.month = local.tm_mon + 1;
  stamp.day = local.tm_mday;
  stamp.hour = local.tm_hour;
  stamp.minute = local.tm_min;
  stamp.second = local.tm_sec;
  return stamp;
}

std::vector<std::string> PosixFiles::Find(const std::string& dos_pattern) {
  const HostName host = Locate(dos_pattern);
  if (!host.drive_present) return {};
  const auto [dir, pattern] = SplitLast(host.path);
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == ".." || !DosWildcardMatch(pattern, entry)) continue;
    if (!IsDirectory(dir + "/" + entry)) names.push_back(entry);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string PosixFiles::OwnProgramPath() {
  if (program_path_.empty()) return {};
  char buffer[PATH_MAX];
  // argv[0] without a slash came through PATH: the kernel knows the file.
  const std::string source = program_path_.find('/') == std::string::npos ? "/proc/self/exe" : program_path_;
  if (source == "/proc/self/exe") {
    const ssize_t n = ::readlink(source.c_str(), buffer, sizeof buffer - 1);
    if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
    return {};
  }
  if (::realpath(source.c_str(), buffer) != nullptr) return buffer;
  return program_path_;
}

int PosixFiles::ProgramAttributes() {
  const std::string program = OwnProgramPath();
  struct stat prog {};
  if (program.empty() || ::stat(program.c_str(), &prog) != 0) return -1;
  const std::string marker = MarkerPath(program);
  if (marker.empty()) return -1;
  struct stat mark {};
  if (::stat(marker.c_str(), &mark) != 0) return kArchiveBit;
  return NewerThan(prog, mark) ? kArchiveBit : 0;
}

void PosixFiles::SetProgramAttributes(int attributes) {
  const std::string marker = MarkerPath(OwnProgramPath());
  if (marker.empty()) return;  // clearing may fail silently, as on DOS
  if ((attributes & kArchiveBit) != 0) {
    ::unlink(marker.c_str());
    return;
  }
  MakeDirectories(marker.substr(0, marker.rfind('/')));
  const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ::futimens(fd, nullptr);
  ::close(fd);
}

bool WriteAllToFd(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace tv
