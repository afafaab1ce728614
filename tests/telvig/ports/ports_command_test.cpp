// telvig --ports on a folder standing for /dev and /sys whose devices are
// pseudo-terminals, a small modem answering at the far end of one of them;
// and the mappings written into the user's ports file.

#include "telvig/ports/ports_command.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/sim.h"
#include "tests/support/environment.h"
#include "tests/support/scratch_directory.h"

namespace tv::ports {
namespace {

namespace fs = std::filesystem;

// The far end of a pseudo-terminal: with `answers`, a modem that echoes
// each command and answers it as a Lucent chipset would (cadence reports
// taken); without, a port with nothing on it. Every command line is kept.
class FakeModem {
 public:
  // Opens the master side of a new pseudo-terminal and learns the name of its far end, which a
  // test then links into its dev folder with Device. Failures are reported with EXPECT because
  // gtest's ASSERT macros cannot be used in a constructor.
  explicit FakeModem(bool answers) : answers_(answers) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    ::grantpt(master_);
    ::unlockpt(master_);
    // ptsname may return a buffer that the next call overwrites, so the name is copied at once;
    // one test holds three of these modems.
    far_end_ = ::ptsname(master_);
    // Held open, so that the master side does not hang up between two
    // openings of the far end.
    keep_ = ::open(far_end_.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(keep_, 0);
    // Started last, once the descriptors are set. Serve reads master_ without a lock, which works
    // because nothing changes it while the thread runs.
    thread_ = std::thread([this] { Serve(); });
  }
  // The thread must have ended before the descriptors are closed, or Serve could poll a number
  // that is closed or already in use for something else. Serve looks at stop_ again after at most
  // 50 ms of silence, so the join is short.
  ~FakeModem() {
    stop_ = true;
    thread_.join();
    ::close(keep_);
    ::close(master_);
  }
  const std::string& far_end() const { return far_end_; }
  // Returns a copy made under the lock, since Serve may be appending from its own thread.
  std::vector<std::string> Commands() {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
  }

 private:
  // Gathers bytes until a carriage return ends the command. `line` lives outside the loop because
  // one command may arrive in several reads, and one read may hold the end of one command and the
  // start of the next.
  void Serve() {
    std::string line;
    while (!stop_) {
      struct pollfd pfd {master_, POLLIN, 0};
      // The timeout is what lets the loop notice stop_ when nothing is sent. A timeout, an error
      // or an event without data leads back to that test without a read, which could block.
      if (::poll(&pfd, 1, 50) <= 0 || (pfd.revents & POLLIN) == 0) continue;
      char buffer[256];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] != '\r') {
          line += buffer[i];
          continue;
        }
        {
          // The command is recorded before it is answered, so a caller that has seen the answer
          // also finds the command in Commands(). The lock is released before the write.
          std::lock_guard<std::mutex> lock(mutex_);
          commands_.push_back(line);
        }
        // The echo comes first, as from a modem with echo on: for ATI3 the caller reads "ATI3\r"
        // and then the reply, and has to tell the two apart. A silent port has recorded the
        // command by now but writes nothing.
        if (answers_) Say(line + "\r" + Answer(line));
        line.clear();
      }
    }
  }
  // Looks the whole command up as it was typed. Whatever is not in the table gets ERROR, so a new
  // command sent by the code under test needs an entry here before it can succeed.
  static std::string Answer(const std::string& command) {
    static const std::map<std::string, std::string> answers = {
        {"AT", "\r\nOK\r\n"},
        {"ATI3", "\r\nLT V.92 Data+Fax Modem Version 8.30\r\n\r\nOK\r\n"},
        {"ATI", "\r\n5601\r\nOK\r\n"},
        {"AT+VDR=1,0", "\r\nOK\r\n"},
        {"ATZ", "\r\nOK\r\n"},
    };
    const auto found = answers.find(command);
    return found != answers.end() ? found->second : "\r\nERROR\r\n";
  }
  // The `!` uses the result of write, which keeps compilers quiet that warn about an ignored
  // result even under a cast to void.
  void Say(const std::string& text) { (void)!::write(master_, text.data(), text.size()); }

  bool answers_;
  int master_ = -1;
  int keep_ = -1;
  std::string far_end_;
  // Atomic because the destructor sets it in the test's thread while Serve reads it in its own.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> commands_;
};

