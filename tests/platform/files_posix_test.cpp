// DOS names on the POSIX file system: case-insensitive lookup per part,
// "\" separators, new names as given, wildcard delete, error numbers, and
// the first-run marker.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/support/size_limit.h"
#include "platform/failure.h"
#include "platform/posix_files.h"

namespace tv {
namespace {

class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tv-files-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(::getcwd(old_cwd_, sizeof old_cwd_), old_cwd_);
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(old_cwd_), 0);
    const std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void Make(const std::string& path, const std::string& text) {
    std::ofstream(dir_ + "/" + path, std::ios::binary) << text;
  }
  std::string Slurp(const std::string& path) {
    std::ifstream in(dir_ + "/" + path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Present(const std::string& path) {
    struct stat st {};
    return ::stat((dir_ + "/" + path).c_str(), &st) == 0;
  }
  int ErrorOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const DosError& e) {
      return e.number();
    }
    return 0;
  }

  std::string dir_;
  char old_cwd_[4096];
  PosixFiles files_{""};
};

TEST_F(PosixFilesTest, NamesMatchWithoutRegardToCase) {
  ASSERT_EQ(::mkdir((dir_ + "/Logs").c_str(), 0755), 0);
  Make("alt.cfg", "config");
  Make("Logs/Calls.Log", "log");
  EXPECT_EQ(files_.Read("ALT.CFG"), "config");
  EXPECT_EQ(files_.Read("LOGS\\CALLS.LOG"), "log");
  EXPECT_EQ(files_.Read("logs/calls.log"), "log");
  EXPECT_EQ(files_.Resolve("LOGS\\CALLS.LOG"), "Logs/Calls.Log");
  EXPECT_EQ(files_.Read(dir_ + "/LOGS/CALLS.LOG"), "log");  // a host path from the root
  EXPECT_EQ(files_.Read("C:\\ALT.CFG"), "config");          // C: is the current directory
  EXPECT_TRUE(files_.Exists("Alt.Cfg"));
  EXPECT_FALSE(files_.Exists("ALT.BAK"));
  EXPECT_TRUE(files_.Exists("LOGS\\NUL"));  // the directory is there
  EXPECT_FALSE(files_.Exists("NOPE\\NUL"));
  EXPECT_TRUE(files_.Exists("\\NUL"));  // the root is always there
}

TEST_F(PosixFilesTest, WritesKeepExistingSpellingAndCreateAsGiven) {
  Make("linex.cfg", "old");
  files_.Write("LINEX.CFG", "new\r\n");
  EXPECT_EQ(Slurp("linex.cfg"), "new\r\n");
  EXPECT_FALSE(Present("LINEX.CFG"));
  files_.Write("Private.CFG", "p");
  EXPECT_TRUE(Present("Private.CFG"));
  files_.Append("calls.log", "one\r\n");
  files_.Append("CALLS.LOG", "two\r\n");
  EXPECT_EQ(Slurp("calls.log"), "one\r\ntwo\r\n");
  files_.Copy("CALLS.LOG", "BACKUP.LOG");
  EXPECT_EQ(Slurp("BACKUP.LOG"), "one\r\ntwo\r\n");
  files_.Rename("BACKUP.LOG", "OLD.LOG");
  EXPECT_FALSE(Present("BACKUP.LOG"));
  EXPECT_EQ(Slurp("OLD.LOG"), "one\r\ntwo\r\n");
  EXPECT_EQ(ErrorOf([&] { files_.Rename("OLD.LOG", "calls.log"); }), 58);  // no overwrite
  const FileStamp stamp = files_.LastWritten("calls.log");
  EXPECT_GE(stamp.year, 2020);
}

TEST_F(PosixFilesTest, WildcardDeleteAndFind) {
  for (const char* name : {"TV1.BAT", "tv2.bat", "calls.log", "calls.001", "notes.tv"}) Make(name, "x");
  ASSERT_EQ(::mkdir((dir_ + "/sub.bat").c_str(), 0755), 0);
  EXPECT_EQ(files_.Find("TV?.BAT"), (std::vector<std::string>{"TV1.BAT", "tv2.bat"}));
  EXPECT_EQ(files_.Find("CALLS.*").size(), 2u);
  files_.Delete("*.BAT");
  EXPECT_FALSE(Present("TV1.BAT"));
  EXPECT_FALSE(Present("tv2.bat"));
  EXPECT_TRUE(Present("sub.bat"));  // directories are not files
  EXPECT_TRUE(Present("calls.log"));
  files_.Delete("NOTHING.*");       // no match is no error
  files_.Delete("MISSING\\*.*");
  files_.Delete("Calls.Log");
  EXPECT_FALSE(Present("calls.log"));
  EXPECT_TRUE(Present("calls.001"));
}

