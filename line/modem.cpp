#include "line/modem.h"

#include <algorithm>

#include "platform/input.h"

namespace tv::line {
namespace {

// How often a lost port is tried again.
constexpr double kReopenInterval = 2.0;

bool IsPortFailure(const DosError& e) {
  return e.number() == kDeviceIo || e.number() == kDeviceUnavailable;
}

// The device failed or went away while monitoring: close it and open it
// again until it answers, then put the modem back into quiet mode. Keys
// are read meanwhile only to let the user give up (Alt-Q, Alt-M).
void RecoverPort(Machine& m, Modem& modem) {
  for (;;) {
    try {
      m.ports.Close(modem.port);
    } catch (const DosError&) {
    }
    modem.open = false;
    if (modem.port_lost) modem.port_lost(true);
    // Blocks until a key or the next attempt, so a give-up key acts at once.
    const double until = m.clock.Now() + kReopenInterval;
    while (m.clock.Now() < until) {
      if (m.events.StopRequested()) throw LeaveMonitoring{true};
      while (m.keyboard.KeyWaiting()) {
        const int key = m.keyboard.ReadKey();
        if (key == kKeyAltQ || key == kKeyAltM) throw LeaveMonitoring{false};
      }
      m.events.WaitInput(until, 0);
    }
    try {
      m.ports.Open(PortOpenText(modem.port));
      modem.open = true;
      m.ports.Write(modem.port, "ATX4S0=0E0Q1\r");
      if (modem.port_lost) modem.port_lost(false);
      return;
    } catch (const DosError& e) {
      if (!IsPortFailure(e)) throw;
    }
  }
}

// Runs a port operation; a device-level failure reopens the port and runs
// the operation again.
template <class Operation>
auto WithPort(Machine& m, Modem& modem, Operation operation) {
  for (;;) {
    try {
      return operation();
    } catch (const DosError& e) {
      if (!IsPortFailure(e)) throw;
      RecoverPort(m, modem);
    }
  }
}

}  // namespace

std::string PortOpenText(int port) {
  return "COM" + std::to_string(port) + ":1200,n,8,1,DS,CS,CD";
}

char DialLetter(int type_of_dial) { return type_of_dial == 2 ? 'P' : 'T'; }

double PulseAllowance(int type_of_dial, double k) { return k * (type_of_dial - 1); }

void OpenModemPort(Machine& m, Modem& modem) {
  try {
    m.ports.Open(PortOpenText(modem.port));
    modem.open = true;
  } catch (const DosError& e) {
    // A port that is not there is the caller's message; a device error is
    // retried like any other.
    if (e.number() != kDeviceIo) throw;
    RecoverPort(m, modem);
  }
}

void CloseModemPort(Machine& m, Modem& modem) {
  if (!modem.open) return;
  modem.open = false;
  try {
    m.ports.Close(modem.port);
  } catch (const DosError&) {
    // Closing a device that already went away is no failure.
  }
}

void SendCommand(Machine& m, Modem& modem, const std::string& text) {
  // A command is one line: a line end inside a stored number or init string
  // would start a second command of its own.
  std::string line;
  for (char c : text) {
    if (c != '\r' && c != '\n') line += c;
  }
  line += '\r';
  WithPort(m, modem, [&] { m.ports.Write(modem.port, line); });
}

void SendEmptyLine(Machine& m, Modem& modem) {
  WithPort(m, modem, [&] { m.ports.Write(modem.port, "\r"); });
}

void DiscardModemInput(Machine& m, Modem& modem) {
  std::string waiting = WithPort(m, modem, [&] { return m.ports.ReadWaiting(modem.port); });
  if (!waiting.empty()) modem.text_buffer = std::move(waiting);
}

std::string CollectModemText(Machine& m, Modem& modem, const std::string& wanted,
                             double deadline) {
  // The stream has no blocking read: look again every 10 ms.
  constexpr double kLook = 0.01;
  std::string collected;
  for (;;) {
    collected += WithPort(m, modem, [&] { return m.ports.ReadWaiting(modem.port); });
    if (collected.find(wanted) != std::string::npos) return collected;
    const double now = m.clock.Now();
    if (now > deadline) return collected;
    m.clock.Sleep(std::min(kLook, deadline - now + 0.001));
  }
}

void ResetModem(Machine& m, Modem& modem, const std::string& init_string) {
  m.clock.Sleep(2.0);
  SendCommand(m, modem, "ATZ");
  m.clock.Sleep(2.0);
  SendCommand(m, modem, "AT" + init_string);
  DiscardModemInput(m, modem);
}

void SetMonitorMode(Machine& m, Modem& modem) { SendCommand(m, modem, "ATX4S0=0E0Q1"); }

bool RingLineActive(Machine& m, Modem& modem) {
  return WithPort(m, modem, [&] { return m.ports.Status(modem.port).ring; });
}

double WaitRingLine(Machine& m, Modem& modem, bool active, double deadline) {
  // In slices of a second, so that a stop request is seen during a ring
  // indicator that never changes.
  constexpr double kSlice = 1.0;
  for (;;) {
    if (m.events.StopRequested()) throw LeaveMonitoring{true};
    const double slice_end = std::min(deadline, m.clock.Now() + kSlice);
    const double at = WithPort(m, modem, [&] {
      return m.ports.WaitRing(modem.port, active, slice_end);
    });
    if (RingLineActive(m, modem) == active || at >= deadline) return at;
  }
}

bool CheckDialTone(Machine& m, Modem& modem) {
  m.clock.Sleep(1.1);
  // An "OK" left over from an earlier command would read as a dial tone.
  DiscardModemInput(m, modem);
  SendCommand(m, modem, std::string("ATE1Q0D") + DialLetter(modem.type_of_dial) + ";");
  m.clock.Sleep(0.1 + PulseAllowance(modem.type_of_dial, 8.0));
  const double deadline = m.clock.Now() + 4.0;
  const bool found = CollectModemText(m, modem, "OK", deadline).find("OK") != std::string::npos;
  m.clock.Sleep(0.1);
  SendCommand(m, modem, "ATE0Q1H");
  m.clock.Sleep(0.1);
  DiscardModemInput(m, modem);
  return found;
}

}  // namespace tv::line
