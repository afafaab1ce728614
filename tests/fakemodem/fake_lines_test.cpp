// The preloaded library on its own: a pseudo-terminal gets the fake's
// status lines as a serial driver gives them (TIOCMGET the levels,
// TIOCGICOUNT the counts, TIOCMIWAIT a wait for a count to move, a ring
// counted at its trailing edge as the 8250 counts it), every other
// descriptor keeps its own answers, and a wait ends when the device goes.
// ctest runs this with the library preloaded.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/serial.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "tests/fakemodem/fake_modem.h"
#include "tests/support/scratch_directory.h"

namespace tv::fake {
namespace {

class FakeLines : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("LD_PRELOAD") == nullptr) GTEST_SKIP() << "runs with the fake lines library preloaded (ctest)";
  }
  test::ScratchDirectory dir_{"telvigil-fakelines"};
};

TEST_F(FakeLines, APtyGetsTheLinesOfASerialDriver) {
  // Bursts of 0.3 s from 0.2 s after the modem's first byte.
  FakeModem fake(dir_.path().string(), "cadence X 0.3 0.5\nat +0.2 ring X 2\n");
  ::setenv("TELVIGIL_FAKE_LINES", fake.lines_file().c_str(), 1);
  const int fd = ::open(fake.device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  int bits = 0;
  ASSERT_EQ(::ioctl(fd, TIOCMGET, &bits), 0);
  EXPECT_EQ(bits, TIOCM_DSR | TIOCM_CTS);

  std::atomic<bool> woke{false};
  double woke_at = 0;
  int wait_result = -1, bits_then = 0;
  serial_icounter_struct counts{};
  const double start = host::MonotonicSeconds();
  std::thread waiter([&] {
    wait_result = ::ioctl(fd, TIOCMIWAIT, TIOCM_RNG);
    woke_at = host::MonotonicSeconds() - start;
    ::ioctl(fd, TIOCGICOUNT, &counts);
    ::ioctl(fd, TIOCMGET, &bits_then);
    woke = true;
  });
  ASSERT_EQ(::write(fd, "AT\r", 3), 3);  // the line begins
  const bool done = fake.Run([&] { return woke.load(); }, 5);
  waiter.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(wait_result, 0);
  EXPECT_NEAR(woke_at, 0.5, 0.1) << "woke at the leading edge, not the trailing one";
  EXPECT_EQ(counts.rng, 1);
  EXPECT_EQ(bits_then & TIOCM_RI, 0);
  EXPECT_NE(bits_then & TIOCM_DSR, 0);

  // While the second burst rings, RI is on.
  ASSERT_TRUE(fake.Run([&] {
    int now = 0;
    return ::ioctl(fd, TIOCMGET, &now) == 0 && (now & TIOCM_RI) != 0;
  }, 3));

  // Another descriptor (a pty of its own) answers for itself: no lines.
  const int other = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  errno = 0;
  EXPECT_NE(::ioctl(other, TIOCMGET, &bits), 0);
  EXPECT_TRUE(errno == ENOTTY || errno == EINVAL) << errno;
  ::close(other);

  // Unplugged while a wait runs: the wait ends with EIO.
  std::atomic<bool> ended{false};
  int gone_result = 0, gone_errno = 0;
  std::thread gone([&] {
    gone_result = ::ioctl(fd, TIOCMIWAIT, TIOCM_CD);
    gone_errno = errno;
    ended = true;
  });
  fake.Run(nullptr, 0.1);
  fake.Unplug();
  for (int i = 0; i < 300 && !ended; ++i) host::SleepMonotonic(0.01);
  gone.join();
  EXPECT_EQ(gone_result, -1);
  EXPECT_EQ(gone_errno, EIO);
  ::close(fd);
}

}  // namespace
}  // namespace tv::fake
