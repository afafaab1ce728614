// Printer, commands, drives, the resident task and the restart on Linux.
// Every program is started with fork/exec and an argument vector; no text
// ever goes through a shell.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/linux/devices.h"
#include "platform/linux/terminal.h"
#include "platform/linux/trace.h"
#include "platform/posix_files.h"
#include "platform/screen.h"

namespace tv::host {
namespace {

enum Place : int {
  kPlacePrint = 9301,
  kPlaceResident = 9303,
};

constexpr int kOutOfMemory = 7;

void DevNull(int target, int flags) {
  const int fd = ::open("/dev/null", flags);
  if (fd >= 0 && fd != target) {
    ::dup2(fd, target);
    ::close(fd);
  }
}

}  // namespace

int Spawn(const std::vector<std::string>& argv, const std::string* input, bool quiet) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int report[2];  // the child tells the errno of a failed exec here
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  int feed[2] = {-1, -1};
  if (input != nullptr && ::pipe2(feed, O_CLOEXEC) != 0) {
    ::close(report[0]);
    ::close(report[1]);
    return -1;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    for (const int fd : {report[0], report[1], feed[0], feed[1]}) {
      if (fd >= 0) ::close(fd);
    }
    return -1;
  }
  if (pid == 0) {
    for (const int sig :
         {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU}) {
      ::signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (input != nullptr) ::dup2(feed[0], STDIN_FILENO);
    if (quiet) {
      DevNull(STDOUT_FILENO, O_WRONLY);
      DevNull(STDERR_FILENO, O_WRONLY);
    }
    drives::ExecOrReport(args.data(), report[1]);
  }
  ::close(report[1]);
  if (input != nullptr) {
    ::close(feed[0]);
    WriteAllToFd(feed[1], *input);  // a command that stops reading shows in its status
    ::close(feed[1]);
  }
  return drives::ReapStarted(pid, report[0]);
}

// ---- PRN --------------------------------------------------------------------

namespace {

std::string PrinterSetting() {
  const char* setting = std::getenv("TELVIGIL_PRN");
  return setting != nullptr && setting[0] != '\0' ? setting : "lp";
}

// "/dev/usb/lp0" or a file to print into; a path whose first word is a
// program ("/usr/bin/lp -d office") is a command.
bool IsDevicePath(const std::string& prn) {
  if (prn[0] != '/') return false;
  const std::vector<std::string> words = SplitArguments(prn);
  struct stat st {};
  const bool program = !words.empty() && ::stat(words[0].c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                       ::access(words[0].c_str(), X_OK) == 0;
  return !program;
}

}  // namespace

LinuxPrinter::~LinuxPrinter() { DropJob(); }

void LinuxPrinter::OpenDevice() {
  // A device (or a file): the printer gets the code page's own bytes.
  fd_ = ::open(prn_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd_ < 0) throw DosError(kPrinterNotReady, kPlacePrint, prn_ + ": " + std::strerror(errno));
}

void LinuxPrinter::DropJob() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  text_.clear();
  open_ = false;
}

void LinuxPrinter::OpenJob() {
  CloseJob();
  prn_ = PrinterSetting();
  text_.clear();
  if (IsDevicePath(prn_)) OpenDevice();
  open_ = true;
}

void LinuxPrinter::Print(const std::string& cp437_text) {
  if (!open_) {
    // A job of its own: when it fails nothing of it stays behind, so the
    // caller's retry prints it once.
    OpenJob();
    try {
      Print(cp437_text);
      CloseJob();
    } catch (const DosError&) {
      DropJob();
      throw;
    }
    return;
  }
  if (!IsDevicePath(prn_)) {
    text_ += cp437_text;
    return;
  }
  if (fd_ < 0) OpenDevice();
  if (!WriteAllToFd(fd_, cp437_text)) {
    const int err = errno;
    ::close(fd_);
    fd_ = -1;  // the retry opens the device again
    throw DosError(kPrinterNotReady, kPlacePrint, prn_ + ": " + std::strerror(err));
  }
}

void LinuxPrinter::CloseJob() {
  if (!open_) return;
  if (IsDevicePath(prn_)) {
    DropJob();
    return;
  }
  const std::string utf8 = Cp437TextToUtf8(text_);
  const int status = Spawn(SplitArguments(prn_), &utf8, true);
  if (status != 0) {
    // Refused: the job stays whole for the next try.
    throw DosError(kPrinterNotReady, kPlacePrint,
                   prn_ + (status < 0 ? ": cannot be started" : ": ended with " + std::to_string(status)));
  }
  DropJob();
}

// ---- commands ---------------------------------------------------------------

namespace {

// As system() does: Ctrl-C is the command's, not ours.
int SpawnOnTerminal(const std::vector<std::string>& argv) {
  terminal::RestoreModes();  // the command gets the terminal as the shell had it
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  const int status = Spawn(argv, nullptr, false);
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  terminal::RawLost();
  return status;
}

}  // namespace

int LinuxCommands::Run(const std::vector<std::string>& argv) {
  if (screen_ != nullptr) screen_->Suspend();
  return SpawnOnTerminal(argv);
}

int LinuxCommands::RunAtCursor(const std::vector<std::string>& argv) {
  if (screen_ == nullptr || !screen_->HandBelowCursor()) return Run(argv);
  const int status = SpawnOnTerminal(argv);
  screen_->TakeBack();
  return status;
}

// ---- drives -----------------------------------------------------------------

namespace {

bool EndsWithImg(const std::string& path) {
  return path.size() > 4 && UpperCase(path.substr(path.size() - 4)) == ".IMG";
}

}  // namespace

LinuxDisks::LinuxDisks(Commands* commands) : DriveDisks(folder_files_), commands_(commands) {}

drives::DriveMapping LinuxDisks::Mapping(char letter) {
  drives::DriveMapping drive;
  const char upper = static_cast<char>(UpperCase(static_cast<unsigned char>(letter)));
  const char* value = upper >= 'A' && upper <= 'Z' ? std::getenv((std::string("TELVIGIL_DRIVE_") + upper).c_str())
                                                    : nullptr;
  const std::string setting = value != nullptr ? value : "";
  if (setting.empty()) {
    if (upper == 'C') {
      drive.kind = drives::DriveKind::kFolder;
      drive.folder = ".";
    }
    return drive;
  }
  const std::size_t comma = setting.find(',');
  if (comma != std::string::npos) {
    drive.kind = drives::DriveKind::kFolder;
    drive.folder = setting.substr(0, comma);
    drive.device = setting.substr(comma + 1);
    return drive;
  }
  struct stat st {};
  const bool exists = ::stat(setting.c_str(), &st) == 0;
  if ((exists && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) || (!exists && EndsWithImg(setting))) {
    drive.kind = drives::DriveKind::kImage;
    drive.device = setting;
  } else {
    drive.kind = drives::DriveKind::kFolder;
    drive.folder = setting;
  }
  return drive;
}

DriveReport LinuxDisks::FormatFolder(char letter, const drives::DriveMapping& drive) {
  const std::string name = std::string("Drive ") + letter + ": (" + drive.folder + ")";
  const char* setting = std::getenv("TELVIGIL_FORMAT");
  if (setting == nullptr || SplitArguments(setting).empty()) {
    return {-1, name + " is a folder and cannot be formatted from here.\n"
                "Set TELVIGIL_FORMAT to a command that formats it, or map the drive to a floppy image\n"
                "(TELVIGIL_DRIVE_" + std::string(1, letter) + "=boot.img)."};
  }
  // The command gets the drive's device, or its folder when it has none.
  std::vector<std::string> argv = SplitArguments(setting);
  argv.push_back(drive.device.empty() ? drive.folder : drive.device);
  const int status = commands_ != nullptr ? commands_->RunAtCursor(argv) : Spawn(argv, nullptr, false);
  if (status == 0) return {};
  return {status, name + ": " + argv[0] +
                      (status < 0 ? " cannot be started." : " ended with exit status " + std::to_string(status) + ".")};
}

std::string LinuxDisks::Comspec() {
  const char* comspec = std::getenv("COMSPEC");
  return comspec != nullptr ? comspec : "";
}

// ---- the resident task --------------------------------------------------------

namespace {

// A folder for locks: a real folder of this user's that nobody else may
// write, or "" with the reason.
std::string CheckedFolder(const std::string& folder, std::string& problem) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    problem = folder + ": " + std::strerror(errno);
    return {};
  }
  if (!S_ISDIR(st.st_mode)) {
    problem = folder + " is not a folder";
  } else if (st.st_uid != ::geteuid()) {
    problem = folder + " belongs to another user";
  } else if ((st.st_mode & 022) != 0) {
    problem = folder + " may be written by other users";
  } else {
    return folder;
  }
  return {};
}