TEST_F(PosixFilesTest, FailuresCarryDosNumbers) {
  EXPECT_EQ(ErrorOf([&] { files_.Read("MISSING.CFG"); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files_.Read("NODIR\\MISSING.CFG"); }), kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { files_.Write("NODIR\\NEW.CFG", "x"); }), kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { files_.Rename("MISSING.CFG", "X.CFG"); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files_.Read("Q:\\X.CFG"); }), kDiskNotReady);  // no such drive
  ASSERT_EQ(::mkdir((dir_ + "/locked").c_str(), 0555), 0);
  if (::geteuid() != 0) {  // root writes anywhere
    EXPECT_EQ(ErrorOf([&] { files_.Write("LOCKED\\NEW.CFG", "x"); }), kPermissionDenied);
  }
  Make("plain", "x");
  EXPECT_EQ(ErrorOf([&] { files_.Read("PLAIN\\INSIDE"); }), kPathNotFound);
}

TEST_F(PosixFilesTest, DrivesFromTheEnvironment) {
  ASSERT_EQ(::mkdir((dir_ + "/floppy").c_str(), 0755), 0);
  Make("floppy/AUTOEXEC.BAT", "TV\r\n");
  ::setenv("TELVIGIL_DRIVE_A", (dir_ + "/floppy,/dev/null").c_str(), 1);
  EXPECT_EQ(files_.Read("a:\\autoexec.bat"), "TV\r\n");
  EXPECT_TRUE(files_.Exists("A:\\NUL"));
  EXPECT_EQ(DriveDeviceFromEnvironment('a'), "/dev/null");
  ::unsetenv("TELVIGIL_DRIVE_A");
  EXPECT_FALSE(files_.Exists("A:\\NUL"));
  EXPECT_EQ(DriveDirectoryFromEnvironment('C'), ".");
}

TEST_F(PosixFilesTest, FirstRunMarker) {
  Make("telvig", "program");
  ::setenv("XDG_STATE_HOME", (dir_ + "/state").c_str(), 1);
  PosixFiles files(dir_ + "/telvig");
  EXPECT_EQ(files.OwnProgramPath(), dir_ + "/telvig");
  EXPECT_EQ(files.ProgramAttributes(), 0x20);  // freshly installed
  files.SetProgramAttributes(0);
  EXPECT_TRUE(Present("state/telvigil/telvig.installed"));
  EXPECT_EQ(files.ProgramAttributes(), 0);
  // A newer program file (an update) looks freshly installed again.
  struct timespec later[2] = {{0, UTIME_NOW}, {0, 0}};
  ::clock_gettime(CLOCK_REALTIME, &later[1]);
  later[1].tv_sec += 100;
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ + "/telvig").c_str(), later, 0), 0);
  EXPECT_EQ(files.ProgramAttributes(), 0x20);
  PosixFiles nameless("");
  EXPECT_EQ(nameless.ProgramAttributes(), -1);
  ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

using test::SizeLimit;

