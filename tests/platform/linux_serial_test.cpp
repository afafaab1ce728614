// The serial port's data path and status lines over a pseudo-terminal: the
// port opens the pty's far end as its device, as a user's
// TELVIGIL_COM1=/dev/pts/N would.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/linux/devices.h"
#include "platform/linux/trace.h"
#include "platform/sim/sim.h"

namespace tv::host {
namespace {

constexpr const char* kOpenText = "COM1:1200,n,8,1,DS,CS,CD";

class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    device_ = ::ptsname(master_);
    ::setenv("TELVIGIL_COM1", device_.c_str(), 1);
    ::setenv("TELVIGIL_COM2", "/dev/telvigil-no-such-port", 1);
    char tmpl[] = "/tmp/tv-serial-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    ::unsetenv("TELVIGIL_COM1");
    ::unsetenv("TELVIGIL_COM2");
    const std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // "LCK..pts_3" for /dev/pts/3, in the test's own lock folder.
  std::string LockFile() const {
    std::string name = device_.substr(5);
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    return dir_ + "/LCK.." + name;
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // A new pseudo-terminal whose far end the link at `link` names.
  int NewPtyBehind(const std::string& link) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    ::grantpt(master);
    ::unlockpt(master);
    ::unlink(link.c_str());
    EXPECT_EQ(::symlink(::ptsname(master), link.c_str()), 0);
    return master;
  }
  // What the "modem" (the pty's master side) received, waiting up to 2 s
  // for `want` bytes.
  std::string ModemReceives(std::size_t want) {
    std::string got;
    for (int i = 0; i < 200 && got.size() < want; ++i) {
      struct pollfd pfd {master_, POLLIN, 0};
      if (::poll(&pfd, 1, 10) > 0) {
        char buffer[256];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return got;
  }
  std::string PortReceives(LinuxPorts& ports, std::size_t want) {
    std::string got;
    for (int i = 0; i < 200 && got.size() < want; ++i) {
      got += ports.ReadWaiting(1);
      if (got.size() < want) SleepMonotonic(0.01);
    }
    return got;
  }

  int master_ = -1;
  std::string device_;
  std::string dir_;  // the lock folder, and room for links
  LinuxClock clock_;
};

TEST_F(PtyPort, CommandGoesOutAndReplyComesBack) {
  LinuxPorts ports(clock_, nullptr, dir_);
  EXPECT_EQ(ports.DeviceOf(1), device_);
  EXPECT_FALSE(ports.IsOpen(1));
  ports.Open(kOpenText);
  EXPECT_TRUE(ports.IsOpen(1));
  EXPECT_EQ(ports.ReadWaiting(1), "");  // nothing there: no wait, no error
  ports.Write(1, "ATZ\r");
  EXPECT_EQ(ModemReceives(4), "ATZ\r");  // raw: no CR to LF, no echo
  ASSERT_EQ(::write(master_, "\r\nOK\r\n", 6), 6);
  EXPECT_EQ(PortReceives(ports, 6), "\r\nOK\r\n");
  ports.Close(1);
  EXPECT_FALSE(ports.IsOpen(1));
}

// A long wait (a sleep, a ring or text wait during a call) calls back as
// often as the machine asks, so that an event command past its time is
// ended on time there too, not when the wait is over.
TEST_F(PtyPort, LongWaitsCallBackAsOftenAsAsked) {
  LinuxPorts ports(clock_, nullptr, dir_);
  ports.Open(kOpenText);
  std::vector<double> calls;
  const auto every_tenth = [&] {
    calls.push_back(MonotonicSeconds());
    return 0.1;
  };
  clock_.before_wait = every_tenth;
  ports.before_wait = every_tenth;
  const std::vector<std::function<void()>> waits = {
      [&] { clock_.Sleep(0.5); },
      [&] { ports.WaitRing(1, true, clock_.Now() + 0.5); },
      [&] { ports.WaitText(1, clock_.Now() + 0.5); },
  };
  for (std::size_t i = 0; i < waits.size(); ++i) {
    calls.clear();
    const double start = MonotonicSeconds();
    waits[i]();
    SCOPED_TRACE(i);
    ASSERT_GE(calls.size(), 4u);
    EXPECT_LT(calls.front() - start, 0.05);
    for (std::size_t k = 1; k < calls.size(); ++k) EXPECT_LT(calls[k] - calls[k - 1], 0.2);
  }
  clock_.before_wait = nullptr;
  ports.Close(1);
}

TEST_F(PtyPort, NoStatusLinesAreToldWhenThePortOpens) {
  LinuxPorts ports(clock_, nullptr);
  std::vector<std::string> told;
  ports.no_status_lines_found = [&told](const std::string& port) { told.push_back(port); };
  ports.Open(kOpenText);
  EXPECT_EQ(told, std::vector<std::string>{"COM1 (" + device_ + ")"});  // before any ring is looked for
  ports.Close(1);
  ports.Open(kOpenText);
  EXPECT_EQ(told.size(), 1u);  // once
}

TEST_F(PtyPort, NoStatusLinesReadsAsNeverRingingAndIsReported) {
  LinuxPorts ports(clock_, nullptr, dir_);
  // Not open: the status comes from a descriptor of its own.
  const ModemLines closed = ports.Status(1);
  EXPECT_FALSE(closed.ring);
  EXPECT_FALSE(closed.carrier);
  EXPECT_TRUE(closed.unavailable);
  EXPECT_FALSE(closed.cannot_open);
  EXPECT_TRUE(ports.Status(2).cannot_open);
  // Only looked at while closed (a carrier watch): no ring warning.
  EXPECT_TRUE(ports.PortsWithoutStatusLines().empty());
  ports.Open(kOpenText);
  EXPECT_FALSE(ports.Status(1).ring);
  ASSERT_EQ(ports.PortsWithoutStatusLines().size(), 1u);
  EXPECT_EQ(ports.PortsWithoutStatusLines()[0], "COM1 (" + device_ + ")");
  // Waiting for the ring to end returns at once; waiting for it to start
  // runs to the deadline.
  const double start = clock_.Now();
  EXPECT_LT(ports.WaitRing(1, false, start + 5) - start, 0.5);
  const double end = ports.WaitRing(1, true, start + 0.05);
  EXPECT_GE(end, start + 0.05);
  EXPECT_LT(end, start + 1.0);
  // Reading the status took no received character.
  ASSERT_EQ(::write(master_, "RING", 4), 4);
  EXPECT_FALSE(ports.Status(1).ring);
  EXPECT_EQ(PortReceives(ports, 4), "RING");
}

TEST_F(PtyPort, MissingDeviceIsDeviceUnavailable) {
  LinuxPorts ports(clock_, nullptr, dir_);
  for (const char* text : {"COM2:1200,n,8,1,DS,CS,CD", "LPT1:", "COM5:1200"}) {
    try {
      ports.Open(text);
      ADD_FAILURE() << text << " opened";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number(), kDeviceUnavailable) << text;
    }
  }
  EXPECT_FALSE(ports.Status(2).ring);  // a missing port reads all off
  // The device path and the reason, for the report at the end.
  EXPECT_EQ(ports.EndReport(), std::vector<std::string>{
                                   "COM2 (/dev/telvigil-no-such-port) could not be opened: No such file or directory."});
}

// Unplugged while open: every use of the port says so at once (57), with
// nothing retried inside, so the caller's clock and keys go on; once the
// device is back, closing and opening the port again makes it work.
TEST_F(PtyPort, VanishedDeviceIsTheCallersDeviceErrorAtOnce) {
  const std::string link = dir_ + "/modem";
  ::close(master_);
  master_ = NewPtyBehind(link);
  ::setenv("TELVIGIL_COM1", link.c_str(), 1);
  // A Write that waited for the device would end only when asked to stop.
  const double start = MonotonicSeconds();
  LinuxPorts ports(clock_, [&] { return MonotonicSeconds() - start > 3.0; }, dir_);
  ports.Open(kOpenText);
  ::close(master_);  // the adapter is unplugged
  master_ = -1;
  const std::function<void()> uses[] = {
      [&] { ports.Write(1, "ATX4S0=0E0Q1\r"); },
      [&] { ports.ReadWaiting(1); },
      [&] { ports.Status(1); },
      [&] { ports.Write(1, "ATZ\r"); },
  };
  for (std::size_t i = 0; i < std::size(uses); ++i) {
    SCOPED_TRACE(i);
    const double before = MonotonicSeconds();
    try {
      uses[i]();
      ADD_FAILURE() << "used a vanished device";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number(), kDeviceIo);
    }
    EXPECT_LT(MonotonicSeconds() - before, 0.5);
  }
  EXPECT_TRUE(ports.IsOpen(1));
  ports.Close(1);
  // Back (a new device node behind the same name): open again and go on.
  master_ = NewPtyBehind(link);
  ports.Open(kOpenText);
  ports.Write(1, "ATZ\r");
  EXPECT_EQ(ModemReceives(4), "ATZ\r");
  EXPECT_EQ(ports.EndReport(), std::vector<std::string>{"COM1 (" + link + ") went away while in use."});
}

// A device that hung up (unplugged) reads as nothing at all, as a quiet
// one does in raw mode: the first read after it, or after a wait for text
// (which ends at once), must still find it gone, not only the next command.
TEST_F(PtyPort, HungUpDeviceIsFoundByTheFirstRead) {
  const std::function<void(LinuxPorts&)> uses[] = {
      [](LinuxPorts& ports) { ports.ReadWaiting(1); },
      [&](LinuxPorts& ports) {
        ports.WaitText(1, clock_.Now() + 5);
        ports.ReadWaiting(1);
      },
  };
  for (std::size_t i = 0; i < std::size(uses); ++i) {
    SCOPED_TRACE(i);
    const std::string link = dir_ + "/modem";
    if (master_ >= 0) ::close(master_);
    master_ = NewPtyBehind(link);
    ::setenv("TELVIGIL_COM1", link.c_str(), 1);
    LinuxPorts ports(clock_, nullptr, dir_);
    ports.Open(kOpenText);
    ::close(master_);
    master_ = -1;
    const double before = MonotonicSeconds();
    try {
      uses[i](ports);
      ADD_FAILURE() << "a hung-up device was not found gone";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number(), kDeviceIo);
    }
    EXPECT_LT(MonotonicSeconds() - before, 0.5);
    EXPECT_EQ(ports.EndReport(), std::vector<std::string>{"COM1 (" + link + ") went away while in use."});
  }
}

