// Drives on Linux: folders, floppy images made and used through mtools, and
// FORMAT on each kind.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/failure.h"
#include "platform/linux/devices.h"
#include "tests/platform/temp_folder.h"

namespace tv::host {
namespace {

// Points drive A at folders and image files inside a temporary folder and checks what LinuxDisks
// makes of them. Two of the tests change TELVIGIL_DRIVE_A under a LinuxDisks that already exists,
// so they count on the setting being read at each use and not at construction. Failure shows in
// two ways: CheckDrive and ReadFile throw a DosError with a number, while Format and CopyIn return
// a report whose status is not 0.
class LinuxDrives : public testing::TempFolderTest {
 protected:
  LinuxDrives() : TempFolderTest({"TELVIGIL_DRIVE_A", "TELVIGIL_DRIVE_B", "TELVIGIL_DRIVE_C", "TELVIGIL_FORMAT"}) {}
  void SetUp() override {
    if (!drives::OnPath("mformat")) GTEST_SKIP() << "mtools is not installed";
    TempFolderTest::SetUp();
  }
  void MapA(const std::string& setting) { ::setenv("TELVIGIL_DRIVE_A", setting.c_str(), 1); }
  // A missing file gives -1, which keeps it apart from an empty one with size 0; the checks on
  // ran.mark and new.dev depend on that difference.
  long long Size(const std::string& name) {
    struct stat st {};
    return ::stat((dir_ + "/" + name).c_str(), &st) == 0 ? st.st_size : -1;
  }
};

TEST_F(LinuxDrives, ReadyWhenADiskIsThereOrAnImageCanBeMade) {
  ASSERT_EQ(::mkdir((dir_ + "/floppy").c_str(), 0755), 0);
  std::ofstream(dir_ + "/empty.img");
  struct Case {
    std::string setting;
    bool ready;
  } cases[] = {
      {dir_ + "/new.img", true},             // FORMAT makes it
      {dir_ + "/missing/new.img", false},    // its folder is not there
      {dir_ + "/empty.img", false},          // a file with no disk in it
      {dir_ + "/floppy", true},              // a folder
      {dir_ + "/no-such-folder", false},
      {"", false},                           // not mapped
  };
  LinuxDisks disks;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    if (c.setting.empty()) {
      ::unsetenv("TELVIGIL_DRIVE_A");
    } else {
      MapA(c.setting);
    }
    // CheckDrive answers by returning or by throwing, so a case meets either the expectation here
    // or the ones in the handler.
    try {
      disks.CheckDrive('A');
      EXPECT_TRUE(c.ready);
    } catch (const DosError& e) {
      EXPECT_FALSE(c.ready);
      EXPECT_EQ(e.number(), kDiskNotReady);
    }
  }
}

TEST_F(LinuxDrives, AnImageIsMadeFormattedAndItsFilesUsed) {
  MapA(dir_ + "/boot.img");
  LinuxDisks disks;
  // No boot.img exists yet: the mapped drive already counts as present, but even NUL is not found
  // on it until Format has made a disk.
  EXPECT_TRUE(disks.DrivePresent('A'));
  EXPECT_EQ(disks.DriveDirectory('A'), "");
  EXPECT_FALSE(disks.FileExists("A:\\NUL"));
  const DriveReport made = disks.Format('A');
  EXPECT_EQ(made.status, 0) << made.text;
  // A 1.44 MB floppy: 80 tracks x 2 sides x 18 sectors x 512 bytes = 1474560.
  EXPECT_EQ(Size("boot.img"), 1474560);
  EXPECT_TRUE(disks.FileExists("a:\\nul"));
  EXPECT_FALSE(disks.FileExists("a:\\autoexec.bat"));

  disks.WriteFile("a:\\autoexec.bat", "PATH\r\n");
  disks.AppendFile("A:\\AUTOEXEC.BAT", "TV\r\n");
  EXPECT_TRUE(disks.FileExists("A:\\Autoexec.Bat"));
  EXPECT_EQ(disks.ReadFile("a:\\autoexec.bat"), "PATH\r\nTV\r\n");
  try {
    disks.ReadFile("a:\\config.sys");
    ADD_FAILURE() << "read a file that is not there";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), kFileNotFound);
  }

  // COPY keeps a file already on the disk.
  std::ofstream(dir_ + "/command.com") << "interpreter";
  EXPECT_EQ(disks.CopyIn(dir_ + "/command.com", 'A').status, 0);
  // The source now differs from the copy on the disk, so the read below shows whether the refused
  // copy left the old contents alone.
  std::ofstream(dir_ + "/command.com", std::ios::trunc) << "another";
  EXPECT_EQ(disks.CopyIn(dir_ + "/command.com", 'A').status, -1);
  EXPECT_EQ(disks.ReadFile("A:\\COMMAND.COM"), "interpreter");

  // A format empties the disk.
  EXPECT_EQ(disks.Format('A').status, 0);
  EXPECT_FALSE(disks.FileExists("a:\\autoexec.bat"));
}