// A failure half way never leaves a cut file: replacing keeps the old file
// whole (and no stray temporary beside it), appending keeps what was there.
TEST_F(PosixFilesTest, ReplaceAndAppendAreWholeOrNothing) {
  const std::string old_text = "COMPORT= 1 \r\nOLD\r\n";
  Make("LINEX.CFG", old_text);
  Make("LINEX.LOG", "first line\r\n");
  {
    SizeLimit limit(old_text.size() + 4);
    EXPECT_EQ(ErrorOf([&] { files_.ReplaceFile("linex.cfg", old_text + "a much longer text\r\n"); }), kDiskFull);
    EXPECT_EQ(ErrorOf([&] { files_.Append("LINEX.LOG", "a line that does not fit\r\n"); }), kDiskFull);
  }
  EXPECT_EQ(Slurp("LINEX.CFG"), old_text);
  EXPECT_EQ(Slurp("LINEX.LOG"), "first line\r\n");
  EXPECT_EQ(files_.Find("*.*"), (std::vector<std::string>{"LINEX.CFG", "LINEX.LOG"}));
  // With room it works, under the existing spelling and with its mode.
  ASSERT_EQ(::chmod((dir_ + "/LINEX.CFG").c_str(), 0640), 0);
  files_.ReplaceFile("linex.cfg", "NEW\r\n");
  EXPECT_EQ(Slurp("LINEX.CFG"), "NEW\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir_ + "/LINEX.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  files_.ReplaceFile("NEW.CFG", "x");
  EXPECT_EQ(Slurp("NEW.CFG"), "x");
  if (::geteuid() != 0) {  // root writes anything
    ASSERT_EQ(::chmod((dir_ + "/NEW.CFG").c_str(), 0444), 0);
    EXPECT_EQ(ErrorOf([&] { files_.ReplaceFile("NEW.CFG", "z"); }), kPermissionDenied);
    EXPECT_EQ(Slurp("NEW.CFG"), "x");
    ASSERT_EQ(::chmod((dir_ + "/NEW.CFG").c_str(), 0644), 0);
  }
  // A link is followed: the file it leads to is replaced, the link stays.
  ASSERT_EQ(::symlink("NEW.CFG", (dir_ + "/LINK.CFG").c_str()), 0);
  files_.ReplaceFile("LINK.CFG", "y");
  EXPECT_EQ(Slurp("NEW.CFG"), "y");
  ASSERT_EQ(::lstat((dir_ + "/LINK.CFG").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Reading, replacing and deleting touch regular files only; a read of a
// file that cannot be that long stops at the limit.
TEST_F(PosixFilesTest, OnlyRegularFilesAreReadReplacedOrDeleted) {
  ASSERT_EQ(::mkfifo((dir_ + "/PIPE").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir_ + "/FOLDER").c_str(), 0755), 0);
  Make("TARGET", "keep");
  ASSERT_EQ(::symlink("TARGET", (dir_ + "/LINK").c_str()), 0);
  struct Case {
    const char* name;
    FileKind kind;
  };
  for (const Case& c : {Case{"PIPE", FileKind::kOther}, Case{"FOLDER", FileKind::kOther},
                        Case{"/dev/zero", FileKind::kOther}, Case{"LINK", FileKind::kOther},
                        Case{"TARGET", FileKind::kRegular}, Case{"MISSING", FileKind::kMissing}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(files_.KindOf(c.name), c.kind);
    if (c.kind != FileKind::kOther) continue;
    if (std::string(c.name) != "LINK") {
      EXPECT_EQ(ErrorOf([&] { files_.Read(c.name); }), kPathFileAccess);  // a pipe must not block it
      EXPECT_EQ(ErrorOf([&] { files_.ReplaceFile(c.name, "x"); }), kPathFileAccess);
    }
    EXPECT_EQ(ErrorOf([&] { files_.DeleteFile(c.name); }), kPathFileAccess);
  }
  EXPECT_TRUE(Present("PIPE"));
  EXPECT_TRUE(Present("FOLDER"));
  EXPECT_EQ(Slurp("TARGET"), "keep");
  files_.Delete("*");  // a pattern skips them too
  EXPECT_TRUE(Present("PIPE"));
  struct stat link {};
  EXPECT_EQ(::lstat((dir_ + "/LINK").c_str(), &link), 0);
  EXPECT_FALSE(Present("TARGET"));
  // DeleteFile: the one spelling, no pattern.
  for (const char* name : {"calls.log", "CALLS.LOG", "a*.log"}) Make(name, "x");
  files_.DeleteFile("a*.log");
  EXPECT_FALSE(Present("a*.log"));
  files_.DeleteFile("calls.log");
  EXPECT_FALSE(Present("calls.log"));
  EXPECT_TRUE(Present("CALLS.LOG"));
  files_.DeleteFile("NOT-THERE");  // missing is no error
  Make("BIG", std::string(1000, 'x'));
  EXPECT_EQ(files_.ReadAtMost("BIG", 1000).size(), 1000u);
  EXPECT_EQ(ErrorOf([&] { files_.ReadAtMost("BIG", 999); }), kPathFileAccess);
  EXPECT_EQ(ErrorOf([&] { files_.ReadAtMost("/dev/zero", 1000); }), kPathFileAccess);
  // Same file: by what the names stand for, not by their spelling.
  EXPECT_TRUE(files_.SameFile("big", "./BIG"));
  EXPECT_FALSE(files_.SameFile("BIG", "CALLS.LOG"));
  EXPECT_FALSE(files_.SameFile("BIG", "MISSING"));
}

}  // namespace
}  // namespace tv
