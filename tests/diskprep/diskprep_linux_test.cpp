// DISKPREP's disk operations on Linux drives: the fingerprint of a boot
// sector and of an image before and after mformat, CopyFile on an image,
// and a whole run that makes a floppy image, read back with mdir and mtype.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string>

#include "diskprep/disk_ops.h"
#include "diskprep/diskprep.h"
#include "platform/linux/devices.h"
#include "platform/sim/sim.h"
#include "tests/platform/temp_folder.h"

namespace tv::diskprep {
namespace {

class LinuxDiskprep : public tv::testing::TempFolderTest {
 protected:
  LinuxDiskprep() : TempFolderTest({"TELVIGIL_DRIVE_A", "TELVIGIL_DRIVE_B", "TELVIGIL_DRIVE_C", "COMSPEC"}) {}
  void SetUp() override {
    if (!drives::OnPath("mformat")) GTEST_SKIP() << "mtools is not installed";
    TempFolderTest::SetUp();
  }
  // What a shell command prints (mtools run by hand, as a user would).
  static std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    return out;
  }
  // DISKPREP with the keys and screen of the simulated machine and the
  // drives of Linux; its exit code, the transcript in `transcript`.
  static int RunOnLinuxDrives(const std::string& scenario, std::string& transcript) {
    host::LinuxDisks disks;
    sim::SimMachine sim(scenario);
    const Machine& s = sim.machine();
    Machine m{s.clock, s.screen, s.keyboard, s.mouse, s.speaker, s.ports, s.files,
              s.printer, s.commands, disks, s.resident, s.restart, s.events, s.journal};
    const int code = sim::RunOnSim(sim, [&](Machine&, const std::string& tail) { return RunDiskprep(m, tail); }, "");
    transcript = sim.transcript();
    return code;
  }
};

TEST_F(LinuxDiskprep, FingerprintOfABootSector) {
  struct Case {
    const char* name;
    std::string oem;  // "" for no device at all
    std::string expected;
  } cases[] = {
      {"DOS 5 gives its serial number", "MSDOS5.0", "MSDOS5.0" "12345678" "4E"},
      {"DOS 3.3 has none", "IBM  3.3", "IBM  3.3"},
      {"mtools' own name", "MTOO4032", "MTOO4032" "12345678" "4E"},
      {"an unreadable disk reads as zeros", "", std::string(8, '\0')},
  };
  host::LinuxDisks disks;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string device = dir_ + "/sector";
    ::unlink(device.c_str());
    if (!c.oem.empty()) {
      std::string sector(512, '\0');
      sector.replace(3, 8, c.oem);
      sector.replace(39, 5, "\x12\x34\x56\x78N");
      std::ofstream(device, std::ios::binary) << sector;
    }
    ::setenv("TELVIGIL_DRIVE_A", (dir_ + "," + device).c_str(), 1);
    EXPECT_EQ(DiskFingerprint(disks, 'A'), c.expected);
  }
}

TEST_F(LinuxDiskprep, FingerprintOfAnImageChangesWithEachFormat) {
  ::setenv("TELVIGIL_DRIVE_A", (dir_ + "/boot.img").c_str(), 1);
  host::LinuxDisks disks;
  EXPECT_EQ(DiskFingerprint(disks, 'A'), std::string(8, '\0'));  // no image yet
  ASSERT_EQ(disks.Format('A').status, 0);
  const std::string first = DiskFingerprint(disks, 'A');
  EXPECT_EQ(first.size(), 18u) << first;
  EXPECT_EQ(first, DiskFingerprint(disks, 'A'));  // the same disk, the same print
  ASSERT_EQ(disks.Format('A').status, 0);
  const std::string second = DiskFingerprint(disks, 'A');
  EXPECT_EQ(second.substr(0, 8), first.substr(0, 8));
  EXPECT_NE(second, first);
}

TEST_F(LinuxDiskprep, CopyFileOntoAnImageOverwritesNothing) {
  ::setenv("TELVIGIL_DRIVE_A", (dir_ + "/boot.img").c_str(), 1);
  ::setenv("TELVIGIL_DRIVE_C", dir_.c_str(), 1);
  host::LinuxDisks disks;
  ASSERT_EQ(disks.Format('A').status, 0);
  // More than the 8,096 bytes DOS moved in one block.
  std::string big;
  for (std::size_t i = 0; i < 32000; ++i) big += static_cast<char>('A' + i % 23);
  std::ofstream(dir_ + "/BIG.SYS", std::ios::binary) << big;
  std::ofstream(dir_ + "/EMPTY.BAT", std::ios::binary);
  struct Case {
    const char* source;
    const char* directory;
    int result;
  } cases[] = {
      {"c:\\BIG.SYS", "a:\\", kCopied},
      {"c:\\EMPTY.BAT", "a:", kCopied},
      {"c:\\NOTHERE.BAT", "a:", kSourceMissing},
      {"c:\\BIG.SYS", "a:\\NODIR", kDestinationMissing},
      {"c:\\BIG.SYS", "b:", kDestinationMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " to " + c.directory);
    EXPECT_EQ(CopyFile(disks, c.source, c.directory), c.result);
  }
  EXPECT_EQ(disks.ReadFile("a:\\BIG.SYS"), big);
  EXPECT_EQ(disks.ReadFile("a:\\EMPTY.BAT"), "");
  // A file of that name on the disk stays as it is.
  std::ofstream(dir_ + "/BIG.SYS", std::ios::binary | std::ios::trunc) << "changed";
  EXPECT_EQ(CopyFile(disks, "c:\\BIG.SYS", "a:"), kAlreadyThere);
  EXPECT_EQ(disks.ReadFile("a:\\BIG.SYS"), big);
}