// What holds the task's place, as messages name it.
std::string EntryName(bool fifo) { return fifo ? "the wake pipe " : "the lock file "; }

// A lock file or pipe found in the folder must be the user's own, of the
// kind expected, and known by that one name: a second name (a hard link)
// would let the task write or read another file, as a symbolic link
// would. Anything else is refused, never used or removed.
void CheckOwnEntry(int fd, const std::string& path, bool fifo) {
  struct stat st {};
  std::string problem;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    problem = std::string(": ") + std::strerror(err);
  } else if (!(fifo ? S_ISFIFO(st.st_mode) : S_ISREG(st.st_mode)) || st.st_uid != ::geteuid()) {
    problem = std::string(" is not this user's own ") + (fifo ? "pipe" : "file");
  } else if (st.st_nlink > 1) {
    problem = " is a hard link";
  }
  if (problem.empty()) return;
  ::close(fd);
  throw DosError(kPermissionDenied, kPlaceResident, EntryName(fifo) + path + problem);
}

// The open file is still the one the path names (not removed, nor replaced).
bool SameFileAsPath(int fd, const std::string& path) {
  struct stat open_file {};
  struct stat named {};
  return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
         open_file.st_ino == named.st_ino;
}

[[noreturn]] void FailEntry(const std::string& path, int err, bool fifo) {
  if (err == ELOOP) throw DosError(kPermissionDenied, kPlaceResident, EntryName(fifo) + path + " is a symbolic link");
  throw DosError(DosErrorFromErrno(err), kPlaceResident, EntryName(fifo) + path + ": " + std::strerror(err));
}