// TELVIGIL_TRACE: what went over the port, in order, with the device; an
// open that fails says why.
TEST_F(PtyPort, TraceHasTheOpenTheCommandTheTextAndTheClose) {
  LinuxPorts ports(clock_, nullptr, dir_);
  DeviceTrace trace(clock_);
  std::string problem;
  ASSERT_TRUE(trace.Open(dir_ + "/trace.txt", problem)) << problem;
  ports.trace = &trace;
  ports.Open(kOpenText);
  ports.Write(1, "ATZ\r");
  EXPECT_EQ(ModemReceives(4), "ATZ\r");
  ASSERT_EQ(::write(master_, "ATZ\r\r\nOK\r\n", 10), 10);
  EXPECT_EQ(PortReceives(ports, 10), "ATZ\r\r\nOK\r\n");
  ports.Close(1);
  EXPECT_THROW(ports.Open("COM2:1200,n,8,1,DS,CS,CD"), DosError);
  std::vector<std::string> events;
  std::ifstream in(dir_ + "/trace.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.size() > 13 && line[2] == ':') events.push_back(line.substr(13));  // after "HH:MM:SS.mmm "
  }
  EXPECT_EQ(events, (std::vector<std::string>{
                        "COM1 OPEN " + device_, "COM1 NO STATUS LINES", "COM1 > ATZ", "COM1 < ATZ", "COM1 < OK",
                        "COM1 CLOSE " + device_,
                        "COM2 NOT OPENED /dev/telvigil-no-such-port: No such file or directory"}));
}

