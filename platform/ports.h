#pragma once
// Serial ports COM1-COM4: the data stream (opened as DOS opened "COMn:...")
// and the modem-status lines (read as the BIOS port status, without opening
// the port and without consuming received characters).

#include <string>

namespace tv {

// Why a port's status lines could not be read (they then read all off).
enum class LinesProblem { kNone, kCannotOpen, kNoStatusLines };

struct ModemLines {
  bool ring = false;     // ring indicator (status bit 40h)
  bool carrier = false;  // carrier detect (status bit 80h)
  LinesProblem problem = LinesProblem::kNone;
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
  // reads all off, with the reason in `problem`.
  virtual ModemLines Status(int port) = 0;
  // Blocks until the ring indicator of the port is `active`, or the clock
  // passes `deadline` (continuing seconds). Returns the clock at that moment.
  virtual double WaitRing(int port, bool active, double deadline) = 0;
};

// "COM2:1200,n,8,1,DS,CS,CD" -> 2; 0 when the text names no COM port.
int PortNumberOfOpenText(const std::string& open_text);

}  // namespace tv
