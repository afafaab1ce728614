// COM1-COM4 on Linux.
//
// Two channels to each port, as on the PC: the data stream (a termios
// device opened when the program opens the port) and the modem-status lines
// (TIOCMGET, on the open device or on a descriptor kept only for that, so
// that reading them never takes a received character). The ring indicator
// is polled every few milliseconds: TIOCMIWAIT is no help for RI (the 8250
// driver counts only the trailing edge of a ring, cdc-acm reports RI as a
// fleeting event), but TIOCGICOUNT, where the driver has it, shows that a
// ring came and went between two polls.
//
// A device without status lines (a pseudo-terminal, some USB adapters)
// never rings; it is remembered and named at the end of the run. A device
// that vanishes (USB unplugged), or whose output stops draining, is closed
// and every later use of the port fails with the device error (57) at once:
// the modem layer above closes and reopens the port on its own clock, with
// the keys still read, so nothing here waits for a device to come back.
//
// An open port is the program's alone: TIOCEXCL keeps other opens out, and
// a lock file LCK..ttyS0 holding the process id (as the serial tools on
// Linux agree) tells a program that looks first who has the port.

#include <fcntl.h>
#include <limits.h>
#include <linux/serial.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/failure.h"
#include "platform/linux/devices.h"
#include "platform/linux/port_map.h"
#include "platform/linux/trace.h"

