// Which device each COM port is: the environment, then the user's ports
// file, then the machine's, then the PC's own names; and a port's line
// written into the user's file without touching the rest of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/linux/port_map.h"
#include "tests/support/scratch_directory.h"

namespace tv::host {
namespace {

// Checks how ports 1 to 4 get their devices and how a ports file is parsed and edited.
// ParsePortsFile yields a map of devices and a list of problems, ReadPortMap settles each port
// separately from its sources, and WithPortLine returns new text for a file. The environment is
// passed in as a lookup function, so the tests supply their own and leave the process's alone.
TEST(PortsFile, ReadsItsLinesAndNamesTheOnesItCannot) {
  // Accepted here: lower case, blanks around the equals sign, CRLF endings, empty lines. A # after
  // blanks starts a comment, while the one inside line#1.scn stays in the name.
  const PortsFile file = ParsePortsFile(
      "# the modem\n"
      "COM1=/dev/ttyUSB0\n"
      "  com3 = /dev/serial/by-id/usb-Conexant_USB_Modem-if00   # the stick\n"
      "\r\n"
      "COM2=sim:/tmp/line#1.scn\r\n"
      "COM5=/dev/ttyS4\n"
      "COM4=\n"
      "modem /dev/ttyACM0\n"
      "COM3=/dev/ttyACM0\n",
      "ports");
  const std::map<int, std::string> expected = {
      {1, "/dev/ttyUSB0"}, {2, "sim:/tmp/line#1.scn"}, {3, "/dev/ttyACM0"}};
  EXPECT_EQ(file.devices, expected) << "a later line for a port wins";
  ASSERT_EQ(file.problems.size(), 3u);
  // Comment and empty lines count too, which makes the COM5 line number 6.
  EXPECT_EQ(file.problems[0], "ports:6: expected COMn=DEVICE (n 1-4), e.g. COM1=/dev/ttyUSB0");
  EXPECT_EQ(file.problems[1].substr(0, 8), "ports:7:");
  EXPECT_EQ(file.problems[2].substr(0, 8), "ports:8:");
}

class PortMapTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(name).parent_path());
    std::ofstream(name) << text;
  }
  PortMap Read() {
    return ReadPortMap(
        [this](const char* name) {
          const auto found = env_.find(name);
          return found == env_.end() ? nullptr : found->second.c_str();
        },
        system_);
  }
  // Must stay declared before system_, user_ and env_: members are initialised in declaration
  // order, and those three use its path.
  test::ScratchDirectory folder_{"telvigil-ports"};
  std::string system_ = (folder_.path() / "etc" / "ports").string();
  std::string user_ = (folder_.path() / "config" / "telvigil" / "ports").string();
  std::map<std::string, std::string> env_ = {{"XDG_CONFIG_HOME", (folder_.path() / "config").string()},
                                             {"HOME", "/nonexistent"}};
};

TEST_F(PortMapTest, TheEnvironmentWinsThenTheUsersFileThenTheMachinesThenThePcsNames) {
  // Each source covers one port fewer than the one below it, so every port is settled by a
  // different source and COM4 is left to the default.
  Write(system_, "COM1=/dev/ttyS9\nCOM2=/dev/ttyUSB7\nCOM3=/dev/ttyACM3\n");
  Write(user_, "COM2=/dev/ttyUSB0\nCOM3=/dev/ttyACM0\n");
  env_["TELVIGIL_COM3"] = "sim:line.scn";
  const PortMap map = Read();
  EXPECT_EQ(map.ports[0].device, "/dev/ttyS9");
  EXPECT_EQ(map.ports[0].source, system_);
  EXPECT_EQ(map.ports[1].device, "/dev/ttyUSB0");
  EXPECT_EQ(map.ports[1].source, user_);
  EXPECT_EQ(map.ports[2].device, "sim:line.scn");
  EXPECT_EQ(map.ports[2].source, "TELVIGIL_COM3");
  EXPECT_EQ(map.ports[3].device, "/dev/ttyS3");
  EXPECT_EQ(map.ports[3].source, "default");
  EXPECT_TRUE(map.problems.empty());
}

TEST_F(PortMapTest, WithoutFilesOrSettingsThePortsAreThePcsAndABadLineIsNamed) {
  EXPECT_EQ(Read().ports[1].device, "/dev/ttyS1");
  Write(user_, "COM1 /dev/ttyUSB0\n");
  const PortMap map = Read();
  EXPECT_EQ(map.ports[0].device, "/dev/ttyS0");
  ASSERT_EQ(map.problems.size(), 1u);
  // rfind from position 0 can match only at the start, so this tests for a prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(map.problems[0].rfind(user_ + ":1: expected COMn=DEVICE", 0), 0u) << map.problems[0];
}

TEST(PortsFile, TheUsersFileFollowsXdgConfigHomeOrHome) {
  const auto env = [](std::map<std::string, std::string> values) {
    // The map is captured by copy because the returned function outlives env's parameter, and the
    // pointers it hands out lead into that copy.
    return [values](const char* name) {
      const auto found = values.find(name);
      return found == values.end() ? nullptr : found->second.c_str();
    };
  };
  EXPECT_EQ(UserPortsFile(env({{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}})), "/x/cfg/telvigil/ports");
  EXPECT_EQ(UserPortsFile(env({{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}})),
            "/home/u/.config/telvigil/ports")
      << "a relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules have it";
  EXPECT_EQ(UserPortsFile(env({})), "");
}

TEST(PortsFile, APortsLineIsReplacedOrAddedAndTheRestKept) {
  // In the third case the first COM3 line is rewritten in place and the later one removed; since a
  // later line wins when parsed, COM3=/dev/x would otherwise override the new device. The last
  // case gains the newline it lacked.
  const struct {
    const char* before;
    int port;
    const char* after;
  } cases[] = {
      {"", 3, "COM3=/dev/ttyACM0\n"},
      {"# mine\nCOM1=/dev/ttyS0\n", 3, "# mine\nCOM1=/dev/ttyS0\nCOM3=/dev/ttyACM0\n"},
      {"# mine\ncom3 = /dev/ttyUSB1  # old\nCOM1=/dev/ttyS0\nCOM3=/dev/x\n", 3,
       "# mine\nCOM3=/dev/ttyACM0\nCOM1=/dev/ttyS0\n"},
      {"COM1=/dev/ttyS0", 1, "COM1=/dev/ttyACM0\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithPortLine(c.before, c.port, "/dev/ttyACM0"), c.after) << c.before;
}

}  // namespace
}  // namespace tv::host