// Output that stops draining (nobody reads the far end) is a device error
// after a bounded wait, not a hang.
TEST_F(PtyPort, OutputThatDoesNotDrainIsADeviceError) {
  LinuxPorts ports(clock_, nullptr, dir_);
  ports.Open(kOpenText);
  const double start = MonotonicSeconds();
  try {
    for (int i = 0; i < 1000; ++i) ports.Write(1, std::string(1024, 'A'));
    ADD_FAILURE() << "a megabyte went to a pty nobody reads";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), kDeviceIo);
  }
  EXPECT_LT(MonotonicSeconds() - start, 5.0);
}

// The lock file other serial programs look for: the open port's process id
// in it while open, gone when closed; a live holder's lock makes the port
// one that cannot be opened (68), naming the holder; a dead holder's lock
// is taken over.
TEST_F(PtyPort, OpenPortIsLockedAndALiveHolderKeepsOthersOut) {
  {
    LinuxPorts ports(clock_, nullptr, dir_);
    ports.Open(kOpenText);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%10ld\n", static_cast<long>(::getpid()));
    EXPECT_EQ(ReadAll(LockFile()), expected);
    ports.Close(1);
    EXPECT_NE(::access(LockFile().c_str(), F_OK), 0) << "lock left after close";
  }
  const long parent = static_cast<long>(::getppid());  // alive while the test runs
  char held[16];
  std::snprintf(held, sizeof held, "%10ld\n", parent);
  WriteAll(LockFile(), held);
  {
    LinuxPorts ports(clock_, nullptr, dir_);
    try {
      ports.Open(kOpenText);
      ADD_FAILURE() << "opened a port another process holds";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number(), kDeviceUnavailable);
      EXPECT_NE(e.detail().find("in use by process " + std::to_string(parent)), std::string::npos) << e.detail();
    }
    EXPECT_FALSE(ports.IsOpen(1));
    EXPECT_EQ(ports.EndReport(), std::vector<std::string>{"COM1 (" + device_ + ") is in use by process " +
                                                          std::to_string(parent) + "; it was not opened."});
    EXPECT_EQ(ReadAll(LockFile()), held) << "someone else's lock was touched";
  }
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);  // a process that is gone
  std::snprintf(held, sizeof held, "%10ld\n", static_cast<long>(child));
  WriteAll(LockFile(), held);
  LinuxPorts ports(clock_, nullptr, dir_);
  ports.Open(kOpenText);
  EXPECT_TRUE(ports.IsOpen(1));
  EXPECT_TRUE(ports.EndReport().empty());
}

}  // namespace
}  // namespace tv::host

