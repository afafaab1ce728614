// The serial devices listed from a folder standing for /dev and /sys, laid
// out as the kernel and udev lay them out for a UART (with the serial
// core's port and ctrl devices of Linux 6.5 in between), a USB-serial
// adapter and a cdc-acm modem.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/serial_devices.h"
#include "tests/support/scratch_directory.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

class FakeDeviceTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.path();
    tree_.dev = (root_ / "dev").string();
    tree_.sys = (root_ / "sys").string();
    tree_.lock_folders = {(root_ / "lock").string()};
    fs::create_directories(root_ / "lock");
    for (int n = 0; n < 4; ++n) {
      const std::string name = "ttyS" + std::to_string(n);
      File("dev/" + name, "");
      // Only ttyS0 has a UART behind it (type 4, a 16550A).
      File("sys/class/tty/" + name + "/type", n == 0 ? "4\n" : "0\n");
    }
    // ttyS0 -> 00:00:0.0 (serial-base port) -> 00:00:0 (ctrl) -> 00:00 (pnp serial)
    const fs::path pnp = root_ / "sys/devices/pnp0/00:00";
    fs::create_directories(pnp / "00:00:0/00:00:0.0");
    Link("../../../../bus/pnp/drivers/serial", pnp / "driver");
    Link("../../../../../bus/serial-base/drivers/ctrl", pnp / "00:00:0/driver");
    Link("../../../../../../bus/serial-base/drivers/port", pnp / "00:00:0/00:00:0.0/driver");
    Link(pnp / "00:00:0/00:00:0.0", root_ / "sys/class/tty/ttyS0/device");

    for (const char* name : {"ttyUSB0", "ttyUSB2", "ttyUSB10"}) File(std::string("dev/") + name, "");
    Link("../../../../../bus/usb-serial/drivers/ftdi_sio", root_ / "sys/class/tty/ttyUSB0/device/driver");
    Link("../../../../../bus/usb/drivers/cdc_acm", root_ / "sys/class/tty/ttyACM0/device/driver");
    // The modem is a character device, as a real one is.
    Link("/dev/null", root_ / "dev/ttyACM0");
    // A link whose device has gone: listed, but nothing to open.
    Link(root_ / "gone", root_ / "dev/ttyACM1");
    // Names that are no serial device of the kinds listed.
    File("dev/ttySX", "");
    File("dev/tty0", "");
    File("dev/ttyUSB", "");

    fs::create_directories(root_ / "dev/serial/by-id");
    Link("../../ttyUSB0", root_ / "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
    Link("../../ttyACM0", root_ / "dev/serial/by-id/usb-Conexant_USB_Modem_24-if00");
    Link("../../ttyACM0", root_ / "dev/serial/by-id/usb-Conexant_USB_Modem_24-if01");
  }

  void File(const std::string& relative, const std::string& text) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  static void Link(const fs::path& target, const fs::path& link) {
    fs::create_directories(link.parent_path());
    fs::create_symlink(target, link);
  }
  void Lock(const std::string& name, long pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    File("lock/LCK.." + name, text);
  }
  const SerialDevice* Find(const std::vector<SerialDevice>& devices, const std::string& name) {
    for (const SerialDevice& d : devices) {
      if (d.name == name) return &d;
    }
    ADD_FAILURE() << name << " not listed";
    return nullptr;
  }

  test::ScratchDirectory scratch_{"tv-devices"};
  fs::path root_;
  DeviceTree tree_;
};

TEST_F(FakeDeviceTree, ListsUartsUsbAdaptersAndModemsInOrder) {
  const std::vector<SerialDevice> devices = ListSerialDevices(tree_);
  std::vector<std::string> names;
  for (const SerialDevice& d : devices) names.push_back(d.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ttyS0", "ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyACM0", "ttyACM1"}));

  struct Expected {
    const char* name;
    const char* driver;
    const char* kind;
    bool character_device;
  };
  const Expected table[] = {
      {"ttyS0", "serial", "UART", false},
      {"ttyUSB0", "ftdi_sio", "USB serial adapter", false},
      {"ttyUSB2", "", "USB serial adapter", false},
      {"ttyACM0", "cdc_acm", "USB modem (cdc-acm)", true},
      {"ttyACM1", "", "USB modem (cdc-acm)", false},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.name);
    const SerialDevice* d = Find(devices, e.name);
    if (d == nullptr) continue;
    EXPECT_EQ(d->path, tree_.dev + "/" + e.name);
    EXPECT_EQ(d->driver, e.driver);
    EXPECT_EQ(DeviceKindText(*d), e.kind);
    EXPECT_EQ(d->character_device, e.character_device);
    EXPECT_TRUE(d->may_open);
    EXPECT_EQ(d->locked_by, 0);
  }
}

TEST_F(FakeDeviceTree, StableNamesLeadToTheirDevice) {
  const std::vector<SerialDevice> devices = ListSerialDevices(tree_);
  const std::string by_id = tree_.dev + "/serial/by-id/";
  const SerialDevice* adapter = Find(devices, "ttyUSB0");
  const SerialDevice* modem = Find(devices, "ttyACM0");
  const SerialDevice* uart = Find(devices, "ttyS0");
  ASSERT_TRUE(adapter && modem && uart);
  EXPECT_EQ(adapter->stable_names, (std::vector<std::string>{by_id + "usb-FTDI_FT232R_USB_UART_A1-if00-port0"}));
  EXPECT_EQ(modem->stable_names, (std::vector<std::string>{by_id + "usb-Conexant_USB_Modem_24-if00",
                                                           by_id + "usb-Conexant_USB_Modem_24-if01"}));
  EXPECT_TRUE(uart->stable_names.empty());
  EXPECT_TRUE(SameDevice(modem->stable_names[0], modem->path));
  EXPECT_FALSE(SameDevice(adapter->stable_names[0], modem->path));
}

TEST_F(FakeDeviceTree, LockOfALiveProcessIsShownAndAStaleOneIsNot) {
  // Process 1 lives as long as the machine; a child that has ended does not.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  int status = 0;
  ::waitpid(gone, &status, 0);
  Lock("ttyUSB0", 1);
  Lock("ttyACM0", gone);
  const std::vector<SerialDevice> devices = ListSerialDevices(tree_);
  const SerialDevice* held = Find(devices, "ttyUSB0");
  const SerialDevice* stale = Find(devices, "ttyACM0");
  ASSERT_TRUE(held && stale);
  EXPECT_EQ(held->locked_by, 1);
  EXPECT_EQ(held->lock_file, tree_.lock_folders[0] + "/LCK..ttyUSB0");
  EXPECT_EQ(stale->locked_by, 0);
}

TEST_F(FakeDeviceTree, NoDevicesAndNoSysfs) {
  DeviceTree empty;
  empty.dev = (root_ / "nothing").string();
  empty.sys = (root_ / "nothing").string();
  EXPECT_TRUE(ListSerialDevices(empty).empty());
  // Without /sys a ttyS* cannot be told to have a UART; USB devices still show.
  DeviceTree no_sys = tree_;
  no_sys.sys = (root_ / "nothing").string();
  std::vector<std::string> names;
  for (const SerialDevice& d : ListSerialDevices(no_sys)) names.push_back(d.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyACM0", "ttyACM1"}));
}

}  // namespace
}  // namespace tv