namespace tv::host {
namespace {

// Drivers whose ring indicator cannot be trusted: cdc-acm (major 166)
// reports RI as a fleeting event or not at all, a pseudo-terminal (the
// ptmx side 5:2, slaves 136-143) has none of its own.
bool RingLineUnsure(const std::string& device) {
  struct stat st {};
  if (device.empty() || ::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned major_number = major(st.st_rdev);
  return major_number == 166 || (major_number >= 136 && major_number <= 143) ||
         (major_number == 5 && minor(st.st_rdev) == 2);
}

enum Place : int {
  kPlaceOpen = 9201,
  kPlaceWrite = 9202,
  kPlaceRead = 9203,
  kPlaceStatus = 9204,
};

constexpr int kBadFileNumber = 52;
constexpr double kRingPoll = 0.004;     // seconds between two looks at RI during a ring wait
// Between two looks while the program idles: a burst lasts 0.2 s at least
// and the PC clock ticked every 55 ms, so a ring's start is seen in time
// with far fewer wake-ups (an idle monitor stays cheap).
constexpr double kIdleRingPoll = 0.04;
constexpr double kRetryPause = 0.5;     // between two looks at a device that has no status lines
// Output that does not drain for this long is stuck (a command line takes
// half a second at 1200 bit/s; the kernel buffer holds several).
constexpr double kStuckOutput = 2.0;
constexpr double kSimStep = 0.05;       // longest sleep on a simulated line

bool Vanished(int err) { return err == EIO || err == ENXIO || err == ENODEV || err == EBADF || err == EPIPE; }

bool Unavailable(int err) { return err == ENOENT || err == ENXIO || err == ENODEV || err == EBUSY || err == ENOTDIR; }

int OpenDevice(const std::string& device, int& err) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  struct termios t {};
  if (::tcgetattr(fd, &t) == 0) {
    // 1200 bit/s, 8 data bits, no parity, 1 stop bit; no flow control and
    // no wait for DSR, CTS or carrier (CLOCAL).
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B1200);
    ::cfsetospeed(&t, B1200);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
  }
  ::ioctl(fd, TIOCEXCL);  // no second open while this one lasts
  err = 0;
  return fd;
}

// "LCK..ttyS0" for /dev/ttyS0, "LCK..pts_3" for /dev/pts/3; a link such as
// /dev/serial/by-id/... is named after the device it leads to.
std::string LockName(const std::string& device) {
  char resolved[PATH_MAX];
  std::string path = ::realpath(device.c_str(), resolved) != nullptr ? resolved : device;
  if (path.rfind("/dev/", 0) == 0) path = path.substr(5);
  for (char& c : path) {
    if (c == '/') c = '_';
  }
  return "LCK.." + path;
}

// The process id a lock file holds (ten digits and a line end; an old
// binary one as four bytes); 0 when none can be read.
long LockHolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[32] = {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n == 4) {
    int binary = 0;
    std::memcpy(&binary, text, 4);
    if (binary > 0 && (text[0] < ' ' || text[1] < ' ' || text[2] < ' ' || text[3] < ' ')) return binary;
  }
  return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

ModemLines CannotOpen() {
  ModemLines lines;
  lines.cannot_open = true;
  return lines;
}

bool Alive(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

std::string DefaultLockFolder() {
  struct stat st {};
  if (::stat("/run/lock", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/run/lock", W_OK) == 0) return "/run/lock";
  std::string problem;
  return UserRuntimeFolder(problem);
}

// The far end hung up: a USB device unplugged, a pty's master closed.
bool HungUp(int fd) {
  struct pollfd pfd {fd, POLLIN, 0};
  return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLHUP) != 0;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::string LockFileName(const std::string& device) { return LockName(device); }

long LiveLockHolder(const std::string& lock_path) {
  const long holder = LockHolder(lock_path);
  return Alive(holder) ? holder : 0;
}

struct LinuxPorts::Port {
  int number = 0;
  std::string device;
  std::string sim_file;  // non-empty: a simulated line
  std::unique_ptr<SimLine> line;
  bool open = false;
  int fd = -1;         // data stream while open
  int status_fd = -1;  // status lines while not open
  double next_status_try = 0;
  bool no_status_lines = false;
  bool denied = false;  // the user may not open the device
  bool no_status_told = false;  // no_status_lines_found was called
  bool ever_open = false;       // opened for data at least once
  std::string not_opened;  // why the last open failed ("" once it opened)
  bool vanished = false;   // the device went away while open
  bool icount = true;  // TIOCGICOUNT works
  bool have_count = false;
  int last_rng = 0;
  bool ring_seen = false;  // RI was active at some look
  bool lost = false;      // open, but the device went away or stuck
  std::string lock_path;  // the lock file this program made, "" for none
  long held_by = 0;       // the process that held the port at the last try
};

LinuxPorts::LinuxPorts(Clock& clock, std::function<bool()> stop, std::string lock_dir)
    : clock_(clock), stop_(std::move(stop)), lock_dir_(std::move(lock_dir)) {
  const PortMap map = ReadPortMap([](const char* name) { return std::getenv(name); });
  map_problems_ = map.problems;
  for (int n = 1; n <= 4; ++n) {
    auto p = std::make_unique<Port>();
    p->number = n;
    const std::string& text = map.ports[n - 1].device;
    if (text.rfind("sim:", 0) == 0) {
      p->sim_file = text.substr(4);
    } else {
      p->device = text;
    }
    ports_.push_back(std::move(p));
  }
}

LinuxPorts::~LinuxPorts() {
  for (auto& p : ports_) {
    CloseFd(p->fd);
    CloseFd(p->status_fd);
    UnlockDevice(*p);
  }
}

std::string LinuxPorts::LoadSimLines(const SimLineLoader& load) {
  for (auto& p : ports_) {
    if (p->sim_file.empty() || p->line) continue;
    if (!load) return "TELVIGIL_COM" + std::to_string(p->number) + ": this program has no simulated lines";
    try {
      p->line = load(p->sim_file, clock_, p->number);
    } catch (const std::exception& e) {
      return "TELVIGIL_COM" + std::to_string(p->number) + "=sim:" + p->sim_file + ": " + e.what();
    }
    if (!p->line) return "TELVIGIL_COM" + std::to_string(p->number) + ": cannot read " + p->sim_file;
  }
  return {};
}

LinuxPorts::Port* LinuxPorts::Find(int port) const {
  return port >= 1 && port <= 4 ? ports_[static_cast<std::size_t>(port - 1)].get() : nullptr;
}

LinuxPorts::Port& LinuxPorts::At(int port, int place) {
  Port* p = Find(port);
  if (p == nullptr) throw DosError(kDeviceUnavailable, place, "COM" + std::to_string(port));
  return *p;
}

std::string LinuxPorts::DeviceOf(int port) const {
  const Port* p = Find(port);
  return p != nullptr ? p->device : std::string();
}

void LinuxPorts::UseDevice(int port, const std::string& device) {
  Port* p = Find(port);
  if (p == nullptr || p->open) return;
  CloseFd(p->status_fd);
  const int number = p->number;
  *p = Port{};
  p->number = number;
  p->device = device;
}

std::vector<std::string> LinuxPorts::PortsDenied() const {
  std::vector<std::string> names;
  for (const auto& p : ports_) {
    if (p->denied) names.push_back("COM" + std::to_string(p->number) + " (" + p->device + ")");
  }
  return names;
}

std::vector<std::string> LinuxPorts::EndReport() const {
  std::vector<std::string> lines = map_problems_;
  for (const auto& p : ports_) {
    const std::string name = "COM" + std::to_string(p->number) + " (" + p->device + ")";
    if (!p->not_opened.empty()) lines.push_back(name + " could not be opened: " + p->not_opened + ".");
    if (p->held_by > 0) lines.push_back(name + " is in use by process " + std::to_string(p->held_by) + "; it was not opened.");
    if (p->vanished) lines.push_back(name + " went away while in use.");
  }
  return lines;
}

std::vector<std::string> LinuxPorts::PortsWithoutStatusLines() const {
  std::vector<std::string> names;
  for (const auto& p : ports_) {
    if (p->no_status_lines && p->ever_open) names.push_back("COM" + std::to_string(p->number) + " (" + p->device + ")");
  }
  return names;
}

void LinuxPorts::LockDevice(Port& p) {
  const std::string folder = lock_dir_.empty() ? DefaultLockFolder() : lock_dir_;
  if (folder.empty()) return;  // nowhere to lock: TIOCEXCL still keeps others out
  const std::string path = folder + "/" + LockName(p.device);
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(::getpid()));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      const bool written = ::write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
      ::close(fd);
      if (!written) {
        ::unlink(path.c_str());
        return;
      }
      p.lock_path = path;
      p.held_by = 0;
      return;
    }
    if (errno != EEXIST) return;  // a folder we may not write: the open alone decides
    const long holder = LockHolder(path);
    if (Alive(holder) && holder != ::getpid()) {
      p.held_by = holder;
      throw DosError(kDeviceUnavailable, kPlaceOpen,
                     p.device + ": in use by process " + std::to_string(holder) + " (" + path + ")");
    }
    ::unlink(path.c_str());  // left by a program that is gone
  }
}

void LinuxPorts::UnlockDevice(Port& p) {
  if (p.lock_path.empty()) return;
  if (LockHolder(p.lock_path) == ::getpid()) ::unlink(p.lock_path.c_str());
  p.lock_path.clear();
}

void LinuxPorts::OpenPort(const std::string& open_text) {
  const int number = PortNumberOfOpenText(open_text);
  Port& p = At(number, kPlaceOpen);
  if (p.open) return;
  if (!p.sim_file.empty()) {
    if (!p.line) throw DosError(kDeviceUnavailable, kPlaceOpen, open_text);
    p.line->Opened();
    p.open = true;
    return;
  }
  LockDevice(p);
  int err = 0;
  const int fd = OpenDevice(p.device, err);
  if (fd < 0) {
    UnlockDevice(p);
    if (err == EBUSY) throw DosError(kDeviceUnavailable, kPlaceOpen, p.device + ": in use by another program");
    if (err == EACCES || err == EPERM) {
      p.denied = true;  // said at the end in words of its own
    } else {
      p.not_opened = std::strerror(err);
    }
    if (Unavailable(err)) throw DosError(kDeviceUnavailable, kPlaceOpen, p.device + ": " + std::strerror(err));
    throw DosError(DosErrorFromErrno(err), kPlaceOpen, p.device + ": " + std::strerror(err));
  }
  p.not_opened.clear();
  CloseFd(p.status_fd);  // one descriptor while open
  p.fd = fd;
  p.open = true;
  p.ever_open = true;
  p.lost = false;
  p.have_count = false;
  // A device without status lines is told at once, not only at the end.
  ModemLines lines;
  ReadLines(p, lines);
  if (p.no_status_lines && !p.no_status_told && no_status_lines_found) {
    p.no_status_told = true;
    no_status_lines_found("COM" + std::to_string(number) + " (" + p.device + ")");
  }
}

bool LinuxPorts::IsOpen(int port) {
  const Port* p = Find(port);
  return p != nullptr && p->open;
}

void LinuxPorts::Close(int port) {
  Port* p = Find(port);
  if (p == nullptr) return;
  if (trace != nullptr && p->open) trace->Closed(port, TraceName(*p));
  if (p->line && p->open) p->line->Closed();
  CloseFd(p->fd);
  UnlockDevice(*p);
  p->open = false;
  p->lost = false;
}

void LinuxPorts::Lost(Port& p, int place, const std::string& why) {
  // Unsent output would hold up the close for as long as the driver's
  // closing wait (30 s on a serial port).
  if (p.fd >= 0) ::tcflush(p.fd, TCOFLUSH);
  CloseFd(p.fd);
  p.lost = true;
  p.vanished = true;  // told at the end
  if (trace != nullptr) trace->Lost(p.number, p.device, why);
  throw DosError(kDeviceIo, place, p.device + ": " + why);
}

void LinuxPorts::Write(int port, const std::string& bytes) {
  Port& p = At(port, kPlaceWrite);
  if (!p.open) throw DosError(kBadFileNumber, kPlaceWrite, "COM" + std::to_string(port) + " is not open");
  if (p.lost) throw DosError(kDeviceIo, kPlaceWrite, p.device + ": device gone");
  if (trace != nullptr) trace->Sent(port, bytes);
  if (p.line) {
    p.line->Write(bytes);
    return;
  }
  std::size_t done = 0;
  double stuck_since = MonotonicSeconds();
  while (done < bytes.size()) {
    const ssize_t n = ::write(p.fd, bytes.data() + done, bytes.size() - done);
    const int err = errno;
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      stuck_since = MonotonicSeconds();
      continue;
    }
    if (n < 0 && err == EINTR) continue;
    if (n == 0 || err == EAGAIN) {
      if (MonotonicSeconds() - stuck_since > kStuckOutput) Lost(p, kPlaceWrite, "output does not drain");
      struct pollfd pfd {p.fd, POLLOUT, 0};
      ::poll(&pfd, 1, 100);  // the line drains at 120 characters a second
      if (stop_ && stop_()) throw DosError(kDeviceIo, kPlaceWrite, p.device + ": output stuck");
      continue;
    }
    if (n < 0 && !Vanished(err)) throw DosError(DosErrorFromErrno(err), kPlaceWrite, p.device);
    Lost(p, kPlaceWrite, "device gone");
  }
}