// Builds dev, lock and, on demand, sys folders under a scratch directory and points PortsSetup at
// them, so the machine's real devices and the user's real ports file stay out of the tests.
class PortsCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ClearTelvigilSettings();
    root_ = scratch_.path();
    setup_.tree.dev = (root_ / "dev").string();
    setup_.tree.sys = (root_ / "sys").string();
    // The folder searched for locks and the folder named in setup_.lock_folder are the same one,
    // so a single look at it shows both the lock planted by a test and any lock the command left.
    setup_.tree.lock_folders = {(root_ / "lock").string()};
    setup_.lock_folder = (root_ / "lock").string();
    fs::create_directories(root_ / "dev");
    fs::create_directories(root_ / "lock");
    env_["XDG_CONFIG_HOME"] = (root_ / "config").string();
    // Looks names up in env_ at the time of the call, so a test may change a setting between two
    // runs. The pointer leads into the map's own string and holds until that entry is changed or
    // erased; an unset name gives null, as with the real getenv.
    setup_.getenv = [this](const char* name) -> const char* {
      const auto found = env_.find(name);
      return found != env_.end() ? found->second.c_str() : nullptr;
    };
  }

  // Makes the device a link to the pseudo-terminal, and its driver a link below sys/class/tty.
  // Nothing exists at the driver link's target: only the last part of its text, the driver's name,
  // can be read. Without a driver there is no sys entry at all.
  void Device(const std::string& name, const std::string& target, const std::string& driver = "") {
    fs::create_symlink(target, root_ / "dev" / name);
    if (driver.empty()) return;
    fs::create_directories(root_ / "sys/class/tty" / name / "device");
    fs::create_symlink("../../../../../bus/usb/drivers/" + driver, root_ / "sys/class/tty" / name / "device/driver");
  }
  // The link is relative: from dev/serial/by-id two steps up lead back to dev, where the device
  // itself stands.
  void StableName(const std::string& link, const std::string& name) {
    fs::create_directories(root_ / "dev/serial/by-id");
    fs::create_symlink("../../" + name, root_ / "dev/serial/by-id" / link);
  }
  int Run(const std::vector<std::string>& arguments) {
    // Both streams are emptied first, so each check sees the output of the latest run alone.
    out_.str("");
    err_.str("");
    return RunPortsCommand(sim_.machine(), arguments, setup_, out_, err_);
  }
  std::string PortsFile() const { return test::FileBytes((root_ / "config/telvigil/ports").string()); }
  void WritePortsFile(const std::string& text) {
    fs::create_directories(root_ / "config/telvigil");
    // A failing ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(test::WriteFileBytes((root_ / "config/telvigil/ports").string(), text));
  }
  // The lines of the listing from the one starting with `first` up to the
  // next blank line.
  std::string Block(const std::string& first) const {
    const std::string text = out_.str();
    const std::size_t from = text.find(first);
    // The odd text makes the comparison fail with the missing start in its message, where substr
    // would throw.
    if (from == std::string::npos) return "<no " + first + ">";
    // With no blank line after it, find gives npos and the length becomes larger than the text;
    // substr then stops at the end, so the last block works as well.
    return text.substr(from, text.find("\n\n", from) - from);
  }

  test::ScratchDirectory scratch_{"tv-ports"};
  fs::path root_;
  PortsSetup setup_;
  std::map<std::string, std::string> env_;
  sim::SimMachine sim_{"start 2026-12-21 09:00:00\n"};
  std::ostringstream out_, err_;
};

