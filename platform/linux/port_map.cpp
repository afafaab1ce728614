/*
 * Works out the device behind each of the four COM ports by laying sources over one another,
 * weakest first, so the last to name a port wins. ReadPortMap drives this and records with each
 * device where it came from. ParsePortsFile and WithPortLine both rely on PortOfLine to recognise
 * a port's line, so reading and rewriting agree. Nothing is kept between calls.
 */
#include "platform/linux/port_map.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace tv::host {
namespace {

std::string Trimmed(const std::string& text) {
  std::size_t from = 0, to = text.size();
  while (from < to && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
  while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1]))) --to;
  return text.substr(from, to - from);
}

// The line without its comment: a # at the start or after a blank (a
// device name may hold one).
std::string WithoutComment(const std::string& line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // "COM1=/dev/a#1" keeps its #, while "COM1=/dev/a #1" is cut after the blank.
    if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
      return line.substr(0, i);
    }
  }
  return line;
}

// The port number of "COMn=..." (1-4), 0 when the line is not one.
int PortOfLine(const std::string& line, std::string* device) {
  const std::string text = Trimmed(WithoutComment(line));
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) return 0;
  const std::string name = Trimmed(text.substr(0, equals));
  // The length is tested first, so the indexing below stays in range; "com2" passes, "COM 2" does
  // not.
  if (name.size() != 4 || std::toupper(static_cast<unsigned char>(name[0])) != 'C' ||
      std::toupper(static_cast<unsigned char>(name[1])) != 'O' ||
      std::toupper(static_cast<unsigned char>(name[2])) != 'M' || name[3] < '1' || name[3] > '4') {
    return 0;
  }
  // May be empty, as for "COM2=": the port is still returned, and the caller must check the
  // device.
  if (device != nullptr) *device = Trimmed(text.substr(equals + 1));
  return name[3] - '0';
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return true;
}

}  // namespace

PortsFile ParsePortsFile(const std::string& text, const std::string& file_name) {
  PortsFile file;
  std::istringstream lines(text);
  std::string line;
  // Blank and comment lines count too, so the number in a problem matches the file.
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trimmed(WithoutComment(line)).empty()) continue;
    std::string device;
    const int port = PortOfLine(line, &device);
    if (port == 0 || device.empty()) {
      file.problems.push_back(file_name + ":" + std::to_string(number) +
                              ": expected COMn=DEVICE (n 1-4), e.g. COM1=/dev/ttyUSB0");
      continue;
    }
    // A later line for the same port replaces an earlier one.
    file.devices[port] = device;
  }
  return file;
}

std::string UserPortsFile(const GetEnv& getenv) {
  // A relative path is passed over and HOME is tried instead.
  if (const char* config = getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return std::string(config) + "/telvigil/ports";
  }
  if (const char* home = getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::string(home) + "/.config/telvigil/ports";
  }
  return {};
}

PortMap ReadPortMap(const GetEnv& getenv, const std::string& system_file) {
  PortMap map;
  for (int n = 1; n <= 4; ++n) map.ports[n - 1] = {"/dev/ttyS" + std::to_string(n - 1), "default"};
  // The machine's file first, so that the user's overrides it.
  for (const std::string& path : {system_file, UserPortsFile(getenv)}) {
    std::string text;
    // A file that cannot be opened is skipped without being listed as a problem.
    if (path.empty() || !ReadFile(path, text)) continue;
    const PortsFile file = ParsePortsFile(text, path);
    for (const auto& [port, device] : file.devices) map.ports[port - 1] = {device, path};
    map.problems.insert(map.problems.end(), file.problems.begin(), file.problems.end());
  }
  // Last, so it overrides both files; an empty variable counts as unset.
  for (int n = 1; n <= 4; ++n) {
    const std::string variable = "TELVIGIL_COM" + std::to_string(n);
    if (const char* value = getenv(variable.c_str()); value != nullptr && value[0] != '\0') {
      map.ports[n - 1] = {value, variable};
    }
  }
  return map;
}

std::string WithPortLine(const std::string& text, int port, const std::string& device) {
  const std::string line = "COM" + std::to_string(port) + "=" + device;
  std::istringstream lines(text);
  std::string out, each;
  bool replaced = false;
  while (std::getline(lines, each)) {
    // `port` must be 1-4: PortOfLine gives 0 for comments and blank lines, so a port of 0 would
    // replace those.
    if (PortOfLine(each, nullptr) == port) {
      // Further lines for the port are dropped, since a leftover one would win when the file is
      // parsed.
      if (!replaced) out += line + "\n";
      replaced = true;
      continue;
    }
    // Also ends an unterminated last line, so that an added line starts on its own.
    out += each + "\n";
  }
  if (!replaced) out += line + "\n";
  return out;
}

}  // namespace tv::host
