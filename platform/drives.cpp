#include "platform/drives.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>

#include "platform/failure.h"
#include "platform/posix_files.h"
#include "platform/screen.h"

extern char** environ;

namespace tv::drives {
namespace {

enum Place : int {
  kPlaceCheck = 9401,
  kPlaceImageRead = 9402,
  kPlaceImageWrite = 9403,
  kPlaceBootSector = 9404,
};

constexpr std::size_t kSectorBytes = 512;

struct DosPath {
  char letter = 'C';
  std::string rest;  // below the root, "/" between parts, no leading "/"
};

DosPath SplitDosPath(const std::string& path) {
  DosPath out;
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    out.letter = static_cast<char>(UpperCase(static_cast<unsigned char>(rest[0])));
    rest = rest.substr(2);
  }
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  out.rest = rest;
  return out;
}

std::string LastPart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsNul(const std::string& rest) { return UpperCase(LastPart(rest)) == "NUL"; }

std::string DriveText(char letter) { return std::string(1, letter) + ":"; }

// The image's name for a file: DOS names are upper case.
std::string ImageName(const std::string& rest) { return "::/" + UpperCase(rest); }

// mtools runs with no questions asked about odd geometries.
RunOutput Mtools(std::vector<std::string> argv);

// The DOS error a complaint of mtools stands for; 57 when it names none.
int ErrorFromComplaint(const std::string& said) {
  if (said.find("isk full") != std::string::npos || said.find("No free") != std::string::npos) return kDiskFull;
  // A write-protected disk: a read-only device or image.
  if (said.find("ermission denied") != std::string::npos || said.find("ead-only") != std::string::npos ||
      said.find("not permitted") != std::string::npos) {
    return kPermissionDenied;
  }
  if (said.find("an't open") != std::string::npos || said.find("No medium") != std::string::npos ||
      said.find("annot initialize") != std::string::npos) {
    return kDiskNotReady;
  }
  if (said.find("not found") != std::string::npos) return kFileNotFound;
  return kDeviceIo;
}

// A failed mtools run as the DOS error it stands for.
[[noreturn]] void FailMtools(const RunOutput& run, int place, const std::string& what) {
  if (run.status < 0) throw DosError(kDiskNotReady, place, what + ": mtools cannot be started");
  throw DosError(ErrorFromComplaint(run.output), place, what + ": " + run.output);
}

// A run that ended with 0 may still have failed to write: mtools reports a
// refused write of its buffers and goes on.
bool Complained(const RunOutput& run) {
  for (const char* sign : {"buffer_flush", "not permitted", "rror", "isk full"}) {
    if (run.errors.find(sign) != std::string::npos) return true;
  }
  return false;
}

struct HostFile {
  bool exists = false;
  bool block = false;
  long long bytes = 0;
};

HostFile StatHost(const std::string& path) {
  HostFile out;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return out;
  out.exists = true;
  out.block = S_ISBLK(st.st_mode);
  out.bytes = st.st_size;
  if (out.block) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      unsigned long long size = 0;
      if (::ioctl(fd, BLKGETSIZE64, &size) == 0) out.bytes = static_cast<long long>(size);
      ::close(fd);
    }
  }
  return out;
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The first sector of a device or image; DosError 71 when it cannot be read.
std::vector<std::uint8_t> ReadSector(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw DosError(kDiskNotReady, kPlaceBootSector, device + ": " + std::strerror(errno));
  std::vector<std::uint8_t> sector(kSectorBytes);
  std::size_t done = 0;
  while (done < sector.size()) {
    const ssize_t n = ::pread(fd, sector.data() + done, sector.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (done != sector.size()) throw DosError(kDiskNotReady, kPlaceBootSector, device + ": short read");
  return sector;
}

// An image that exists and can be opened: a disk is in the drive.
void CheckImage(char letter, const std::string& image) {
  const HostFile host = StatHost(image);
  if (!host.exists) {
    // A new image is made by FORMAT where its folder is.
    if (DirectoryExists(FolderOf(image))) return;
    throw DosError(kDiskNotReady, kPlaceCheck, DriveText(letter) + " " + FolderOf(image) + " is missing");
  }
  const int fd = ::open(image.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw DosError(kDiskNotReady, kPlaceCheck, image + ": " + std::strerror(errno));
  std::uint8_t byte = 0;
  const ssize_t got = ::pread(fd, &byte, 1, 0);
  const int err = errno;
  ::close(fd);
  if (got != 1) throw DosError(kDiskNotReady, kPlaceCheck, image + ": " + (got < 0 ? std::strerror(err) : "empty"));
}

bool ImageReadable(const std::string& image) {
  const HostFile host = StatHost(image);
  return host.exists && host.bytes > 0 && ::access(image.c_str(), R_OK) == 0;
}

enum class EntryKind { kMissing, kFile, kDirectory };

// What the name is on the image, from the listing of its folder (bare
// listings end a folder's name with "/").
EntryKind ImageEntry(const std::string& image, const std::string& rest) {
  const std::size_t slash = rest.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : rest.substr(0, slash);
  const RunOutput run = Mtools({"mdir", "-b", "-a", "-i", image, ImageName(folder)});
  if (run.status != 0) return EntryKind::kMissing;
  const std::string wanted = ImageName(rest);
  std::size_t pos = 0;
  while (pos < run.output.size()) {
    std::size_t end = run.output.find('\n', pos);
    if (end == std::string::npos) end = run.output.size();
    std::string line = run.output.substr(pos, end - pos);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    line = UpperCase(line);
    if (line == wanted) return EntryKind::kFile;
    if (line == wanted + "/") return EntryKind::kDirectory;
    pos = end + 1;
  }
  return EntryKind::kMissing;
}

bool ImageHasFile(const std::string& image, const std::string& rest) {
  if (!ImageReadable(image)) return false;
  if (IsNul(rest)) {
    const std::string folder = rest.size() > 3 ? rest.substr(0, rest.size() - 4) : std::string();
    return folder.empty() || Mtools({"mdir", "-b", "-a", "-i", image, ImageName(folder)}).status == 0;
  }
  return ImageEntry(image, rest) == EntryKind::kFile;
}

// The read-only attribute of a file on the image (mattrib shows the set
// attributes as letters before the name).
bool ReadOnlyOnImage(const std::string& image, const std::string& rest) {
  const RunOutput run = Mtools({"mattrib", "-i", image, ImageName(rest)});
  if (run.status != 0) return false;
  const std::size_t name = run.output.find("::");
  return run.output.substr(0, name).find('R') != std::string::npos;
}

std::string ReadImageFile(char letter, const std::string& image, const std::string& rest) {
  if (!ImageReadable(image)) throw DosError(kDiskNotReady, kPlaceImageRead, DriveText(letter) + " " + image);
  const RunOutput run = Mtools({"mtype", "-i", image, ImageName(rest)});
  if (run.status != 0) FailMtools(run, kPlaceImageRead, DriveText(letter) + rest);
  return run.output;
}

// A host file holding the bytes, removed again when it goes.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/telvigil-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw DosError(kDiskFull, kPlaceImageWrite, "no temporary file: " + std::string(std::strerror(errno)));
    path_ = pattern;
    const bool ok = WriteAllToFd(fd, bytes);
    ::close(fd);
    if (!ok) throw DosError(kDiskFull, kPlaceImageWrite, path_ + ": cannot be written");
  }
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The name the new bytes are written under first: the same name with the
// extension DOS programs give their temporary files.
std::string TemporaryName(const std::string& rest) {
  const std::size_t slash = rest.rfind('/');
  const std::size_t dot = rest.rfind('.');
  const std::size_t stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : rest.size();
  return rest.substr(0, stem) + ".$$$";
}

// mcopy -o drops the old file before the new one is written, so a full disk
// would lose it: the bytes go to a temporary name, which replaces the file
// only when it is all there, and the result is read back, because a
// write-protected device takes the writes without a word of failure.
void WriteImageFile(char letter, const std::string& image, const std::string& rest, const std::string& bytes) {
  const std::string what = DriveText(letter) + "\\" + rest;
  if (!ImageReadable(image)) throw DosError(kDiskNotReady, kPlaceImageWrite, DriveText(letter) + " " + image);
  switch (ImageEntry(image, rest)) {
    case EntryKind::kDirectory:
      throw DosError(kPathFileAccess, kPlaceImageWrite, what + ": is a directory");
    case EntryKind::kFile:
      if (ReadOnlyOnImage(image, rest)) throw DosError(kPathFileAccess, kPlaceImageWrite, what + ": read-only");
      break;
    case EntryKind::kMissing:
      break;
  }
  const std::string temporary = TemporaryName(rest);
  const TempFile source(bytes);
  const auto give_up = [&](const RunOutput& run, const std::string& complaints) {
    Mtools({"mdel", "-i", image, ImageName(temporary)});
    if (run.status != 0) FailMtools(run, kPlaceImageWrite, what);
    throw DosError(ErrorFromComplaint(complaints), kPlaceImageWrite, what + ": not written: " + complaints);
  };
  const RunOutput copied = Mtools({"mcopy", "-o", "-i", image, source.path(), ImageName(temporary)});
  if (copied.status != 0 || Complained(copied)) give_up(copied, copied.errors);
  const RunOutput renamed = Mtools({"mren", "-D", "o", "-i", image, ImageName(temporary), ImageName(rest)});
  if (renamed.status != 0 || Complained(renamed)) give_up(renamed, renamed.errors);
  const RunOutput back = Mtools({"mtype", "-i", image, ImageName(rest)});
  if (back.status != 0 || back.output != bytes) give_up(RunOutput{0, {}, {}}, copied.errors + renamed.errors);
}

// A volume serial number from the time of day, as DOS makes one, but never
// the one the disk has now: a format within the same second still gives the
// disk a new fingerprint.
std::string NewSerial(const std::string& image, bool exists) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint32_t serial = static_cast<std::uint32_t>(now.tv_sec) * 2654435761u ^ static_cast<std::uint32_t>(now.tv_nsec);
  if (exists) {
    try {
      const std::vector<std::uint8_t> sector = ReadSector(image);
      const std::uint32_t old = sector[39] | sector[40] << 8 | sector[41] << 16 | static_cast<std::uint32_t>(sector[42]) << 24;
      if (old == serial) ++serial;
    } catch (const DosError&) {
    }
  }
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", serial);
  return hex;
}

DriveReport FormatImage(char letter, const std::string& image) {
  const HostFile host = StatHost(image);
  long long kilobytes = 1440;
  std::vector<std::string> argv = {"mformat"};
  if (host.exists) {
    kilobytes = host.bytes / 1024;
    const std::string refused = NotAFloppy(letter, image);
    if (!refused.empty()) return {-1, refused};
  } else {
    argv.push_back("-C");  // a new 1.44 MB image
  }
  for (const std::string& a : {std::string("-f"), std::to_string(kilobytes), std::string("-N"),
                               NewSerial(image, host.exists), std::string("-i"), image, std::string("::")}) {
    argv.push_back(a);
  }
  const RunOutput run = Mtools(argv);
  if (run.status == 0) return {};
  if (run.status < 0) return {-1, "mformat cannot be started: install the package mtools."};
  return {run.status, "mformat: " + run.output};
}

RunOutput Mtools(std::vector<std::string> argv) {
  // The tools' own settings stay, but no geometry check stops an image.
  std::vector<std::string> command = {"env", "MTOOLS_SKIP_CHECK=1"};
  command.insert(command.end(), argv.begin(), argv.end());
  RunOutput run = RunCaptured(command);
  if (run.status == 127 && !OnPath(argv[0])) run.status = -1;
  return run;
}

void CloseBoth(int fds[2]) {
  for (int i = 0; i < 2; ++i) {
    if (fds[i] >= 0) ::close(fds[i]);
    fds[i] = -1;
  }
}

}  // namespace

