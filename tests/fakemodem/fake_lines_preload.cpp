// LD_PRELOAD library, built for the tests only: TIOCMGET, TIOCMIWAIT and
// TIOCGICOUNT on the fake modem's pseudo-terminal are answered from the
// fake's shared state (TELVIGIL_FAKE_LINES); every other ioctl, and these
// on any other descriptor, go to the C library.

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <string>

#include "tests/fakemodem/fake_lines.h"

namespace {

using tv::fake::LinesState;

using IoctlFunction = int (*)(int, unsigned long, ...);

IoctlFunction RealIoctl() {
  static IoctlFunction real = reinterpret_cast<IoctlFunction>(::dlsym(RTLD_NEXT, "ioctl"));
  return real;
}

// The state the setting names now: a program may set it after it started
// (a benchmark with one fake after another), so a name not yet there, or
// another than before, is looked up again.
LinesState* State() {
  static std::string mapped_path;
  static LinesState* state = nullptr;
  const char* path = std::getenv("TELVIGIL_FAKE_LINES");
  if (path == nullptr) return nullptr;
  if (state != nullptr && mapped_path == path) return state;
  if (state != nullptr) ::munmap(state, sizeof(LinesState));
  state = nullptr;
  mapped_path.clear();
  const int fd = ::open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  void* map = ::mmap(nullptr, sizeof(LinesState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return nullptr;
  state = static_cast<LinesState*>(map);
  if (state->magic != tv::fake::kLinesMagic) {
    ::munmap(map, sizeof(LinesState));
    state = nullptr;
    return nullptr;
  }
  mapped_path = path;
  return state;
}

// The fake's device, now: its lines are the fake's.
LinesState* FakeFor(int fd) {
  LinesState* s = State();
  if (s == nullptr) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return nullptr;
  const std::uint64_t rdev = s->rdev.load();
  return rdev != 0 && st.st_rdev == rdev ? s : nullptr;
}

void Counts(const LinesState& s, serial_icounter_struct& c) {
  c = serial_icounter_struct{};
  c.rng = s.rng.load();
  c.dcd = s.dcd.load();
  c.dsr = s.dsr.load();
  c.cts = s.cts.load();
}

// As the serial core does: wakes when a counter of the lines in `mask`
// moved (so RI only at a ring's trailing edge), or EIO when the device goes.
int WaitLines(LinesState& s, int fd, unsigned long mask) {
  serial_icounter_struct before{};
  Counts(s, before);
  for (;;) {
    const std::uint32_t seen = s.sequence.load();
    serial_icounter_struct now{};
    Counts(s, now);
    if (((mask & TIOCM_RNG) && now.rng != before.rng) || ((mask & TIOCM_CD) && now.dcd != before.dcd) ||
        ((mask & TIOCM_DSR) && now.dsr != before.dsr) || ((mask & TIOCM_CTS) && now.cts != before.cts)) {
      return 0;
    }
    if (FakeFor(fd) == nullptr) {
      errno = EIO;
      return -1;
    }
    struct timespec span {1, 0};  // looks at the device again now and then
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&s.sequence), FUTEX_WAIT, seen, &span, nullptr, 0);
  }
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (request == TIOCMGET || request == TIOCMIWAIT || request == TIOCGICOUNT) {
    if (LinesState* s = FakeFor(fd)) {
      if (request == TIOCMGET) {
        *static_cast<int*>(arg) = s->bits.load();
        return 0;
      }
      if (request == TIOCGICOUNT) {
        Counts(*s, *static_cast<serial_icounter_struct*>(arg));
        return 0;
      }
      return WaitLines(*s, fd, reinterpret_cast<unsigned long>(arg));
    }
  }
  return RealIoctl()(fd, request, arg);
}