namespace tv::host {
namespace {

// TELVIGIL_COMn=sim:FILE: the simulated modem and line on the wall clock,
// loaded as the entry point loads them.
std::unique_ptr<SimLine> LoadLine(const std::string& path, Clock& clock, int port) {
  return sim::LoadSimLine(path, clock, port);
}

class SimPort : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tv-simport-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    ::unsetenv("TELVIGIL_COM3");
    const std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string dir_;
  LinuxClock clock_;
};

TEST_F(SimPort, RingsInRealTimeAndAnswersCommands) {
  const std::string file = dir_ + "/line.scn";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("start 1996-07-04 14:00:00\nat +1 ring LL 1\n", f);
    std::fclose(f);
  }
  ::setenv("TELVIGIL_COM3", ("sim:" + file).c_str(), 1);
  LinuxPorts ports(clock_, nullptr);
  ASSERT_EQ(ports.LoadSimLines(LoadLine), "");
  EXPECT_EQ(ports.DeviceOf(3), "");
  ports.Open("COM3:1200,n,8,1,DS,CS,CD");
  const double start = clock_.Now();
  EXPECT_FALSE(ports.Status(3).ring);
  const double rang = ports.WaitRing(3, true, start + 5);
  EXPECT_TRUE(ports.Status(3).ring);
  EXPECT_NEAR(rang - start, 1.0, 0.3);
  ports.Write(3, "ATH\r");
  std::string reply;
  for (int i = 0; i < 300 && reply.find("OK") == std::string::npos; ++i) {
    reply += ports.ReadWaiting(3);
    SleepMonotonic(0.01);
  }
  EXPECT_NE(reply.find("OK"), std::string::npos) << reply;
  EXPECT_TRUE(ports.PortsWithoutStatusLines().empty());
}

// A line in sessions: each opening of the port plays the next session from
// its start, and the line is silent while the port is closed (the Linux
// ports tell the line when the port closes).
TEST_F(SimPort, ALineInSessionsPlaysTheNextSessionAtEachOpening) {
  const std::string file = dir_ + "/line.scn";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("cadence LONG 0.6 1.0\ncadence SHORT 0.2 1.0\n"
               "session\nat +0.2 ring LONG 1\nat +1.2 carrier on\n"
               "session\nat +0.2 ring SHORT 1\nat +1.2 carrier on\n", f);
    std::fclose(f);
  }
  ::setenv("TELVIGIL_COM3", ("sim:" + file).c_str(), 1);
  LinuxPorts ports(clock_, nullptr);
  ASSERT_EQ(ports.LoadSimLines(LoadLine), "");
  for (const double burst : {0.6, 0.2, 0.6}) {
    ports.Open("COM3:1200,n,8,1,DS,CS,CD");
    const double start = clock_.Now();
    const double rang = ports.WaitRing(3, true, start + 2);
    EXPECT_NEAR(rang - start, 0.2, 0.1);
    const double ended = ports.WaitRing(3, false, rang + 2);
    EXPECT_NEAR(ended - rang, burst, 0.1);
    ports.Close(3);
    clock_.Sleep(start + 1.4 - clock_.Now());
    EXPECT_FALSE(ports.Status(3).carrier) << "the closed port's line goes on";
  }
}

TEST_F(SimPort, UnreadableLineFileIsReported) {
  ::setenv("TELVIGIL_COM3", ("sim:" + dir_ + "/missing.scn").c_str(), 1);
  LinuxPorts ports(clock_, nullptr);
  const std::string problem = ports.LoadSimLines(LoadLine);
  EXPECT_NE(problem.find("TELVIGIL_COM3"), std::string::npos) << problem;
  EXPECT_NE(problem.find("missing.scn"), std::string::npos) << problem;
}

}  // namespace
}  // namespace tv::host