std::string LinuxPorts::ReadPort(int port) {
  Port& p = At(port, kPlaceRead);
  if (!p.open) throw DosError(kBadFileNumber, kPlaceRead, "COM" + std::to_string(port) + " is not open");
  if (p.line) return p.line->ReadWaiting();
  if (p.lost) throw DosError(kDeviceIo, kPlaceRead, p.device + ": device gone");
  std::string got;
  char buffer[1024];
  for (;;) {
    const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    // Raw with VMIN 0, a read of nothing is 0 rather than EAGAIN, and so
    // is every read of a device that hung up (unplugged): only poll tells.
    if (n == 0 && HungUp(p.fd)) Lost(p, kPlaceRead, "device gone");
    if (n == 0 || errno == EAGAIN) break;
    if (errno == EINTR) continue;
    if (!Vanished(errno)) throw DosError(DosErrorFromErrno(errno), kPlaceRead, p.device);
    Lost(p, kPlaceRead, "device gone");
  }
  return got;
}

int LinuxPorts::StatusFd(Port& p) {
  if (p.open) return p.fd;
  if (p.status_fd < 0 && MonotonicSeconds() >= p.next_status_try) {
    p.status_fd = ::open(p.device.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (p.status_fd < 0) p.next_status_try = MonotonicSeconds() + 1.0;
    p.have_count = false;
  }
  return p.status_fd;
}

bool LinuxPorts::ReadLines(Port& p, ModemLines& lines) {
  lines = ModemLines{};
  if (p.open && p.lost) throw DosError(kDeviceIo, kPlaceStatus, p.device + ": device gone");
  if (p.no_status_lines) return false;
  const int fd = StatusFd(p);
  if (fd < 0) {
    lines.cannot_open = true;
    return false;
  }
  int bits = 0;
  if (::ioctl(fd, TIOCMGET, &bits) == 0) {
    lines.ring = (bits & TIOCM_RI) != 0;
    lines.carrier = (bits & TIOCM_CD) != 0;
    if (lines.ring) p.ring_seen = true;
    return true;
  }
  const int err = errno;
  if (err == ENOTTY || err == EINVAL) {
    p.no_status_lines = true;
  } else if (Vanished(err)) {
    if (p.open) Lost(p, kPlaceStatus, "device gone");
    CloseFd(p.status_fd);
    p.next_status_try = MonotonicSeconds() + kRetryPause;
    lines.cannot_open = true;
  }
  return false;
}

ModemLines LinuxPorts::Status(int port) {
  Port* p = Find(port);
  if (p == nullptr) return {};
  if (!p->sim_file.empty()) return p->line ? p->line->Status() : CannotOpen();
  ModemLines lines;
  ReadLines(*p, lines);
  if (trace != nullptr) trace->Lines(port, lines, p->no_status_lines);
  lines.unavailable = p->no_status_lines;
  lines.ring_unsure = RingLineUnsure(p->device);
  lines.ring_seen = p->ring_seen || (p->have_count && p->last_rng > 0);
  return lines;
}


bool LinuxPorts::WaitText(int port, double deadline) {
  Port* p = Find(port);
  double tend_at = before_wait ? -1.0 : 1e300;
  for (;;) {
    if (p == nullptr || !p->open) return false;
    const double now = clock_.Now();
    if (before_wait && now >= tend_at) tend_at = now + before_wait();
    double wait = std::min(deadline, std::max(tend_at, now + 0.001)) - now;
    if (deadline - now <= 0) wait = 0;
    if (p->line) {
      if (p->line->TextWaiting()) return true;
      if (wait <= 0) return false;
      SleepMonotonic(std::min({wait, kSimStep, std::max(0.001, p->line->NextChange() - now)}));
      continue;
    }
    if (p->fd < 0) {
      if (wait <= 0) return false;
      SleepMonotonic(std::min(wait, kRetryPause));
      ReadWaiting(port);  // reopens a vanished device
      continue;
    }
    struct pollfd pfd {p->fd, POLLIN, 0};
    const int ms = wait <= 0 ? 0 : static_cast<int>(std::min(wait, kRetryPause) * 1000.0) + 1;
    const int n = ::poll(&pfd, 1, ms);
    if (n > 0) return true;  // text, or a device gone that the next read notices
    if (n < 0 && errno != EINTR) return false;
    if (wait <= 0 || (stop_ && stop_())) return false;
  }
}

bool LinuxPorts::RingEdgeCounted(Port& p) {
  if (!p.icount || p.no_status_lines) return false;
  const int fd = p.open ? p.fd : p.status_fd;
  if (fd < 0) return false;
  struct serial_icounter_struct counts {};
  if (::ioctl(fd, TIOCGICOUNT, &counts) != 0) {
    if (errno == ENOTTY || errno == EINVAL) p.icount = false;
    return false;
  }
  const bool counted = p.have_count && counts.rng != p.last_rng;
  p.last_rng = counts.rng;
  p.have_count = true;
  return counted;
}

double LinuxPorts::NextRingCheck(int port) {
  const double now = clock_.Now();
  const Port* p = Find(port);
  if (p == nullptr) return now + 1e9;
  if (!p->sim_file.empty()) {
    if (!p->line) return now + 1e9;
    const double next = p->line->NextChange();
    return next < now ? now : next;
  }
  if (p->no_status_lines) return now + 1e9;
  return now + kIdleRingPoll;
}

double LinuxPorts::WaitRing(int port, bool active, double deadline) {
  double tend_at = before_wait ? clock_.Now() + before_wait() : 1e300;
  Port* found = Find(port);
  if (found == nullptr) {
    clock_.SleepUntil(deadline);
    return clock_.Now();
  }
  Port& p = *found;
  RingEdgeCounted(p);  // count from here on
  // A device's edge came between the last look that did not see it and the
  // one that did: the middle halves the error of a poll, and a poll late
  // under load costs half its lateness. A simulated line's changes come on
  // time to the microsecond.
  double looked = -1;
  const auto edge_time = [&](double now) { return looked < 0 || !p.sim_file.empty() ? now : (looked + now) / 2; };
  for (;;) {
    const double now = clock_.Now();
    if (Status(port).ring == active) return edge_time(now);
    if (active && RingEdgeCounted(p)) {
      if (trace != nullptr) trace->RingCounted(port);
      return edge_time(now);
    }
    looked = now;
    if (now >= deadline) return now;
    if (stop_ && stop_()) return now;
    if (now >= tend_at) tend_at = now + before_wait();
    double step = p.sim_file.empty() ? (p.no_status_lines ? kRetryPause : kRingPoll) : NextRingCheck(port) - now;
    if (step > deadline - now) step = deadline - now;
    if (!p.sim_file.empty() && step > kSimStep) step = kSimStep;
    if (step > kRetryPause) step = kRetryPause;  // look at the stop request now and then
    if (step > tend_at - now) step = tend_at - now;
    if (step < 0.001) step = 0.001;
    SleepMonotonic(step);
  }
}

// The trace sees each open, each piece of text read, by these two.
void LinuxPorts::Open(const std::string& open_text) {
  const int number = PortNumberOfOpenText(open_text);
  const Port* p = Find(number);
  const bool was_open = p != nullptr && p->open;
  try {
    OpenPort(open_text);
  } catch (const DosError& e) {
    if (trace != nullptr && p != nullptr) trace->NotOpened(number, e.detail());  // the detail names the device
    throw;
  }
  if (trace == nullptr || was_open) return;
  trace->Opened(number, TraceName(*p));
  if (p->no_status_lines) trace->Lines(number, ModemLines{}, true);  // found as it opened
}

std::string LinuxPorts::ReadWaiting(int port) {
  std::string got = ReadPort(port);
  if (trace != nullptr) trace->Received(port, got);
  return got;
}

std::string LinuxPorts::TraceName(const Port& p) { return p.sim_file.empty() ? p.device : "sim:" + p.sim_file; }

}  // namespace tv::host
