/*
 * Runs the --ports command: lists serial devices with what a modem on each one answers, or writes
 * one COM mapping to the user's ports file. RunPortsCommand checks the arguments and hands over to
 * ListPorts when there is no value and to MapPort when there is one. ListPorts asks the devices
 * one after another through AskDevice and prints each result before it goes on to the next.
 * MapPort opens no device; it turns a list number or a path into the text to store. Both take the
 * devices from ListSerialDevices, so the numbers printed by one are the numbers the other accepts.
 */
#include "telvig/ports/ports_command.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <iostream>

#include "platform/failure.h"

namespace tv::ports {
namespace {

constexpr int kExitUnwritable = 1;
constexpr int kExitUsage = 2;
constexpr const char* kUsage = "telvig: usage: telvig --ports [COMn=DEVICE | COMn=N | N]\n";
// Room for the labels of a device's lines.
constexpr const char* kIndent = "      ";

// Returns the exit code as well as printing, so a caller can refuse its input with a single return
// statement.
int Usage(std::ostream& err, const std::string& why) {
  err << "telvig: " << why << "\n" << kUsage;
  return kExitUsage;
}

bool AllDigits(const std::string& text) {
  // At most five digits pass, so the later strtol cannot overflow. "123456" is not a number here
  // and ends as a usage error. Empty text is refused too.
  return !text.empty() && text.size() < 6 &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// "COM3=..." (any case): the port, and what follows the "=".
int PortOfMapping(const std::string& text, std::string& value) {
  // The length test comes first because the indexes 3 and 4 rely on it. "COM3=" has exactly five
  // characters and passes with an empty value, which the caller has to refuse. A result of 0 means
  // no mapping, and value is then left as it was.
  if (text.size() < 5 || text[4] != '=' || text[3] < '1' || text[3] > '4') return 0;
  for (int i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(text[static_cast<std::size_t>(i)])) != "COM"[i]) return 0;
  }
  value = text.substr(5);
  return text[3] - '0';
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " / ") + line;
  return text;
}

std::string AnswerText(line::ModemAnswer answer, const std::vector<std::string>& lines) {
  // Text from the modem wins over the result code, so lines that came with an error are still
  // shown.
  if (!lines.empty()) return Joined(lines);
  return answer == line::ModemAnswer::kError ? "ERROR" : answer == line::ModemAnswer::kOk ? "OK, nothing more" : "no answer";
}

// A mapped device as it stands in the tree: "/dev/X" is tree.dev + "/X".
std::string InTree(const DeviceTree& tree, const std::string& device) {
  // Dropping four characters keeps the slash: with tree.dev "/tmp/t/dev", "/dev/ttyS0" becomes
  // "/tmp/t/dev/ttyS0". Paths outside /dev/ stay as they are.
  if (tree.dev == "/dev" || device.rfind("/dev/", 0) != 0) return device;
  return tree.dev + device.substr(4);
}

// Tells whether a COM port's setting means this device, by its path or by one of its stable names.
// A "sim:" setting names a file and so matches no serial device.
bool IsDevice(const DeviceTree& tree, const std::string& setting, const SerialDevice& device) {
  if (setting.rfind("sim:", 0) == 0) return false;
  const std::string path = InTree(tree, setting);
  if (SameDevice(path, device.path)) return true;
  return std::any_of(device.stable_names.begin(), device.stable_names.end(),
                     [&](const std::string& name) { return SameDevice(path, name); });
}

std::string SourceText(const std::string& source) { return source == "default" ? "by default" : "by " + source; }

// "COM1 (by default)", "COM3 (by /home/u/.config/telvigil/ports)", or "no COM port".
std::string MappingText(const PortsSetup& setup, const std::array<ComPortSetting, 4>& settings,
                        const SerialDevice& device) {
  std::string text;
  for (std::size_t i = 0; i < settings.size(); ++i) {
    // The search goes on after a match, since several COM ports may be mapped to the same device;
    // they are joined with commas.
    if (!IsDevice(setup.tree, settings[i].device, device)) continue;
    text += (text.empty() ? "" : ", ") + ("COM" + std::to_string(i + 1)) + " (" + SourceText(settings[i].source) + ")";
  }
  return text.empty() ? "no COM port" : text;
}

