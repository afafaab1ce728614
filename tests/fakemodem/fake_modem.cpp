/*
 * Puts a simulated modem line behind a pseudo-terminal and pumps it on the caller's thread. Run
 * cuts its time into short slices for Serve, which hands bytes from the pty master to the SimLine,
 * writes the line's answers back and has Publish copy ring and carrier into the mapped LinesState.
 * Plug makes a new line and pty each time and Unplug takes them down, while the mapping lasts as
 * long as the object.
 */
#include "tests/fakemodem/fake_modem.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <new>
#include <stdexcept>

#include "platform/sim/sim.h"

namespace tv::fake {

namespace {

constexpr double kLook = 0.005;  // between two looks at `done`

}  // namespace

FakeModem::FakeModem(const std::string& folder, const std::string& scenario_text, bool status_lines)
    : folder_(folder), link_(folder + "/modem"), lines_path_(folder + "/modem.lines"), status_lines_(status_lines) {
  const int fd = ::open(lines_path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::ftruncate(fd, sizeof(LinesState)) != 0) throw std::runtime_error("fake modem: " + lines_path_);
  void* map = ::mmap(nullptr, sizeof(LinesState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) throw std::runtime_error("fake modem: cannot map " + lines_path_);
  // Starts the lifetime of the atomics in the mapped memory. The magic follows, since the
  // preloaded library refuses a map without it.
  state_ = new (map) LinesState();
  state_->magic = kLinesMagic;
  Plug(scenario_text);
}

FakeModem::~FakeModem() {
  Unplug();
  if (state_ != nullptr) ::munmap(state_, sizeof(LinesState));
}

void FakeModem::Plug(const std::string& scenario_text) {
  Unplug();
  ++plugs_;
  const std::string scenario = folder_ + "/modem" + std::to_string(plugs_) + ".scn";
  std::ofstream(scenario) << scenario_text;
  line_ = sim::LoadSimLine(scenario, clock_, 1);
  started_ = false;
  received_.clear();
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("fake modem: no pty");
  const std::string slave_name = ::ptsname(master_);
  slave_ = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  ::fstat(slave_, &st);
  // The name moves in one step, as a device node appears.
  const std::string fresh = link_ + ".new";
  ::unlink(fresh.c_str());
  if (::symlink(slave_name.c_str(), fresh.c_str()) != 0 || ::rename(fresh.c_str(), link_.c_str()) != 0) {
    throw std::runtime_error("fake modem: cannot link " + link_);
  }
  // No set of line bits equals -1, so the Publish below always stores. It then compares against
  // DSR and CTS alone, so plugging in counts no edge.
  bits_ = -1;
  state_->rdev.store(status_lines_ ? st.st_rdev : 0);
  Publish();
}

void FakeModem::Unplug() {
  // Plug and the destructor both call this unconditionally; without an open pty there is nothing
  // to undo.
  if (master_ < 0) return;
  // The name first: the freed pty number may soon be someone else's.
  ::unlink(link_.c_str());
  // Cleared before the sequence moves: a woken TIOCMIWAIT looks the device up again and must find
  // it gone to end with EIO.
  state_->rdev.store(0);
  state_->bits.store(0);
  state_->sequence.fetch_add(1);
  ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&state_->sequence), FUTEX_WAKE, 1 << 30, nullptr, nullptr, 0);
  ::close(master_);
  ::close(slave_);
  master_ = slave_ = -1;
  line_.reset();
}

// The line's status as the pty's lines; DSR and CTS on, as a powered modem
// has them.
void FakeModem::Publish() {
  if (!line_ || !status_lines_) return;
  // Before its first command the line has not begun: idle.
  const ModemLines now = started_ ? line_->Status() : ModemLines{};
  const int bits = TIOCM_DSR | TIOCM_CTS | (now.ring ? TIOCM_RI : 0) | (now.carrier ? TIOCM_CD : 0);
  if (bits == bits_) return;
  const int before = bits_ < 0 ? TIOCM_DSR | TIOCM_CTS : bits_;
  bits_ = bits;
  const int changed = before ^ bits;
  state_->bits.store(bits);
  if ((changed & TIOCM_RI) != 0) {
    // Two bursts make four edges in the log but raise rng by 2.
    if (!now.ring) state_->rng.fetch_add(1);  // the 8250 counts the trailing edge
    const int n = state_->edges.load();
    // The log wraps: with 256 edges already stored, the next one overwrites slot 0. The count is
    // stored after the record, so a reader who sees the new count finds the edge written.
    state_->edge[n % kEdgeLog] = EdgeRecord{host::MonotonicSeconds(), now.ring ? 1 : 0};
    state_->edges.store(n + 1);
  }
  if ((changed & TIOCM_CD) != 0) state_->dcd.fetch_add(1);
  // Raised after the counters. A waiter reads the sequence first and the counters second, so a
  // change in between makes its futex wait return at once instead of sleeping through it.
  state_->sequence.fetch_add(1);
  ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&state_->sequence), FUTEX_WAKE, 1 << 30, nullptr, nullptr, 0);
}

void FakeModem::Serve(double until) {
  // With nothing plugged in the slice is slept away, so Run keeps its time and goes on checking
  // `done`.
  if (master_ < 0) {
    host::SleepMonotonic(std::max(0.0, until - clock_.Now()));
    return;
  }
  const double now = clock_.Now();
  // Ends at the slice's end or the line's next change, whichever is sooner, and never below zero
  // when that change is overdue. A wait of 0.005 becomes 0 s and about 5000000 ns.
  const double wait = std::max(0.0, std::min(until, line_->NextChange()) - now);
  struct pollfd pfd {master_, POLLIN, 0};
  struct timespec span {};
  span.tv_sec = static_cast<time_t>(wait);
  span.tv_nsec = static_cast<long>((wait - std::floor(wait)) * 1e9);
  if (::ppoll(&pfd, 1, &span, nullptr) > 0 && (pfd.revents & POLLIN) != 0) {
    char buffer[512];
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      const std::string bytes(buffer, static_cast<std::size_t>(n));
      if (!started_) {
        started_ = true;
        line_->Opened();  // its times count from here
      }
      received_ += bytes;
      line_->Write(bytes);
    }
  }
  const std::string out = line_->ReadWaiting();
  if (!out.empty()) {
    const ssize_t ignored = ::write(master_, out.data(), out.size());
    (void)ignored;
  }
  Publish();
}

bool FakeModem::Run(const std::function<bool()>& done, double seconds) {
  const double end = clock_.Now() + seconds;
  for (;;) {
    // Checked before the time, so a condition already true wins even with zero seconds. An empty
    // `done` just serves until the time is up.
    if (done && done()) return true;
    const double now = clock_.Now();
    if (now >= end) return false;
    Serve(std::min(end, now + kLook));
  }
}

}  // namespace tv::fake