// A disk that takes no write: DISKPREP shows the error line (Esc then ends
// it with 1) instead of "done", and the start-up file stays as it was.
TEST_F(LinuxDiskprep, AWriteProtectedDiskGivesTheErrorLine) {
  std::ofstream(dir_ + "/AUTOEXEC.BAT", std::ios::binary) << "PATH C:\\DOS\r\n";
  const std::string make = "cd '" + dir_ + "' && export MTOOLS_SKIP_CHECK=1 && mformat -C -f 160 -i boot.img :: &&"
                           " mcopy -i boot.img AUTOEXEC.BAT ::/AUTOEXEC.BAT && mcopy -i boot.img AUTOEXEC.BAT"
                           " ::/CONFIG.SYS && mcopy -i boot.img AUTOEXEC.BAT ::/COMMAND.COM";
  // Stand-ins for a device whose writes are refused while the tool ends
  // with 0 (as mtools does when it cannot flush its buffers).
  const std::string complains = "#!/bin/sh\necho 'buffer_flush: write: Operation not permitted' >&2\nexit 0\n";
  const std::string silent = "#!/bin/sh\nexit 0\n";
  struct Case {
    const char* name;
    const char* device;  // "loop": a read-only loop device; "file": a read-only image file
    const char* tool;    // a stand-in for this mtools program, or nullptr
    const std::string* script;
    const char* error;
  } cases[] = {
      {"read-only block device", "loop", nullptr, nullptr, "|error 70      eradr 7112"},
      {"read-only image file", "file", nullptr, nullptr, "|error 70      eradr 7112"},
      {"mcopy ends with 0 after a refused write", "", "mcopy", &complains, "|error 70      eradr 7112"},
      {"mren ends with 0 after a refused write", "", "mren", &complains, "|error 70      eradr 7112"},
      {"mren ends with 0 and says nothing", "", "mren", &silent, "|error 57      eradr 7112"},
  };
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "/boot.img' '" + dir_ + "/bin' && " + make).c_str()), 0);
    std::string drive = dir_ + "/boot.img";
    struct Loop {
      std::string device;
      ~Loop() {
        if (!device.empty()) {
          EXPECT_EQ(std::system(("losetup -d " + device).c_str()), 0);
        }
      }
    } loop;
    if (std::string(c.device) == "loop") {
      loop.device = Output("losetup -r -f --show '" + drive + "' 2>/dev/null");
      while (!loop.device.empty() && loop.device.back() == '\n') loop.device.pop_back();
      if (loop.device.empty()) {
        std::cout << "no read-only loop device here (needs root and losetup): row not run\n";
        continue;
      }
      drive = loop.device;
    } else if (std::string(c.device) == "file") {
      if (::geteuid() == 0) {
        std::cout << "root writes to a read-only file: row not run\n";
        continue;
      }
      ASSERT_EQ(::chmod(drive.c_str(), 0444), 0);
    }
    if (c.tool != nullptr) {
      ASSERT_EQ(::mkdir((dir_ + "/bin").c_str(), 0755), 0);
      const std::string tool = dir_ + "/bin/" + c.tool;
      std::ofstream(tool) << *c.script;
      ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
      ::setenv("PATH", (dir_ + "/bin:" + path).c_str(), 1);
    }
    ::setenv("TELVIGIL_DRIVE_A", drive.c_str(), 1);
    ::setenv("TELVIGIL_DRIVE_C", dir_.c_str(), 1);
    std::string transcript;
    EXPECT_EQ(RunOnLinuxDrives("start 1996-07-04 14:00:00\nat +1 key C\nat +1 key C\nat +1 key N\nat +6 key ESC\n",
                               transcript),
              1);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_NE(transcript.find(c.error), std::string::npos) << transcript;
    EXPECT_EQ(Output("MTOOLS_SKIP_CHECK=1 mtype -i '" + drive + "' ::/AUTOEXEC.BAT 2>/dev/null"), "PATH C:\\DOS\r\n");
  }
}

TEST_F(LinuxDiskprep, AWholeRunMakesAFloppyImage) {
  const std::string image = dir_ + "/boot.img";
  std::ofstream(dir_ + "/AUTOEXEC.BAT", std::ios::binary) << "@ECHO OFF\r\nPATH C:\\DOS\r\n";
  std::ofstream(dir_ + "/CONFIG.SYS", std::ios::binary) << "FILES=20\r\n";
  std::ofstream(dir_ + "/COMMAND.COM", std::ios::binary) << "stand-in interpreter";
  ::setenv("TELVIGIL_DRIVE_A", image.c_str(), 1);
  ::setenv("TELVIGIL_DRIVE_C", dir_.c_str(), 1);
  ::setenv("COMSPEC", (dir_ + "/COMMAND.COM").c_str(), 1);
  std::string transcript;
  EXPECT_EQ(RunOnLinuxDrives("start 1996-07-04 14:00:00\nat +1 key C\nat +1 key C\nat +1 key A\nat +1 key C\n", transcript),
            0);

  struct stat st {};
  ASSERT_EQ(::stat(image.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 1474560);
  const std::string listing = Output("mdir -b -i '" + image + "' ::/ | sort");
  EXPECT_EQ(listing, "::/AUTOEXEC.BAT\n::/COMMAND.COM\n::/CONFIG.SYS\n");
  EXPECT_EQ(Output("mtype -i '" + image + "' ::/AUTOEXEC.BAT"), "@ECHO OFF\r\nPATH C:\\DOS\r\nC:\r\nTV\r\n");
  EXPECT_EQ(Output("mtype -i '" + image + "' ::/CONFIG.SYS"), "FILES=20\r\n");
  EXPECT_EQ(Output("mtype -i '" + image + "' ::/COMMAND.COM"), "stand-in interpreter");
}

}  // namespace
}  // namespace tv::diskprep