void Field(std::ostream& out, const std::string& label, const std::string& text) {
  std::string padded = label;
  // The resize also cuts, so a label needs to stay below 14 characters to keep a blank before the
  // text.
  padded.resize(14, ' ');
  out << kIndent << padded << text << "\n";
}

// Prints one entry from answers already collected. The early returns follow the course of
// AskDevice: a device that was not asked has no failure, and after a failure the answers gathered
// so far are not shown.
void PrintDevice(std::ostream& out, int number, const SerialDevice& device, const std::string& mapping,
                 const DeviceAnswers& answers) {
  std::string kind = DeviceKindText(device);
  if (!device.driver.empty() && device.driver != "cdc_acm") kind += " (" + device.driver + ")";
  // One-digit numbers get a blank in front so that the paths line up up to number 99.
  out << (number < 10 ? " " : "") << number << "  " << device.path << "  " << kind << ", " << mapping << "\n";
  for (const std::string& name : device.stable_names) Field(out, "stable name", name);
  Field(out, "access",
        device.may_open ? "this user may open it"
                        : "this user may not open it: the device's group is " + device.group +
                              " (sudo usermod -aG " + device.group + " $USER, then log in again)");
  Field(out, "lock",
        device.locked_by > 0 ? "in use by process " + std::to_string(device.locked_by) + " (" + device.lock_file + ")"
                             : "none");
  if (!answers.not_asked.empty()) {
    Field(out, "modem", "not asked: " + answers.not_asked);
    return;
  }
  if (!answers.failure.empty()) {
    Field(out, "modem", "could not be asked: " + answers.failure);
    return;
  }
  Field(out, "status lines", answers.status_lines ? "yes" : "none (no ring line: the modem's reports stand in)");
  if (!answers.answered) {
    Field(out, "modem", "no modem answered AT");
    return;
  }
  Field(out, "modem", "answered AT");
  Field(out, "ATI3", AnswerText(answers.ati3, answers.ati3_lines));
  Field(out, "ATI", AnswerText(answers.ati, answers.ati_lines));
  Field(out, "ring source", line::RingSourceName(answers.ring_source) + " (" + answers.ring_reason + ")");
}

int ListPorts(Machine& m, const PortsSetup& setup, std::ostream& out) {
  const std::vector<SerialDevice> devices = ListSerialDevices(setup.tree);
  const std::array<ComPortSetting, 4> settings = ComPortSettings(setup.getenv);
  if (devices.empty()) {
    out << "No serial devices found (" << setup.tree.dev << "/ttyS* with a UART, " << setup.tree.dev
        << "/ttyUSB*, " << setup.tree.dev << "/ttyACM*).\n";
  } else {
    out << "Serial devices, each asked whether a modem answers:\n";
  }
  int number = 0;
  for (const SerialDevice& device : devices) {
    // Ctrl-C (or SIGTERM) ends the list at the device being asked.
    if (m.events.StopRequested()) {
      out << "\nStopped.\n";
      return 0;
    }
    out << "\n";
    // AskDevice runs while the arguments are evaluated, so the whole entry appears only after the
    // device has been asked.
    PrintDevice(out, ++number, device, MappingText(setup, settings, device), AskDevice(m, device, setup.lock_folder));
    out.flush();  // each device as soon as it was asked
  }
  out << "\nCOM ports:\n";
  for (std::size_t i = 0; i < settings.size(); ++i) {
    out << "  COM" << i + 1 << "  " << settings[i].device << "  (" << SourceText(settings[i].source) << ")\n";
  }
  const std::string file = UserPortsFilePath(setup.getenv);
  out << "\nTo map a COM port to a device: telvig --ports COMn=N (N a number of the list above)\n"
      << "or telvig --ports COMn=DEVICE; the line goes into "
      << (file.empty() ? "the user's ports file" : file) << ".\n";
  return 0;
}

