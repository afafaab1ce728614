#pragma once
// Which device each COM port is: TELVIGIL_COMn in the environment, else the
// user's ports file ($XDG_CONFIG_HOME/telvigil/ports, by default
// ~/.config/telvigil/ports), else the machine's (/etc/telvigil/ports), else
// /dev/ttyS0 ... /dev/ttyS3. A ports file holds COMn=DEVICE lines; # starts
// a comment.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tv::host {

using GetEnv = std::function<const char*(const char*)>;

inline constexpr const char* kSystemPortsFile = "/etc/telvigil/ports";

struct PortsFile {
  std::map<int, std::string> devices;  // port 1-4 -> device or sim:FILE
  std::vector<std::string> problems;   // "FILE:LINE: expected COMn=DEVICE ..."
};

// The lines of a ports file; a line it cannot read is named and passed over.
PortsFile ParsePortsFile(const std::string& text, const std::string& file_name);

// The user's ports file, "" when neither XDG_CONFIG_HOME nor HOME is set.
std::string UserPortsFile(const GetEnv& getenv);

struct PortChoice {
  std::string device;  // "/dev/ttyUSB0", or "sim:FILE"
  std::string source;  // "TELVIGIL_COM1", the ports file's path, or "default"
};

struct PortMap {
  std::array<PortChoice, 4> ports;
  std::vector<std::string> problems;
};

// Every COM port's device, as the programs find it.
PortMap ReadPortMap(const GetEnv& getenv, const std::string& system_file = kSystemPortsFile);

// The ports file's text with COMn set to `device`: the port's line replaced
// where there is one (the rest of the file, comments included, kept as it
// is), added at the end otherwise.
std::string WithPortLine(const std::string& text, int port, const std::string& device);

}  // namespace tv::host
