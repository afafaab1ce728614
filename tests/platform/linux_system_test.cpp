// The resident task's lock, commands, printer and boot sector on Linux.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/failure.h"
#include "platform/linux/devices.h"
#include "tests/platform/printer_retry.h"

namespace tv::host {
namespace {

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tv-linux-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  bool Present(const std::string& name) {
    struct stat st {};
    return ::stat((dir_ + "/" + name).c_str(), &st) == 0;
  }
  std::string Slurp(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Waits up to 5 s for a condition another process makes true.
  template <typename F>
  bool Eventually(F condition) {
    for (int i = 0; i < 500; ++i) {
      if (condition()) return true;
      SleepMonotonic(0.01);
    }
    return condition();
  }
  std::string dir_;
};

using ResidentLock = TempDir;

TEST_F(ResidentLock, StaleLockDoesNotBlockAndLiveCopyAnswers) {
  LinuxResident resident(dir_);
  EXPECT_FALSE(resident.CopyResident("RINGHOLD"));
  // A lock file left by a copy that died holds no lock.
  std::ofstream(resident.LockPath("RINGHOLD")) << "99999\n";
  EXPECT_FALSE(resident.CopyResident("RINGHOLD"));

  const std::string release = dir_ + "/release";
  const std::string ran = dir_ + "/ran";
  resident.StayResident("RINGHOLD", {}, [&] {
    std::ofstream(ran) << getpid();
    for (int i = 0; i < 1000 && ::access(release.c_str(), F_OK) != 0; ++i) SleepMonotonic(0.01);
  });
  // Returned at once; the task goes on in the background.
  EXPECT_TRUE(resident.CopyResident("RINGHOLD"));
  EXPECT_TRUE(resident.CopyResident("ringhold"));  // one name whatever the case
  EXPECT_TRUE(Eventually([&] { return Present("ran"); }));
  EXPECT_NE(Slurp("ran"), std::to_string(::getpid()));

  // A second copy is not installed while the first runs.
  const std::string second = dir_ + "/second";
  resident.StayResident("RINGHOLD", {}, [&] { std::ofstream(second) << "x"; });
  SleepMonotonic(0.2);
  EXPECT_FALSE(Present("second"));

  std::ofstream(release) << "go";
  EXPECT_TRUE(Eventually([&] { return !resident.CopyResident("RINGHOLD"); }));
}

// What holds the task's place must be this user's own: a folder others may
// write in, or a lock file or folder of another user's, or a link, is
// refused by going resident before the caller is told the task is ready,
// and left as found; what the query opens (the folder, the lock file) it
// refuses too. Messages name what was refused.
TEST_F(ResidentLock, APlaceThatIsNotTheUsersOwnIsRefused) {
  const std::string place = dir_ + "/place";
  const std::string lock = place + "/telvigil-ringhold.lock";
  const std::string wake = place + "/telvigil-ringhold.wake";
  struct Case {
    const char* name;
    bool needs_root;    // to make something another user's
    bool query_refuses;  // the query opens it too
    const char* named;   // in the message
    void (*make)(const std::string& place, const std::string& lock, const std::string& wake);
  };
  const Case cases[] = {
      {"a folder everyone may write", false, true, "may be written by other users",
       [](const std::string& p, const std::string&, const std::string&) {
         ::mkdir(p.c_str(), 0700);
         ::chmod(p.c_str(), 0777);
       }},
      {"a link to a folder", false, true, "is not a folder",
       [](const std::string& p, const std::string&, const std::string&) {
         ::mkdir((p + ".real").c_str(), 0700);
         ::symlink((p + ".real").c_str(), p.c_str());
       }},
      {"another user's folder", true, true, "belongs to another user",
       [](const std::string& p, const std::string&, const std::string&) {
         ::mkdir(p.c_str(), 0700);
         ::chown(p.c_str(), 65534, 65534);
       }},
      {"a lock file that is a link", false, true, "the lock file ",
       [](const std::string& p, const std::string& l, const std::string&) {
         ::mkdir(p.c_str(), 0700);
         std::ofstream(p + "/victim") << "keep";
         ::symlink((p + "/victim").c_str(), l.c_str());
       }},
      {"a lock file that is a second name of another file", false, true, "the lock file ",
       [](const std::string& p, const std::string& l, const std::string&) {
         ::mkdir(p.c_str(), 0700);
         std::ofstream(p + "/victim") << "keep";
         ::link((p + "/victim").c_str(), l.c_str());
       }},
      {"another user's lock file", true, true, "the lock file ",
       [](const std::string& p, const std::string& l, const std::string&) {
         ::mkdir(p.c_str(), 0700);
         std::ofstream(l) << "1\n";
         ::chown(l.c_str(), 65534, 65534);
       }},
      {"a folder in place of the lock file", false, true, "the lock file ",
       [](const std::string& p, const std::string& l, const std::string&) {
         ::mkdir(p.c_str(), 0700);
         ::mkdir(l.c_str(), 0700);
       }},
      {"a wake pipe that is a link", false, false, "the wake pipe ",
       [](const std::string& p, const std::string&, const std::string& w) {
         ::mkdir(p.c_str(), 0700);
         std::ofstream(p + "/victim") << "keep";
         ::symlink((p + "/victim").c_str(), w.c_str());
       }},
      {"a wake pipe with a second name", false, false, "the wake pipe ",
       [](const std::string& p, const std::string&, const std::string& w) {
         ::mkdir(p.c_str(), 0700);
         ::mkfifo((p + "/other.fifo").c_str(), 0600);
         ::link((p + "/other.fifo").c_str(), w.c_str());
       }},
      {"another user's wake pipe", true, false, "the wake pipe ",
       [](const std::string& p, const std::string&, const std::string& w) {
         ::mkdir(p.c_str(), 0700);
         ::mkfifo(w.c_str(), 0600);
         ::chown(w.c_str(), 65534, 65534);
       }},
      {"a file in place of the wake pipe", false, false, "the wake pipe ",
       [](const std::string& p, const std::string&, const std::string& w) {
         ::mkdir(p.c_str(), 0700);
         std::ofstream(w) << "keep";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && ::geteuid() != 0) continue;
    std::system(("rm -rf '" + place + "' '" + place + ".real'").c_str());
    c.make(place, lock, wake);
    LinuxResident resident(place);
    if (c.query_refuses) {
      EXPECT_THROW(resident.CopyResident("RINGHOLD"), DosError);
    } else {
      EXPECT_FALSE(resident.CopyResident("RINGHOLD"));
    }
    bool ready = false;
    bool ran = false;
    try {
      resident.StayResident("RINGHOLD", [&] { ready = true; }, [&] { ran = true; });
      ADD_FAILURE() << "not refused";
    } catch (const DosError& refused) {
      EXPECT_NE(refused.detail().find(c.named), std::string::npos) << refused.detail();
    }
    EXPECT_FALSE(ready);
    EXPECT_FALSE(ran);
    if (Present("place/victim")) {
      EXPECT_EQ(Slurp("place/victim"), "keep");
    }
    if (std::string(c.name) == "a file in place of the wake pipe") {
      EXPECT_EQ(Slurp("place/telvigil-ringhold.wake"), "keep");
    }
  }
}

// The identification query wakes the resident copy at once.
TEST_F(ResidentLock, AQueryWakesTheResidentCopy) {
  LinuxResident resident(dir_);
  const std::string woke = dir_ + "/woke";
  resident.StayResident("RINGHOLD", {}, [&] {
    std::ofstream(dir_ + "/sleeping") << "x";
    const bool queried = resident.SleepUnlessQueried(30.0);
    std::ofstream(woke) << (queried ? "queried" : "timed out");
  });
  ASSERT_TRUE(Eventually([&] { return Present("sleeping"); }));
  const double start = MonotonicSeconds();
  EXPECT_TRUE(resident.CopyResident("RINGHOLD"));
  EXPECT_TRUE(Eventually([&] { return Present("woke"); }));
  EXPECT_LT(MonotonicSeconds() - start, 5.0);
  EXPECT_EQ(Slurp("woke"), "queried");
  EXPECT_TRUE(Eventually([&] { return !resident.CopyResident("RINGHOLD"); }));
}

// Without XDG_RUNTIME_DIR: a private folder of the user's own under /tmp.
TEST_F(ResidentLock, TheUsersOwnFolderWithoutARuntimeFolder) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string old = saved != nullptr ? saved : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  std::string problem;
  const std::string folder = UserRuntimeFolder(problem);
  EXPECT_EQ(folder, "/tmp/telvigil-" + std::to_string(::geteuid())) << problem;
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 077, 0u);
  ::chmod(dir_.c_str(), 0777);
  ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  EXPECT_EQ(UserRuntimeFolder(problem), "");
  EXPECT_NE(problem.find("may be written by other users"), std::string::npos) << problem;
  if (saved != nullptr) {
    ::setenv("XDG_RUNTIME_DIR", old.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

TEST_F(ResidentLock, TheBackgroundTaskRunsTheRestartCommandAndLetsGo) {
  // The restart as RINGHOLD's copy makes it, from the background with no
  // terminal: the command of TELVIGIL_RESTART runs, and the lock goes with
  // the task.
  const std::string restarted = dir_ + "/restarted";
  ASSERT_EQ(::setenv("TELVIGIL_RESTART", ("touch " + restarted).c_str(), 1), 0);
  LinuxResident resident(dir_);
  resident.StayResident("RINGHOLD", {}, [] { LinuxRestart().ColdRestart(); });
  EXPECT_TRUE(Eventually([&] { return Present("restarted"); }));
  EXPECT_TRUE(Eventually([&] { return !resident.CopyResident("RINGHOLD"); }));
  const std::string lock = resident.LockPath("RINGHOLD");
  EXPECT_TRUE(Eventually([&] { return ::access(lock.c_str(), F_OK) != 0; }));
  ::unsetenv("TELVIGIL_RESTART");
}

// The restart command's outcome, in words for the user.
TEST_F(ResidentLock, TheRestartSaysWhyItFailed) {
  const struct {
    const char* command;
    std::string failure;
  } cases[] = {
      {"true", ""},
      {"false", "`false` ended with exit status 1"},
      {"/nonexistent/reboot now", "`/nonexistent/reboot now` could not be started"},
      {"  ", "`  ` could not be started"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_EQ(::setenv("TELVIGIL_RESTART", c.command, 1), 0);
    EXPECT_EQ(LinuxRestart().ColdRestart(), c.failure);
  }
  ::unsetenv("TELVIGIL_RESTART");
}

// The task says what it must say on the standard error it was started with
// when that is a file or the system journal's stream; a plain pipe it lets
// go at once, or the script reading it would wait for the task's end.
TEST_F(ResidentLock, TheTaskKeepsStandardErrorOnlyWhereItHoldsNoReaderUp) {
  const int saved = ::dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  const std::string release = dir_ + "/release";
  const auto start_task = [&](LinuxResident& resident) {
    std::fflush(stderr);
    resident.StayResident("RINGHOLD", {}, [&] {
      resident.Tell("Ringhold: told");
      for (int i = 0; i < 1000 && ::access(release.c_str(), F_OK) != 0; ++i) SleepMonotonic(0.01);
    });
    ::dup2(saved, STDERR_FILENO);
  };
  const auto end_task = [&](LinuxResident& resident) {
    std::ofstream(release) << "go";
    EXPECT_TRUE(Eventually([&] { return !resident.CopyResident("RINGHOLD"); }));
    ::unlink(release.c_str());
  };
  // A pipe's read end: what came before the end of the pipe, or "(open)"
  // when it did not end within 5 s.
  const auto read_pipe = [](int fd) {
    std::string got;
    for (;;) {
      struct pollfd pfd {fd, POLLIN, 0};
      if (::poll(&pfd, 1, 5000) <= 0) return got + "(open)";
      char buffer[256];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) return got;
      got.append(buffer, static_cast<std::size_t>(n));
    }
  };
  {
    SCOPED_TRACE("a file");
    LinuxResident resident(dir_);
    const int file = ::open((dir_ + "/errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    start_task(resident);
    EXPECT_TRUE(Eventually([&] { return Slurp("errors") == "Ringhold: told\n"; })) << Slurp("errors");
    end_task(resident);
  }
  for (const bool journal : {false, true}) {
    SCOPED_TRACE(journal ? "the journal's stream" : "a pipe");
    LinuxResident resident(dir_);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    struct stat st {};
    ASSERT_EQ(::fstat(ends[1], &st), 0);
    const std::string stream = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    if (journal) ::setenv("JOURNAL_STREAM", stream.c_str(), 1);
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[1]);
    start_task(resident);
    ::unsetenv("JOURNAL_STREAM");
    // Only the task can hold the write end now.
    if (journal) {
      std::string got;
      EXPECT_TRUE(Eventually([&] {
        char buffer[64];
        struct pollfd pfd {ends[0], POLLIN, 0};
        if (::poll(&pfd, 1, 0) > 0) {
          const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
          if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        }
        return got == "Ringhold: told\n";
      })) << got;
      end_task(resident);
      EXPECT_EQ(read_pipe(ends[0]), "");
    } else {
      EXPECT_EQ(read_pipe(ends[0]), "");
      EXPECT_TRUE(resident.CopyResident("RINGHOLD"));  // still running
      end_task(resident);
    }
    ::close(ends[0]);
  }
  ::close(saved);
}

using LinuxSystem = TempDir;

TEST_F(LinuxSystem, CommandsRunWithAnArgumentVector) {
  LinuxCommands commands(nullptr);
  EXPECT_EQ(commands.Run({"true"}), 0);
  EXPECT_EQ(commands.Run({"sh", "-c", "exit 3"}), 3);
  EXPECT_EQ(commands.Run({"/nonexistent/format", "a:"}), -1);
  EXPECT_EQ(commands.Run({}), -1);
  // Words reach the program unchanged: no shell looks at them.
  const std::string out = dir_ + "/out";
  EXPECT_EQ(commands.Run({"sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out, "a b", "$HOME", ";x"}), 0);
  EXPECT_EQ(Slurp("out"), "a b|$HOME|;x|");
  EXPECT_EQ(SplitArguments("  lp  -d  office "), (std::vector<std::string>{"lp", "-d", "office"}));
}

TEST_F(LinuxSystem, PrinterTakesADeviceOrACommand) {
  LinuxPrinter printer;
  const std::string device = dir_ + "/prn";
  ::setenv("TELVIGIL_PRN", device.c_str(), 1);
  printer.Print("Gr\x81\xE1" "e\r\n");
  EXPECT_EQ(Slurp("prn"), "Gr\x81\xE1" "e\r\n");  // a device gets the code page
  const std::string piped = dir_ + "/piped";
  ::setenv("TELVIGIL_PRN", ("tee " + piped).c_str(), 1);
  printer.Print("Gr\x81\xE1" "e\r\n");
  EXPECT_EQ(Slurp("piped"), "Grüße\r\n");  // a command gets UTF-8
  for (const char* bad : {"false", "/nonexistent/dir/prn", "no-such-printer-command"}) {
    ::setenv("TELVIGIL_PRN", bad, 1);
    try {
      printer.Print("x");
      ADD_FAILURE() << bad;
    } catch (const DosError& e) {
      EXPECT_EQ(e.number(), kPrinterNotReady) << bad;
    }
  }
  ::unsetenv("TELVIGIL_PRN");
}

TEST_F(LinuxSystem, PrinterJobIsOneCommandRunAndItsRetrySendsItWhole) {
  // A printer command that refuses its first two jobs, then prints.
  const std::string tries = dir_ + "/tries";
  const std::string out = dir_ + "/out";
  const std::string script = dir_ + "/lp";
  std::ofstream(script) << "#!/bin/sh\n"
                           "echo x >> '" << tries << "'\n"
                           "[ $(wc -l < '" << tries << "') -gt 2 ] || exit 1\n"
                           "cat >> '" << out << "'\n";
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  ::setenv("TELVIGIL_PRN", (script + " -d office").c_str(), 1);
  // A program file is a command, not a device.
  LinuxPrinter printer;
  printer.OpenJob();
  printer.Print("one\r\n");
  printer.Print("two\r\n\f");
  EXPECT_FALSE(Present("tries"));  // nothing is sent before the job is closed
  EXPECT_EQ(testing::CloseRefusals(printer), 2);
  EXPECT_EQ(Slurp("out"), "one\r\ntwo\r\n\f");
  printer.CloseJob();  // nothing open
  EXPECT_EQ(Slurp("tries"), "x\nx\nx\n");
  ::unsetenv("TELVIGIL_PRN");
}

TEST_F(LinuxSystem, PrinterDeviceGetsTheLinesAsTheyCome) {
  const std::string device = dir_ + "/prn";
  ::setenv("TELVIGIL_PRN", device.c_str(), 1);
  LinuxPrinter printer;
  printer.OpenJob();
  printer.Print("one\r\n");
  EXPECT_EQ(Slurp("prn"), "one\r\n");
  printer.Print("two\r\n");
  EXPECT_EQ(Slurp("prn"), "one\r\ntwo\r\n");
  printer.CloseJob();
  ::setenv("TELVIGIL_PRN", (dir_ + "/missing/prn").c_str(), 1);
  EXPECT_THROW(printer.OpenJob(), DosError);
  ::setenv("TELVIGIL_PRN", device.c_str(), 1);
  printer.Print("three\r\n");  // the failed open left no job: this is one of its own
  EXPECT_EQ(Slurp("prn"), "one\r\ntwo\r\nthree\r\n");
  ::unsetenv("TELVIGIL_PRN");
}

TEST_F(LinuxSystem, BootSectorFromTheDriveDevice) {
  LinuxDisks disks;
  std::string image(1024, '\0');
  image.replace(3, 8, "MSDOS5.0");
  std::ofstream(dir_ + "/floppy.img", std::ios::binary) << image;
  ::setenv("TELVIGIL_DRIVE_A", (dir_ + "," + dir_ + "/floppy.img").c_str(), 1);
  ::setenv("TELVIGIL_DRIVE_B", dir_.c_str(), 1);
  EXPECT_EQ(disks.DriveDirectory('A'), dir_);
  const std::vector<std::uint8_t> sector = disks.ReadBootSector('A');
  ASSERT_EQ(sector.size(), 512u);
  EXPECT_EQ(std::string(sector.begin() + 3, sector.begin() + 11), "MSDOS5.0");
  for (const char drive : {'B', 'D'}) {  // no device; no drive
    try {
      disks.ReadBootSector(drive);
      ADD_FAILURE() << drive;
    } catch (const DosError& e) {
      EXPECT_EQ(e.number(), kDiskNotReady) << drive;
    }
  }
  EXPECT_EQ(disks.DriveDirectory('D'), "");
  ::unsetenv("TELVIGIL_DRIVE_A");
  ::unsetenv("TELVIGIL_DRIVE_B");
}

}  // namespace
}  // namespace tv::host