// Takes "2" (device 2 for COM1), "COM3=2" or "COM3=/dev/ttyUSB0". Everything is checked before the
// file is written, so a usage error leaves the file unchanged.
int MapPort(const PortsSetup& setup, const std::string& value, std::ostream& out, std::ostream& err) {
  int port = 1;
  std::string device = value;
  if (!AllDigits(value)) {
    port = PortOfMapping(value, device);
    // Refusing an empty device here is what allows device[0] to be read further down.
    if (port == 0 || device.empty()) return Usage(err, "--ports does not take " + value);
  }
  std::string listed;
  if (AllDigits(device)) {
    // The list is read afresh, so a number refers to the devices present now. Numbers start at 1:
    // "2" picks devices[1], and "0" is refused.
    const std::vector<SerialDevice> devices = ListSerialDevices(setup.tree);
    const long number = std::strtol(device.c_str(), nullptr, 10);
    if (number < 1 || number > static_cast<long>(devices.size())) {
      return Usage(err, "there is no device " + device + " in the list (telvig --ports lists " +
                            std::to_string(devices.size()) + ")");
    }
    const SerialDevice& chosen = devices[static_cast<std::size_t>(number - 1)];
    // The stable name stays with the device when it is plugged in elsewhere.
    device = chosen.stable_names.empty() ? chosen.path : chosen.stable_names.front();
    // When a stable name is stored, the plain path is kept for the message, so the user can
    // recognise the device from the list.
    if (device != chosen.path) listed = chosen.path;
  } else if (device[0] != '/' && device.rfind("sim:", 0) != 0) {
    return Usage(err, "a device is a path (/dev/ttyUSB0) or sim:FILE, not " + device);
  }
  std::string file;
  try {
    file = WriteUserPortLine(setup.getenv, port, device);
  } catch (const DosError& failure) {
    err << "telvig: cannot write the ports file: " << (failure.detail().empty() ? failure.what() : failure.detail())
        << "\n";
    return kExitUnwritable;
  }
  out << "COM" << port << "=" << device << (listed.empty() ? "" : " (" + listed + ")") << " written to " << file
      << ".\n";
  const std::string variable = "TELVIGIL_COM" + std::to_string(port);
  // The line has been written by now, but a non-empty variable outranks it, so the user is told.
  // An empty variable counts as not set.
  if (const char* set = setup.getenv(variable.c_str()); set != nullptr && set[0] != '\0') {
    out << variable << "=" << set << " is set in the environment and still comes first.\n";
  }
  return 0;
}

}  // namespace

const std::vector<std::string>& PortsOptions() {
  static const std::vector<std::string> options = {"--ports"};
  return options;
}

bool PortsRequested(const std::vector<std::string>& arguments) {
  // Only the part before "=" is compared, so "--ports=2" matches and "--portsx" does not. Without
  // "=" the whole argument is compared.
  return std::any_of(arguments.begin(), arguments.end(),
                     [](const std::string& argument) { return argument.substr(0, argument.find('=')) == "--ports"; });
}

PortsSetup MachinePortsSetup() {
  PortsSetup setup;
  setup.tree = MachineDeviceTree();
  setup.getenv = [](const char* name) { return std::getenv(name); };
  return setup;
}

