// The serial devices as Linux shows them: the device files in /dev, what
// the kernel says about each in /sys/class/tty (a ttyS* without a UART has
// type 0; the driver's link names the rest), the stable names udev makes in
// /dev/serial/by-id, and the lock files other serial programs leave.

#include "platform/serial_devices.h"

#include <dirent.h>
#include <grp.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/failure.h"
#include "platform/linux/devices.h"
#include "platform/linux/port_map.h"
#include "platform/posix_files.h"

namespace tv {
namespace {

constexpr int kPlaceMapPort = 9211;

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// The kinds of name listed, in the order listed; -1 for another name.
int KindOf(const std::string& name) {
  static const char* const kPrefixes[] = {"ttyS", "ttyUSB", "ttyACM"};
  for (int kind = 0; kind < 3; ++kind) {
    const std::string prefix = kPrefixes[kind];
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
      return kind;
    }
  }
  return -1;
}

long NumberOf(const std::string& name) {
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  return std::strtol(name.c_str() + digits, nullptr, 10);
}

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string LinkTarget(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// A ttyS* with a UART: the kernel shows the UART's type, 0 when there is
// none (the 8250 driver makes ttyS0-ttyS3 whether or not one answers).
bool HasUart(const std::string& tty_folder) {
  const std::string type = FirstLine(tty_folder + "/type");
  return !type.empty() && std::strtol(type.c_str(), nullptr, 10) != 0;
}

// The driver behind a tty: the device's, or (since Linux 6.5 puts the
// serial core's own "port" and "ctrl" devices in between) the nearest one
// above them.
std::string DriverOf(const std::string& tty_folder) {
  std::string device = tty_folder + "/device";
  for (int level = 0; level < 4; ++level) {
    const std::string target = LinkTarget(device + "/driver");
    if (target.empty() && level > 0) return {};
    if (target.find("/serial-base/") == std::string::npos) return BaseName(target);
    device += "/..";
  }
  return {};
}

std::string GroupName(gid_t gid) {
  if (const group* g = ::getgrgid(gid)) return g->gr_name;
  return std::to_string(gid);
}

}  // namespace

DeviceTree MachineDeviceTree() {
  DeviceTree tree;
  std::string problem;
  for (const std::string& folder : {std::string("/run/lock"), std::string("/var/lock"), host::UserRuntimeFolder(problem)}) {
    if (folder.empty()) continue;
    // /var/lock is mostly a link to /run/lock: each folder looked at once.
    const bool seen = std::any_of(tree.lock_folders.begin(), tree.lock_folders.end(),
                                  [&](const std::string& other) { return SameDevice(folder, other); });
    if (!seen) tree.lock_folders.push_back(folder);
  }
  return tree;
}

std::vector<SerialDevice> ListSerialDevices(const DeviceTree& tree) {
  std::vector<std::string> names;
  for (const std::string& name : Entries(tree.dev)) {
    if (KindOf(name) >= 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    if (KindOf(a) != KindOf(b)) return KindOf(a) < KindOf(b);
    return NumberOf(a) < NumberOf(b);
  });
  const std::string by_id = tree.dev + "/serial/by-id";
  std::vector<std::string> links = Entries(by_id);
  std::sort(links.begin(), links.end());

  std::vector<SerialDevice> devices;
  for (const std::string& name : names) {
    const std::string tty = tree.sys + "/class/tty/" + name;
    if (KindOf(name) == 0 && !HasUart(tty)) continue;
    SerialDevice d;
    d.name = name;
    d.path = tree.dev + "/" + name;
    d.driver = DriverOf(tty);
    for (const std::string& link : links) {
      if (BaseName(LinkTarget(by_id + "/" + link)) == name) d.stable_names.push_back(by_id + "/" + link);
    }
    struct stat st {};
    if (::stat(d.path.c_str(), &st) == 0) {
      d.character_device = S_ISCHR(st.st_mode);
      d.group = GroupName(st.st_gid);
    }
    // Only a refusal is a matter of permission (a read-only file system,
    // say, still lets a device be written).
    d.may_open = ::access(d.path.c_str(), R_OK | W_OK) == 0 || (errno != EACCES && errno != EPERM);
    // Lock files are named for the device in /dev, whichever tree it is in.
    const std::string lock_name = host::LockFileName("/dev/" + name);
    for (const std::string& folder : tree.lock_folders) {
      const std::string lock = folder + "/" + lock_name;
      if (const long holder = host::LiveLockHolder(lock); holder > 0 && holder != ::getpid()) {
        d.locked_by = holder;
        d.lock_file = lock;
        break;
      }
    }
    devices.push_back(std::move(d));
  }
  return devices;
}

std::string DeviceKindText(const SerialDevice& device) {
  switch (KindOf(device.name)) {
    case 0: return "UART";
    case 1: return "USB serial adapter";
    case 2: return "USB modem (cdc-acm)";
    default: return "serial device";
  }
}

bool SameDevice(const std::string& a, const std::string& b) {
  struct stat x {}, y {};
  if (::stat(a.c_str(), &x) != 0 || ::stat(b.c_str(), &y) != 0) return a == b;
  return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

std::array<ComPortSetting, 4> ComPortSettings(const EnvironmentLookup& getenv) {
  const host::PortMap map = host::ReadPortMap(getenv);
  std::array<ComPortSetting, 4> settings;
  for (std::size_t i = 0; i < settings.size(); ++i) settings[i] = {map.ports[i].device, map.ports[i].source};
  return settings;
}

std::string UserPortsFilePath(const EnvironmentLookup& getenv) { return host::UserPortsFile(getenv); }

std::string WriteUserPortLine(const EnvironmentLookup& getenv, int port, const std::string& device) {
  const std::string path = host::UserPortsFile(getenv);
  if (path.empty()) throw DosError(kPathNotFound, kPlaceMapPort, "neither XDG_CONFIG_HOME nor HOME is set");
  // The folders up to the file's own, private as a configuration folder
  // should be when made new.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      throw DosError(DosErrorFromErrno(errno), kPlaceMapPort, folder);
    }
  }
  PosixFiles files("");
  const std::string old_text = files.Exists(path) ? files.Read(path) : std::string();
  files.ReplaceFile(path, host::WithPortLine(old_text, port, device));
  return path;
}

namespace {

class LinuxDeviceLine : public DeviceLine {
 public:
  LinuxDeviceLine(const std::string& device, const std::string& lock_folder)
      : ports_(clock_, [] { return host::signals::StopRequested(); }, lock_folder) {
    ports_.UseDevice(1, device);
  }
  Clock& clock() override { return clock_; }
  Ports& ports() override { return ports_; }

 private:
  host::LinuxClock clock_;
  host::LinuxPorts ports_;
};

}  // namespace

std::unique_ptr<DeviceLine> MakeDeviceLine(const std::string& device, const std::string& lock_folder) {
  return std::make_unique<LinuxDeviceLine>(device, lock_folder);
}

}  // namespace tv