// The background task keeps the standard error it was started with where a
// line there reaches someone without holding a reader up: a terminal, a
// file, the system journal's stream. A pipe or another socket would keep
// whoever reads it (a script's $(...), ssh) waiting until the task ends.
bool ErrorsReachSomeone() {
  struct stat st {};
  if (::fstat(STDERR_FILENO, &st) != 0) return false;
  if (!S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) return true;
  const char* journal = std::getenv("JOURNAL_STREAM");  // "DEVICE:INODE", set by systemd
  unsigned long long device = 0;
  unsigned long long inode = 0;
  return journal != nullptr && std::sscanf(journal, "%llu:%llu", &device, &inode) == 2 &&
         device == st.st_dev && inode == st.st_ino;
}

std::string WakePath(const std::string& lock_path) {
  return lock_path.substr(0, lock_path.size() - std::string(".lock").size()) + ".wake";
}

}  // namespace

std::string UserRuntimeFolder(std::string& problem) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return CheckedFolder(runtime, problem);
  // /tmp is shared: a folder of the user's own in it, made private.
  const std::string folder = "/tmp/telvigil-" + std::to_string(::geteuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = folder + ": " + std::strerror(errno);
    return {};
  }
  return CheckedFolder(folder, problem);
}

LinuxResident::LinuxResident(std::string lock_dir) : lock_dir_(std::move(lock_dir)) {}

std::string LinuxResident::LockPath(const std::string& name) const {
  std::string file;
  for (const char c : name) {
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    const bool plain = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '-';
    file += plain ? lower : '_';
  }
  std::string problem;
  const std::string folder = lock_dir_.empty() ? UserRuntimeFolder(problem) : CheckedFolder(lock_dir_, problem);
  if (folder.empty()) throw DosError(kPermissionDenied, kPlaceResident, problem);
  return folder + "/telvigil-" + file + ".lock";
}

bool LinuxResident::CopyResident(const std::string& name) {
  // A live copy holds an flock on the file; a file left by a dead copy
  // holds none and does not count.
  const std::string path = LockPath(name);
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    FailEntry(path, errno, false);
  }
  CheckOwnEntry(fd, path, false);
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  // A copy that is ending removes its file before it lets the lock go.
  const bool removed = !SameFileAsPath(fd, path);
  ::close(fd);
  if (!held || removed) return false;
  // The query wakes the copy: one byte into its pipe (none listening, or a
  // full pipe, changes nothing).
  const std::string wake = WakePath(path);
  const int pipe_fd = ::open(wake.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (pipe_fd >= 0) {
    CheckOwnEntry(pipe_fd, wake, true);
    [[maybe_unused]] const ssize_t n = ::write(pipe_fd, "?", 1);
    ::close(pipe_fd);
  }
  return true;
}