bool FloppySize(long long kilobytes) {
  for (const long long size : {160, 180, 320, 360, 720, 1200, 1440, 2880}) {
    if (kilobytes == size) return true;
  }
  return false;
}

// Never a file system over a hard disk named by mistake.
std::string NotAFloppy(char letter, const std::string& path) {
  const HostFile host = StatHost(path);
  if (!host.exists || (host.bytes % 1024 == 0 && FloppySize(host.bytes / 1024))) return {};
  return DriveText(letter) + " " + path + " is not the size of a floppy disk (" + std::to_string(host.bytes) +
         " bytes); it was not formatted.";
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t pos = 0;
  while (pos <= dirs.size()) {
    std::size_t end = dirs.find(':', pos);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > pos ? dirs.substr(pos, end - pos) : ".";
    if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    pos = end + 1;
  }
  return false;
}

void ExecOrReport(char* const* args, int report_fd) {
  ::execvp(args[0], args);
  const int err = errno;
  const ssize_t ignored = ::write(report_fd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

int ReapStarted(pid_t pid, int report_fd) {
  int err = 0;
  ssize_t got = 0;
  do {
    got = ::read(report_fd, &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  ::close(report_fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (got == static_cast<ssize_t>(sizeof err)) return -1;  // never started
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

RunOutput RunCaptured(const std::vector<std::string>& argv) {
  RunOutput out;
  if (argv.empty()) return out;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int report[2] = {-1, -1};  // the errno of a failed exec
  int stdout_pipe[2] = {-1, -1};
  int stderr_pipe[2] = {-1, -1};
  if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(stdout_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(stderr_pipe, O_CLOEXEC) != 0) {
    CloseBoth(report);
    CloseBoth(stdout_pipe);
    CloseBoth(stderr_pipe);
    return out;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0) ::dup2(null_fd, STDIN_FILENO);
    ::dup2(stdout_pipe[1], STDOUT_FILENO);
    ::dup2(stderr_pipe[1], STDERR_FILENO);
    ExecOrReport(args.data(), report[1]);
  }
  ::close(report[1]);
  ::close(stdout_pipe[1]);
  ::close(stderr_pipe[1]);
  if (pid < 0) {
    ::close(report[0]);
    ::close(stdout_pipe[0]);
    ::close(stderr_pipe[0]);
    return out;
  }
  // Both streams at once, so that neither fills up while the other waits.
  std::string errors;
  struct pollfd fds[2] = {{stdout_pipe[0], POLLIN, 0}, {stderr_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&out.output, &errors};
  int open_streams = 2;
  while (open_streams > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[8192];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_streams;
      }
    }
  }
  out.status = ReapStarted(pid, report[0]);
  // A failed run is explained by what it said on its error stream.
  if (out.status != 0) out.output = errors.empty() ? out.output : errors;
  out.errors = std::move(errors);
  return out;
}

std::string DriveDisks::DriveDirectory(char letter) {
  const DriveMapping drive = Mapping(letter);
  return drive.kind == DriveKind::kFolder ? drive.folder : std::string();
}

std::vector<std::uint8_t> DriveDisks::ReadBootSector(char letter) {
  const DriveMapping drive = Mapping(letter);
  if (drive.kind == DriveKind::kNone) {
    throw DosError(kDiskNotReady, kPlaceBootSector, DriveText(letter) + " is not mapped");
  }
  if (!drive.device.empty()) return ReadSector(drive.device);
  return FolderBootSector(letter);
}

std::vector<std::uint8_t> DriveDisks::FolderBootSector(char letter) {
  throw DosError(kDiskNotReady, kPlaceBootSector, DriveText(letter) + " has no device");
}

bool DriveDisks::DrivePresent(char letter) { return Mapping(letter).kind != DriveKind::kNone; }

std::string DriveDisks::SetUpProblem() {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const DriveMapping drive = Mapping(letter);
    if (drive.kind != DriveKind::kImage) continue;
    for (const char* tool : {"mformat", "mcopy", "mtype", "mdir", "mren", "mdel", "mattrib"}) {
      if (!OnPath(tool)) {
        return "Drive " + DriveText(letter) + " is the floppy image " + drive.device +
               ", whose files are reached with mtools; " + tool +
               " is not installed (Debian package mtools).";
      }
    }
  }
  return {};
}

void DriveDisks::CheckDrive(char letter) {
  const DriveMapping drive = Mapping(letter);
  switch (drive.kind) {
    case DriveKind::kNone:
      throw DosError(kDiskNotReady, kPlaceCheck, DriveText(letter) + " is not mapped");
    case DriveKind::kImage:
      CheckImage(letter, drive.device);
      return;
    case DriveKind::kFolder:
      if (!files_.Exists(DriveText(letter) + "\\NUL")) {
        throw DosError(kDiskNotReady, kPlaceCheck, DriveText(letter) + " " + drive.folder + " is missing");
      }
      return;
  }
}

bool DriveDisks::FileExists(const std::string& dos_path) {
  const DosPath path = SplitDosPath(dos_path);
  const DriveMapping drive = Mapping(path.letter);
  switch (drive.kind) {
    case DriveKind::kNone:
      return false;
    case DriveKind::kImage:
      return ImageHasFile(drive.device, path.rest);
    case DriveKind::kFolder:
      return files_.Exists(dos_path);
  }
  return false;
}

std::string DriveDisks::ReadFile(const std::string& dos_path) {
  const DosPath path = SplitDosPath(dos_path);
  const DriveMapping drive = Mapping(path.letter);
  if (drive.kind == DriveKind::kImage) return ReadImageFile(path.letter, drive.device, path.rest);
  return files_.Read(dos_path);
}

// A file not there yet is made under its name in upper case, as DOS
// writes names; one that is there keeps its own spelling.
std::string DriveDisks::FolderName(const std::string& dos_path) {
  if (files_.Exists(dos_path)) return dos_path;
  const std::size_t cut = dos_path.find_last_of("\\/:");
  const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
  return dos_path.substr(0, start) + UpperCase(dos_path.substr(start));
}

void DriveDisks::WriteFile(const std::string& dos_path, const std::string& bytes) {
  const DosPath path = SplitDosPath(dos_path);
  const DriveMapping drive = Mapping(path.letter);
  if (drive.kind == DriveKind::kImage) {
    WriteImageFile(path.letter, drive.device, path.rest, bytes);
    return;
  }
  files_.ReplaceFile(FolderName(dos_path), bytes);
}

void DriveDisks::AppendFile(const std::string& dos_path, const std::string& bytes) {
  // The whole file is written anew, so that a failure leaves the old one.
  const std::string before = FileExists(dos_path) ? ReadFile(dos_path) : std::string();
  WriteFile(dos_path, before + bytes);
}

DriveReport DriveDisks::Format(char letter) {
  const DriveMapping drive = Mapping(letter);
  switch (drive.kind) {
    case DriveKind::kNone:
      return {-1, "Drive " + DriveText(letter) + " is not mapped."};
    case DriveKind::kImage:
      return FormatImage(letter, drive.device);
    case DriveKind::kFolder: {
      // The device the format command gets is guarded as an image is.
      const std::string refused = drive.device.empty() ? std::string() : NotAFloppy(letter, drive.device);
      if (!refused.empty()) return {-1, refused};
      return FormatFolder(letter, drive);
    }
  }
  return {-1, {}};
}

DriveReport DriveDisks::CopyIn(const std::string& host_path, char letter) {
  const std::string name = UpperCase(LastPart(host_path));
  const std::string target = DriveText(letter) + "\\" + name;
  if (name.empty() || FileExists(target)) return {-1, target + " is there already; it was kept."};
  std::string bytes;
  try {
    bytes = files_.Read(host_path);
  } catch (const DosError& e) {
    return {-1, e.what()};
  }
  WriteFile(target, bytes);
  return {};
}

}  // namespace tv::drives
