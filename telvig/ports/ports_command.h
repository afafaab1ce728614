#pragma once
// telvig --ports: the serial devices of the machine, each with the COM port
// it is mapped to, its modem-status lines, whether this user may open it,
// its lock, the modem that answers there and the ring source auto would
// take; and --ports COMn=DEVICE (or a number of the list) to map a port in
// the user's ports file. The terminal is not touched.

#include <ostream>
#include <string>
#include <vector>

#include "line/modem.h"
#include "platform/machine.h"
#include "platform/serial_devices.h"

namespace tv::ports {

// The long options of the command, for the program's option check.
const std::vector<std::string>& PortsOptions();

// True when the arguments ask for it.
bool PortsRequested(const std::vector<std::string>& arguments);

// Where the command looks and what it reads.
struct PortsSetup {
  DeviceTree tree;
  std::string lock_folder;  // where asking a device locks it ("" the ports' usual)
  EnvironmentLookup getenv;
};
// The machine's own devices and the process's environment.
PortsSetup MachinePortsSetup();

// What one device said.
struct DeviceAnswers {
  std::string not_asked;  // why the device was not opened ("" when it was asked)
  std::string failure;    // why asking it failed after all ("" when it did not)
  bool status_lines = false;
  bool answered = false;  // something answered AT
  line::ModemAnswer ati3 = line::ModemAnswer::kNone;
  line::ModemAnswer ati = line::ModemAnswer::kNone;
  std::vector<std::string> ati3_lines, ati_lines;
  line::RingSource ring_source = line::RingSource::kLine;
  std::string ring_reason;
};

// Asks the device, unless it is locked, not to be opened by this user or
// not a device at all. It is open only while asked; a modem whose cadence
// reports or distinctive rings were switched on to see whether it takes
// them is reset (ATZ) before the port closes.
DeviceAnswers AskDevice(Machine& m, const SerialDevice& device, const std::string& lock_folder);

// --ports [COMn=DEVICE | COMn=N | N]: without a value the list; with one,
// the port's line in the user's ports file (N alone maps COM1). Exit code
// 0; 1 when the ports file cannot be written; 2 for a usage error.
int RunPortsCommand(Machine& m, const std::vector<std::string>& arguments, const PortsSetup& setup,
                    std::ostream& out, std::ostream& err);
// The same on the machine's devices, standard output and standard error.
int RunPortsCommand(Machine& m, const std::vector<std::string>& arguments);

}  // namespace tv::ports
