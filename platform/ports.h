#pragma once
// Serial ports COM1-COM4: the data stream (opened as DOS opened "COMn:...")
// and the modem-status lines (read as the BIOS port status, without opening
// the port and without consuming received characters).

#include <functional>
#include <memory>
#include <string>

namespace tv {

struct ModemLines {
  bool ring = false;     // ring indicator (status bit 40h)
  bool carrier = false;  // carrier detect (status bit 80h)
  // The device has no modem-status lines at all (a pseudo-terminal, many USB
  // modems): ring and carrier then never read on.
  bool unavailable = false;
  // The port's device cannot be opened (missing, not allowed): all off.
  bool cannot_open = false;
  // The device has the lines, but its driver may not pass the ring
  // indicator (cdc-acm USB modems, pseudo-terminals): a quiet ring line
  // proves nothing there.
  bool ring_unsure = false;
  // The ring indicator has been seen active on the device (or its driver
  // counted a ring).
  bool ring_seen = false;
};

class Ports {
 public:
  virtual ~Ports() = default;
  // Opens the port the text names, e.g. "COM2:1200,n,8,1,DS,CS,CD". Throws
  // DosError 68 when the port does not exist.
  virtual void Open(const std::string& open_text) = 0;
  virtual bool IsOpen(int port) = 0;
  virtual void Close(int port) = 0;
  // Writes the bytes. A device that went away or whose output stopped
  // draining is DosError 57, here and in every later use of the open port
  // until it is closed and opened again: the caller decides how to recover.
  virtual void Write(int port, const std::string& bytes) = 0;
  // Everything received and not yet read (may be empty; never blocks).
  virtual std::string ReadWaiting(int port) = 0;
  // BIOS port status of port 1-4; a port whose status lines cannot be read
  // reads all off, with the reason (unavailable, cannot_open).
  virtual ModemLines Status(int port) = 0;
  // Blocks until the ring indicator of the port is `active`, or the clock
  // passes `deadline` (continuing seconds). Returns the clock at that moment.
  virtual double WaitRing(int port, bool active, double deadline) = 0;
  // Blocks until received text is waiting on the open port (true) or the
  // clock passes `deadline` (false); reads nothing. A deadline already past
  // only looks.
  virtual bool WaitText(int port, double deadline) = 0;
  // The device the port uses, for messages ("/dev/ttyS1"); "" when there is
  // none to name.
  virtual std::string DeviceOf(int /*port*/) const { return {}; }
};

// "COM2:1200,n,8,1,DS,CS,CD" -> 2; 0 when the text names no COM port.
int PortNumberOfOpenText(const std::string& open_text);

class Clock;

// The modem, line and exchange of one port, simulated and driven by a
// clock. The Linux ports use one for TELVIGIL_COMn=sim:FILE, in real time.
class SimLine {
 public:
  virtual ~SimLine() = default;
  virtual void Write(const std::string& bytes) = 0;
  virtual std::string ReadWaiting() = 0;
  // Text could be read now (reads none).
  virtual bool TextWaiting() = 0;
  virtual ModemLines Status() = 0;
  // Continuing time of the next change of the line's status lines or of the
  // modem's output; a large value when nothing is scheduled.
  virtual double NextChange() = 0;
  // The port was opened. A line read from a file begins then: its "+N"
  // times count from the first opening, so nothing rings before the
  // program looks at the line.
  virtual void Opened() {}
  // The port was closed (a line in sessions goes silent until the next
  // opening).
  virtual void Closed() {}
};

// Makes the simulated line of a file for a port on a clock; throws an
// exception whose what() tells the user what is wrong with the file. The
// entry point hands the simulated machine's loader to the Linux ports, so
// that neither machine includes the other.
using SimLineLoader = std::function<std::unique_ptr<SimLine>(const std::string& path, Clock& clock, int port)>;

}  // namespace tv
