// The serial port's data path and status lines over a pseudo-terminal: the
// port opens the pty's far end as its device, as a user's
// TELVIGIL_COM1=/dev/pts/N would.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/linux/devices.h"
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
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    ::unsetenv("TELVIGIL_COM1");
    ::unsetenv("TELVIGIL_COM2");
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
  LinuxClock clock_;
};

TEST_F(PtyPort, CommandGoesOutAndReplyComesBack) {
  LinuxPorts ports(clock_, nullptr);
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
  LinuxPorts ports(clock_, nullptr);
  // Not open: the status comes from a descriptor of its own.
  const ModemLines closed = ports.Status(1);
  EXPECT_FALSE(closed.ring);
  EXPECT_FALSE(closed.carrier);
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
  LinuxPorts ports(clock_, nullptr);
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

TEST_F(PtyPort, VanishedDeviceIsRetriedNotFatal) {
  bool stop = false;
  LinuxPorts ports(clock_, [&] { return stop; });
  ports.Open(kOpenText);
  ::close(master_);  // the adapter is unplugged
  master_ = -1;
  // Reading finds nothing and keeps trying later; it never throws or blocks.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ports.ReadWaiting(1), "");
  EXPECT_FALSE(ports.Status(1).ring);
  // Writing retries with pauses until the program is asked to end.
  stop = true;
  try {
    ports.Write(1, "ATZ\r");
    ADD_FAILURE() << "wrote to a vanished device";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), kDeviceIo);
  }
  EXPECT_EQ(ports.EndReport(), std::vector<std::string>{"COM1 (" + device_ + ") went away while in use."});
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

TEST_F(SimPort, UnreadableLineFileIsReported) {
  ::setenv("TELVIGIL_COM3", ("sim:" + dir_ + "/missing.scn").c_str(), 1);
  LinuxPorts ports(clock_, nullptr);
  const std::string problem = ports.LoadSimLines(LoadLine);
  EXPECT_NE(problem.find("TELVIGIL_COM3"), std::string::npos) << problem;
  EXPECT_NE(problem.find("missing.scn"), std::string::npos) << problem;
}

}  // namespace
}  // namespace tv::host