TEST_F(LinuxDrives, FormatOnAFolderOrAnImageThatIsNoFloppy) {
  ASSERT_EQ(::mkdir((dir_ + "/floppy").c_str(), 0755), 0);
  // 3 MiB is more than the largest common PC floppy format, 2.88 MB; the x bytes let the end of
  // the test see a write into the file.
  std::ofstream(dir_ + "/disk.img") << std::string(3 * 1024 * 1024, 'x');
  std::ofstream(dir_ + "/floppy.dev") << std::string(160 * 1024, '\0');
  struct Case {
    const char* name;
    std::string drive;
    const char* format;  // TELVIGIL_FORMAT, nullptr for unset
    int status;
    const char* said;    // in the report
    bool ran;            // the command touched ran.mark
  } cases[] = {
      {"a folder without a command", dir_ + "/floppy", nullptr, -1, "cannot be formatted from here", false},
      {"the command gets the device", dir_ + "/floppy," + dir_ + "/new.dev", "touch ran.mark", 0, "", true},
      {"a floppy-sized device", dir_ + "/floppy," + dir_ + "/floppy.dev", "touch ran.mark", 0, "", true},
      {"the command gets the folder", dir_ + "/floppy", "touch ran.mark", 0, "", true},
      {"a failing command", dir_ + "/floppy", "false", 1, "false ended with exit status 1", false},
      // Never a file system over a hard disk named by mistake.
      {"a folder's device that is no floppy", dir_ + "/floppy," + dir_ + "/disk.img", "touch ran.mark", -1,
       "not the size of a floppy", false},
      {"an image that is no floppy", dir_ + "/disk.img", "touch ran.mark", -1, "not the size of a floppy", false},
  };
  LinuxDisks disks;
  // The commands name ran.mark by a relative path, so they must start in the test's folder for
  // Size to find it.
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink((dir_ + "/ran.mark").c_str());
    MapA(c.drive);
    if (c.format == nullptr) {
      ::unsetenv("TELVIGIL_FORMAT");
    } else {
      ::setenv("TELVIGIL_FORMAT", c.format, 1);
    }
    const DriveReport report = disks.Format('A');
    EXPECT_EQ(report.status, c.status) << report.text;
    EXPECT_NE(report.text.find(c.said), std::string::npos) << report.text;
    EXPECT_EQ(Size("ran.mark") == 0, c.ran);
  }
  // Nothing above creates new.dev, so finding it with size 0 shows that touch was given the
  // device's path as a further argument.
  EXPECT_EQ(Size("new.dev"), 0);
  std::ifstream in(dir_ + "/disk.img", std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), std::string(3 * 1024 * 1024, 'x'));
  // The working folder belongs to the whole process, so later tests must not inherit this one's.
  ASSERT_EQ(::chdir("/"), 0);
}

}  // namespace
}  // namespace tv::host