DeviceAnswers AskDevice(Machine& m, const SerialDevice& device, const std::string& lock_folder) {
  DeviceAnswers answers;
  // The first reason that applies is the one reported, and any of them returns before the device
  // is opened.
  if (device.locked_by > 0) {
    answers.not_asked = "locked by another program";
  } else if (!device.may_open) {
    answers.not_asked = "this user may not open it";
  } else if (!device.character_device) {
    answers.not_asked = "not a character device";
  }
  if (!answers.not_asked.empty()) return answers;
  const std::unique_ptr<DeviceLine> device_line = MakeDeviceLine(device.path, lock_folder);
  // The probe shares everything with the caller's machine except the clock and the ports, which
  // come from device_line. That is declared first and so outlives the probe.
  Machine probe{device_line->clock(), m.screen,   m.keyboard, m.mouse,  m.speaker,
                device_line->ports(), m.files,    m.printer,  m.commands, m.disks,
                m.resident,           m.restart,  m.events,   m.journal,  nullptr};
  line::Modem modem;
  // This is a port of the probe's own ports, not the COM port the user mapped the device to.
  modem.port = 1;
  modem.reopen_lost_port = false;  // a failing device is told, not waited for
  try {
    const auto stop_here = [&] {
      // Throwing leaves the whole port run at once; the handler below turns it into "stopped". The
      // check stands only before questions that switch nothing on, or before the ring source is
      // chosen, so it never comes between that choice and the ATZ.
      if (m.events.StopRequested()) throw line::LeaveMonitoring{true};
    };
    const line::PortRun run = line::RunOnModemPort(probe, modem, [&] {
      const ModemLines lines = probe.ports.Status(modem.port);
      answers.status_lines = !lines.unavailable && !lines.cannot_open;
      // Any reply counts, even an error; only silence ends the questions here.
      answers.answered = line::AskModem(probe, modem, "AT") != line::ModemAnswer::kNone;
      if (!answers.answered) return;
      stop_here();
      answers.ati3 = line::AskModem(probe, modem, "ATI3", 2.0, &answers.ati3_lines);
      stop_here();
      answers.ati = line::AskModem(probe, modem, "ATI", 2.0, &answers.ati_lines);
      stop_here();
      line::ChooseRingSource(probe, modem, line::RingSourceSetting::kAuto);
      // The choice is copied out before the reset below, because modem is local to this call.
      answers.ring_source = modem.ring_source;
      answers.ring_reason = modem.ring_source_reason;
      // What was switched on only to see whether the modem takes it goes.
      if (modem.ring_source == line::RingSource::kReports || modem.ring_source == line::RingSource::kDistinctive) {
        line::AskModem(probe, modem, "ATZ", 3.0);
      }
    });
    if (run == line::PortRun::kPortMissing) answers.failure = "the device could not be opened (missing or in use)";
    if (run == line::PortRun::kPortFailed) answers.failure = "the device failed while asked";
  } catch (const DosError& failure) {
    // The detail text is preferred; what() stands in when it is empty.
    answers.failure = failure.detail().empty() ? failure.what() : failure.detail();
  } catch (const line::LeaveMonitoring&) {
    answers.failure = "stopped";
  }
  return answers;
}

int RunPortsCommand(Machine& m, const std::vector<std::string>& arguments, const PortsSetup& setup,
                    std::ostream& out, std::ostream& err) {
  bool ports = false;
  std::string value;
  bool have_value = false;
  for (const std::string& argument : arguments) {
    std::string given;
    if (argument == "--ports") {
      if (ports) return Usage(err, "--ports is given twice");
      ports = true;
      continue;
    }
    if (argument.rfind("--ports=", 0) == 0) {
      if (ports) return Usage(err, "--ports is given twice");
      ports = true;
      given = argument.substr(8);
      // "--ports=" is refused rather than treated as a plain "--ports", which would list the
      // devices.
      if (given.empty()) return Usage(err, "--ports= needs a value");
    } else if (ports && !argument.empty() && argument[0] != '-' && argument[0] != '/') {
      given = argument;
    } else {
      return Usage(err, "--ports does not take " + argument);
    }
    // Both spellings end up here, so "--ports=2 COM3=1" is caught as a second mapping.
    if (have_value) return Usage(err, "--ports takes one mapping at a time, not " + given);
    value = given;
    have_value = true;
  }
  if (!ports) return Usage(err, "the ports command is --ports");
  if (!have_value) return ListPorts(m, setup, out);
  return MapPort(setup, value, out, err);
}

int RunPortsCommand(Machine& m, const std::vector<std::string>& arguments) {
  return RunPortsCommand(m, arguments, MachinePortsSetup(), std::cout, std::cerr);
}

}  // namespace tv::ports