TEST_F(PortsCommandTest, ListsEachDeviceWithWhatItsModemSaid) {
  // Three ports for three outcomes: one answers, one stays silent, one is locked. In the list both
  // ttyUSB devices come before ttyACM0, although that one is made first, so the numbers are 1, 2
  // and 3 in the order of the checks below.
  FakeModem modem(true), silent(false), held(false);
  Device("ttyACM0", modem.far_end(), "cdc_acm");
  Device("ttyUSB0", silent.far_end(), "pl2303");
  Device("ttyUSB1", held.far_end());
  StableName("usb-Agere_Modem-if00", "ttyACM0");
  // Ten characters with the process number at the right, the usual form of such lock files.
  // Process 1 exists on any running system, so the lock cannot pass for one left by a dead
  // process.
  std::ofstream(root_ / "lock/LCK..ttyUSB1") << "         1\n";
  // The setting names /dev, not the scratch folder. The listing still has to match it to ttyACM0
  // in the tree, and prints it unchanged in the table of COM ports.
  env_["TELVIGIL_COM3"] = "/dev/ttyACM0";

  ASSERT_EQ(Run({"--ports"}), 0) << err_.str();
  const std::string dev = setup_.tree.dev;
  EXPECT_EQ(Block(" 1  "), " 1  " + dev + "/ttyUSB0  USB serial adapter (pl2303), no COM port\n"
                           "      access        this user may open it\n"
                           "      lock          none\n"
                           "      status lines  none (no ring line: the modem's reports stand in)\n"
                           "      modem         no modem answered AT");
  // No driver was linked for this device, so no name stands in brackets, and a locked device gets
  // no line about its status lines.
  EXPECT_EQ(Block(" 2  "), " 2  " + dev + "/ttyUSB1  USB serial adapter, no COM port\n"
                           "      access        this user may open it\n"
                           "      lock          in use by process 1 (" + setup_.lock_folder + "/LCK..ttyUSB1)\n"
                           "      modem         not asked: locked by another program");
  EXPECT_EQ(Block(" 3  "),
            " 3  " + dev + "/ttyACM0  USB modem (cdc-acm), COM3 (by TELVIGIL_COM3)\n"
            "      stable name   " + dev + "/serial/by-id/usb-Agere_Modem-if00\n"
            "      access        this user may open it\n"
            "      lock          none\n"
            "      status lines  none (no ring line: the modem's reports stand in)\n"
            "      modem         answered AT\n"
            "      ATI3          LT V.92 Data+Fax Modem Version 8.30\n"
            "      ATI           5601\n"
            "      ring source   report (the device has no modem-status lines; the modem accepted AT+VDR=1,0)");
  EXPECT_NE(out_.str().find("  COM3  /dev/ttyACM0  (by TELVIGIL_COM3)\n"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("the line goes into " + (root_ / "config/telvigil/ports").string()), std::string::npos);

  // The reports switched on to see whether the modem takes them are reset.
  EXPECT_EQ(modem.Commands(), (std::vector<std::string>{"AT", "ATI3", "ATI", "AT", "AT+VDR=1,0", "ATZ"}));
  // One AT without an answer is enough: it is not repeated, and no other question follows.
  EXPECT_EQ(silent.Commands(), (std::vector<std::string>{"AT"}));
  // The locked device was never opened, so nothing reached it.
  EXPECT_TRUE(held.Commands().empty());
  // No lock is left behind; the other program's stays.
  EXPECT_EQ(test::FileNames(root_ / "lock"), (std::vector<std::string>{"LCK..ttyUSB1"}));
}

TEST_F(PortsCommandTest, DeviceTheUserMayNotOpenIsNamedWithItsGroup) {
  std::ofstream(root_ / "dev/ttyUSB0").close();
  // Root may open anything: the listing then runs as nobody, on a device
  // of a group nobody is not in.
  const bool root = ::geteuid() == 0;
  const group* dialout = ::getgrnam("dialout");
  // Only the number is kept from `dialout`, because the getgrgid call below may overwrite the same
  // static record. Without root the file keeps the user's own group, the only one certain to be
  // allowed.
  const gid_t gid = root && dialout != nullptr ? dialout->gr_gid : ::getegid();
  const group* g = ::getgrgid(gid);
  const std::string group_name = g != nullptr ? g->gr_name : std::to_string(gid);
  ASSERT_EQ(::chown((root_ / "dev/ttyUSB0").c_str(), ::geteuid(), gid), 0);
  // For root, mode 0660 shuts out nobody, who is neither owner nor in the group. An ordinary user
  // owns the file, so all bits have to go before opening it fails.
  ASSERT_EQ(::chmod((root_ / "dev/ttyUSB0").c_str(), root ? 0660 : 0000), 0);
  // The child running as nobody must be able to walk through the scratch directory to reach the
  // device.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);

  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // Rights given up with setuid do not come back, so only a child gives them up and the parent can
  // still clean up. The child ends with _exit, which runs no destructors and so leaves the scratch
  // directory alone.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    // The order matters: after setuid the process may no longer change its groups. Exit code 3
    // tells a failure here from the codes of the command, which these tests expect to be 0, 1 or
    // 2.
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    const int code = Run({"--ports"});
    const std::string text = out_.str();
    (void)!::write(pipe_fds[1], text.data(), text.size());
    ::_exit(code);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[4096];
  // Reads until the child's exit closes the last write end; the parent closed its own above, or
  // this would never finish. Reading comes before waitpid, so a child with more output than the
  // pipe holds is not stuck.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << text;
  // The child filled its own copy of out_, so the text is put into this one for Block to search.
  out_.str(text);
  EXPECT_EQ(Block(" 1  "), " 1  " + setup_.tree.dev + "/ttyUSB0  USB serial adapter, no COM port\n"
                           "      access        this user may not open it: the device's group is " + group_name +
                           " (sudo usermod -aG " + group_name + " $USER, then log in again)\n"
                           "      lock          none\n"
                           "      modem         not asked: this user may not open it");
}

TEST_F(PortsCommandTest, NoDevices) {
  ASSERT_EQ(Run({"--ports"}), 0);
  // rfind with position 0 can match only at the start, so this asks whether the output begins with
  // the message.
  EXPECT_EQ(out_.str().rfind("No serial devices found (" + setup_.tree.dev + "/ttyS* with a UART, ", 0), 0u)
      << out_.str();
  EXPECT_NE(out_.str().find("  COM1  /dev/ttyS0  (by default)\n"), std::string::npos);
}

TEST_F(PortsCommandTest, MappingWritesThePortsLineAndKeepsTheRest) {
  std::ofstream(root_ / "dev/ttyS7").close();  // no UART: not in the list
  // The list holds ttyUSB0 as 1 and ttyACM0 as 2. Only the second has a stable name, so the cases
  // by number cover both a path with one and a path without.
  std::ofstream(root_ / "dev/ttyUSB0").close();
  std::ofstream(root_ / "dev/ttyACM0").close();
  StableName("usb-Conexant_USB_Modem-if00", "ttyACM0");
  const std::string dev = setup_.tree.dev;
  const std::string old_file = "# the modems of this machine\nCOM1=/dev/ttyS0   # the old one\nCOM3=/dev/old\n";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string file_after;
    std::string said;
  };
  // A line whose COM port matches is replaced where it stands, together with the remark behind it;
  // a port not yet in the file gets a new line at the end. Names are taken in lower case too, and
  // in `--ports=COM4=...` only the first equals sign belongs to the option.
  const Case cases[] = {
      {"a device named", {"--ports", "COM3=/dev/ttyACM0"},
       "# the modems of this machine\nCOM1=/dev/ttyS0   # the old one\nCOM3=/dev/ttyACM0\n",
       "COM3=/dev/ttyACM0 written to "},
      {"a number of the list takes the stable name", {"--ports", "com2=2"},
       old_file + "COM2=" + dev + "/serial/by-id/usb-Conexant_USB_Modem-if00\n",
       "COM2=" + dev + "/serial/by-id/usb-Conexant_USB_Modem-if00 (" + dev + "/ttyACM0) written to "},
      {"a number alone is COM1", {"--ports", "1"},
       "# the modems of this machine\nCOM1=" + dev + "/ttyUSB0\nCOM3=/dev/old\n", "COM1=" + dev + "/ttyUSB0 written to "},
      {"the option's own value", {"--ports=COM4=sim:line.txt"}, old_file + "COM4=sim:line.txt\n",
       "COM4=sim:line.txt written to "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written again for each case, so that none builds on the mapping of the one before.
    WritePortsFile(old_file);
    ASSERT_EQ(Run(c.arguments), 0) << err_.str();
    EXPECT_EQ(PortsFile(), c.file_after);
    EXPECT_EQ(out_.str(), c.said + (root_ / "config/telvigil/ports").string() + ".\n");
    EXPECT_EQ(test::FileNames(root_ / "config/telvigil"), (std::vector<std::string>{"ports"}));  // no temporary left
  }
}

TEST_F(PortsCommandTest, MappingMakesTheFolderAndTellsWhatStillWins) {
  env_["XDG_CONFIG_HOME"] = (root_ / "new/config").string();
  // The file is written although this variable outranks it; the user has to be told that the new
  // line has no effect yet.
  env_["TELVIGIL_COM2"] = "/dev/ttyS1";
  ASSERT_EQ(Run({"--ports", "COM2=/dev/ttyUSB3"}), 0) << err_.str();
  EXPECT_EQ(test::FileBytes((root_ / "new/config/telvigil/ports").string()), "COM2=/dev/ttyUSB3\n");
  EXPECT_NE(out_.str().find("TELVIGIL_COM2=/dev/ttyS1 is set in the environment and still comes first."),
            std::string::npos)
      << out_.str();
  // The new folder is open to its owner alone: exactly 0700.
  EXPECT_EQ(fs::status(root_ / "new/config/telvigil").permissions() & fs::perms::all, fs::perms::owner_all);

  // A folder that cannot be made: the message, exit 1, nothing written.
  std::ofstream(root_ / "plain-file").close();
  // A plain file where a folder is needed makes the creation fail even for root, which permissions
  // would not do.
  env_["XDG_CONFIG_HOME"] = (root_ / "plain-file").string();
  EXPECT_EQ(Run({"--ports", "COM2=/dev/ttyUSB3"}), 1);
  EXPECT_EQ(err_.str().rfind("telvig: cannot write the ports file: " + (root_ / "plain-file").string(), 0), 0u)
      << err_.str();
  EXPECT_EQ(out_.str(), "");
}

TEST_F(PortsCommandTest, BadArgumentsGiveTheUsage) {
  // One device makes a list of one, so 1 is the only valid number; 0 and 2 test both sides of it.
  std::ofstream(root_ / "dev/ttyUSB0").close();
  WritePortsFile("COM1=/dev/ttyS0\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* why;
  };
  const Case cases[] = {
      {{"--ports", "COM5=/dev/ttyUSB0"}, "--ports does not take COM5=/dev/ttyUSB0"},
      {{"--ports", "COM3="}, "--ports does not take COM3="},
      {{"--ports", "COM3=ttyUSB0"}, "a device is a path (/dev/ttyUSB0) or sim:FILE, not ttyUSB0"},
      {{"--ports", "2"}, "there is no device 2 in the list (telvig --ports lists 1)"},
      {{"--ports", "0"}, "there is no device 0 in the list (telvig --ports lists 1)"},
      {{"--ports", "ttyUSB0"}, "--ports does not take ttyUSB0"},
      {{"--ports", "COM1=1", "COM2=1"}, "--ports takes one mapping at a time, not COM2=1"},
      {{"--ports", "--json"}, "--ports does not take --json"},
      {{"--ports="}, "--ports= needs a value"},
      {{"--ports", "--ports"}, "--ports is given twice"},
  };
  // Exit code 2 marks a bad command line, against 1 for a file that cannot be written.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Run(c.arguments), 2);
    EXPECT_EQ(err_.str(), std::string("telvig: ") + c.why + "\ntelvig: usage: telvig --ports [COMn=DEVICE | COMn=N | N]\n");
    EXPECT_EQ(out_.str(), "");
    // Also holds for COM1=1 followed by COM2=1: the first mapping is valid, yet nothing is written
    // once the second is refused.
    EXPECT_EQ(PortsFile(), "COM1=/dev/ttyS0\n");
  }
}

}  // namespace
}  // namespace tv::ports