void LinuxResident::StayResident(const std::string& name, const std::function<void()>& ready,
                                 const std::function<void()>& task) {
  const std::string path = LockPath(name);
  int fd = -1;
  // A copy that is ending removes its file while this one may have it open:
  // the lock taken on a removed file keeps nobody out, so take it again on
  // the file the name now stands for.
  for (int attempt = 0;; ++attempt) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) FailEntry(path, errno, false);
    CheckOwnEntry(fd, path, false);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool removed = !SameFileAsPath(fd, path);
      ::close(fd);
      if (removed && attempt < 10) continue;
      return;  // a copy is already there
    }
    if (SameFileAsPath(fd, path) || attempt >= 10) break;
    ::close(fd);
  }
  const std::string wake = WakePath(path);
  if (::mkfifo(wake.c_str(), 0600) != 0 && errno != EEXIST) {
    const int err = errno;
    ::close(fd);
    FailEntry(wake, err, true);
  }
  // Read and write: the pipe never reads as ended while the task waits on it.
  wake_fd_ = ::open(wake.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (wake_fd_ < 0) {
    const int err = errno;
    ::close(fd);
    FailEntry(wake, err, true);
  }
  const auto let_go = [&] {
    ::close(fd);
    if (wake_fd_ >= 0) ::close(wake_fd_);
    wake_fd_ = -1;
  };
  try {
    CheckOwnEntry(wake_fd_, wake, true);
  } catch (const DosError&) {
    wake_fd_ = -1;
    ::close(fd);
    throw;
  }
  try {
    if (ready) ready();
  } catch (...) {
    let_go();
    throw;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t first = ::fork();
  if (first < 0) {
    let_go();
    throw DosError(kOutOfMemory, kPlaceResident, "fork failed");
  }
  if (first == 0) {
    ::setsid();
    const pid_t second = ::fork();
    if (second != 0) ::_exit(second < 0 ? 1 : 0);
    // The background task: no terminal, the lock held by this descriptor
    // (the parent's copy closes, the lock stays with the open file).
    if (in_background) in_background();
    DevNull(STDIN_FILENO, O_RDONLY);
    DevNull(STDOUT_FILENO, O_WRONLY);
    if (!ErrorsReachSomeone()) DevNull(STDERR_FILENO, O_WRONLY);
    if (::ftruncate(fd, 0) == 0) {
      const std::string pid = std::to_string(::getpid()) + "\n";
      WriteAllToFd(fd, pid);
    }
    try {
      task();
    } catch (...) {
    }
    ::unlink(wake.c_str());
    ::unlink(path.c_str());
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
  }
  let_go();
}

bool LinuxResident::SleepUnlessQueried(double seconds) {
  const double until = MonotonicSeconds() + seconds;
  for (;;) {
    if (signals::StopRequested()) return false;
    const double left = until - MonotonicSeconds();
    if (left <= 0) return false;
    struct pollfd fds[2];
    nfds_t count = 0;
    if (wake_fd_ >= 0) fds[count++] = {wake_fd_, POLLIN, 0};
    if (signals::WakeFd() >= 0) fds[count++] = {signals::WakeFd(), POLLIN, 0};
    const int timeout = static_cast<int>(left * 1000.0) + 1;
    if (::poll(fds, count, timeout) <= 0) continue;
    for (nfds_t i = 0; i < count; ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      if (fds[i].fd == wake_fd_) {
        char drained[64];
        while (::read(wake_fd_, drained, sizeof drained) > 0) {
        }
        return true;
      }
      signals::DrainWake();
    }
  }
}

void LinuxResident::Tell(const std::string& line) { WriteAllToFd(STDERR_FILENO, line + "\n"); }

// ---- the journal ----------------------------------------------------------------

LinuxJournal::~LinuxJournal() {
  if (open_) ::closelog();
}

void LinuxJournal::Open(const std::string& name, bool on) {
  if (open_) return;
  tag_ = name;
  if (!on) return;
  ::openlog(tag_.c_str(), LOG_PID, LOG_DAEMON);
  open_ = true;
}

void LinuxJournal::Report(const std::string& line) {
  if (trace != nullptr) trace->Journal(tag_, line);
  if (!open_) return;
  // Code page 437 text: what is not plain ASCII is shown as '?', so a line
  // is never cut or made invalid UTF-8 in the log.
  std::string text;
  for (const char c : line) text += c >= ' ' && c <= '~' ? c : '?';
  ::syslog(LOG_INFO, "%s", text.c_str());
}

// ---- restart ------------------------------------------------------------------

std::string LinuxRestart::ColdRestart() {
  const std::string command = RestartCommandText();
  const int status = Spawn(SplitArguments(command), nullptr, false);
  if (status == 0) return {};
  if (status < 0) return "`" + command + "` could not be started";
  return "`" + command + "` ended with exit status " + std::to_string(status);
}

}  // namespace tv::host
