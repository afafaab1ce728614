#pragma once
// The serial devices of the machine, for the port list: what the system
// tells about each without opening it, a line to ask a modem on one of
// them, and the user's ports file. The Linux machine implements it
// (platform/linux/serial_devices.cpp); the folders it looks in are
// parameters, so that a folder standing for /dev and /sys can take their
// place.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/ports.h"

namespace tv {

using EnvironmentLookup = std::function<const char*(const char*)>;

// Where the devices and what the system says about them are found.
struct DeviceTree {
  std::string dev = "/dev";
  std::string sys = "/sys";
  // Where lock files (LCK..ttyS0) are looked for.
  std::vector<std::string> lock_folders;
};

// /dev, /sys, and the lock folders the serial programs use (/run/lock,
// /var/lock, the user's runtime folder).
DeviceTree MachineDeviceTree();

struct SerialDevice {
  std::string name;                       // "ttyUSB0"
  std::string path;                       // "/dev/ttyUSB0"
  std::vector<std::string> stable_names;  // "/dev/serial/by-id/usb-...", sorted
  std::string driver;                     // "serial8250", "ftdi_sio", "cdc_acm"; "" unknown
  bool character_device = false;          // anything else is never opened
  bool may_open = true;                   // this user may read and write it
  std::string group;                      // the device's group
  long locked_by = 0;                     // a live process that holds its lock file
  std::string lock_file;                  // that lock file
};

// The serial devices under tree.dev: ttyS* with a UART behind them (the
// type the kernel shows is not 0, "unknown"), ttyUSB*, ttyACM*; in that
// order, by number.
std::vector<SerialDevice> ListSerialDevices(const DeviceTree& tree);

// "UART", "USB serial adapter", "USB modem (cdc-acm)" by the name's kind.
std::string DeviceKindText(const SerialDevice& device);

// The same device: the paths, links followed, lead to one file.
bool SameDevice(const std::string& a, const std::string& b);

// COM1-COM4 as the programs find them: the device and where that was said
// ("TELVIGIL_COM1", a ports file's path, "default").
struct ComPortSetting {
  std::string device;
  std::string source;
};
std::array<ComPortSetting, 4> ComPortSettings(const EnvironmentLookup& getenv);

// The user's ports file ("" when there is no home to put it in).
std::string UserPortsFilePath(const EnvironmentLookup& getenv);
// Sets COMn=device in the user's ports file, keeping its other lines: the
// file is replaced whole (a new file renamed over it), its folder made
// when missing. Returns the file's path; throws DosError when it cannot.
std::string WriteUserPortLine(const EnvironmentLookup& getenv, int port, const std::string& device);

// One device as COM1 on the real clock, to ask the modem there. The port
// is opened and closed by its user; while open it is locked (lock file in
// lock_folder, "" the ports' usual one) and kept from other programs.
class DeviceLine {
 public:
  virtual ~DeviceLine() = default;
  virtual Clock& clock() = 0;
  virtual Ports& ports() = 0;
};
std::unique_ptr<DeviceLine> MakeDeviceLine(const std::string& device, const std::string& lock_folder);

}  // namespace tv
