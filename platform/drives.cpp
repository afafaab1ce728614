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

// A failed mtools run as the DOS error it stands for.
[[noreturn]] void FailMtools(const RunOutput& run, int place, const std::string& what) {
  const std::string& said = run.output;
  int number = kDeviceIo;
  if (run.status < 0) {
    number = kDiskNotReady;
  } else if (said.find("not found") != std::string::npos) {
    number = kFileNotFound;
  } else if (said.find("isk full") != std::string::npos || said.find("No free") != std::string::npos) {
    number = kDiskFull;
  } else if (said.find("ermission denied") != std::string::npos || said.find("ead-only") != std::string::npos) {
    number = kPermissionDenied;
  } else if (said.find("an't open") != std::string::npos || said.find("No medium") != std::string::npos ||
             said.find("annot initialize") != std::string::npos) {
    number = kDiskNotReady;
  }
  throw DosError(number, place, what + ": " + (run.status < 0 ? "mtools cannot be started" : said));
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

bool ImageHasFile(const std::string& image, const std::string& rest) {
  if (!ImageReadable(image)) return false;
  if (IsNul(rest)) {
    const std::string folder = rest.size() > 3 ? rest.substr(0, rest.size() - 4) : std::string();
    return folder.empty() || Mtools({"mdir", "-b", "-a", "-i", image, ImageName(folder)}).status == 0;
  }
  const RunOutput run = Mtools({"mdir", "-b", "-a", "-i", image, ImageName(rest)});
  if (run.status != 0) return false;
  // A directory lists what is in it; only the file itself counts.
  const std::string wanted = ImageName(rest);
  std::size_t pos = 0;
  while (pos < run.output.size()) {
    std::size_t end = run.output.find('\n', pos);
    if (end == std::string::npos) end = run.output.size();
    std::string line = run.output.substr(pos, end - pos);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (UpperCase(line) == wanted) return true;
    pos = end + 1;
  }
  return false;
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

void WriteImageFile(char letter, const std::string& image, const std::string& rest, const std::string& bytes) {
  if (!ImageReadable(image)) throw DosError(kDiskNotReady, kPlaceImageWrite, DriveText(letter) + " " + image);
  const TempFile source(bytes);
  const RunOutput run = Mtools({"mcopy", "-o", "-i", image, source.path(), ImageName(rest)});
  if (run.status != 0) FailMtools(run, kPlaceImageWrite, DriveText(letter) + rest);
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
    // Never a file system over a hard disk named by mistake.
    if (host.bytes % 1024 != 0 || !FloppySize(kilobytes)) {
      return {-1, DriveText(letter) + " " + image + " is not the size of a floppy disk (" + std::to_string(host.bytes) +
                      " bytes); it was not formatted."};
    }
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
    for (const char* tool : {"mformat", "mcopy", "mtype", "mdir"}) {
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

void DriveDisks::WriteFile(const std::string& dos_path, const std::string& bytes) {
  const DosPath path = SplitDosPath(dos_path);
  const DriveMapping drive = Mapping(path.letter);
  if (drive.kind == DriveKind::kImage) {
    WriteImageFile(path.letter, drive.device, path.rest, bytes);
    return;
  }
  files_.Write(dos_path, bytes);
}

void DriveDisks::AppendFile(const std::string& dos_path, const std::string& bytes) {
  const DosPath path = SplitDosPath(dos_path);
  const DriveMapping drive = Mapping(path.letter);
  if (drive.kind == DriveKind::kImage) {
    // mtools writes whole files: what is there, then the new bytes.
    const std::string before =
        ImageHasFile(drive.device, path.rest) ? ReadImageFile(path.letter, drive.device, path.rest) : std::string();
    WriteImageFile(path.letter, drive.device, path.rest, before + bytes);
    return;
  }
  files_.Append(dos_path, bytes);
}

DriveReport DriveDisks::Format(char letter) {
  const DriveMapping drive = Mapping(letter);
  switch (drive.kind) {
    case DriveKind::kNone:
      return {-1, "Drive " + DriveText(letter) + " is not mapped."};
    case DriveKind::kImage:
      return FormatImage(letter, drive.device);
    case DriveKind::kFolder:
      return FormatFolder(letter, drive);
  }
  return {-1, {}};
}

DriveReport DriveDisks::CopyIn(const std::string& host_path, char letter) {
  const std::string name = UpperCase(LastPart(host_path));
  const std::string target = DriveText(letter) + "\\" + name;
  if (name.empty() || FileExists(target)) return {-1, target + " is there already; it was kept."};
  const DriveMapping drive = Mapping(letter);
  if (drive.kind == DriveKind::kImage) {
    if (!ImageReadable(drive.device)) return {-1, "Drive " + DriveText(letter) + " is not ready."};
    const RunOutput run = Mtools({"mcopy", "-D", "s", "-i", drive.device, host_path, ImageName(name)});
    return {run.status, run.status == 0 ? std::string() : run.output};
  }
  try {
    files_.Write(target, files_.Read(host_path));
  } catch (const DosError& e) {
    return {-1, e.what()};
  }
  return {};
}

}  // namespace tv::drives
