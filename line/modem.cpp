#include "line/modem.h"

#include <algorithm>
#include <cctype>

#include "platform/input.h"

namespace tv::line {
namespace {

// How often a lost port is tried again.
constexpr double kReopenInterval = 2.0;
// How long the modem has to accept the cadence-report command.
constexpr double kReportAnswerWindow = 2.0;
// Reported edges kept while nothing takes them.
constexpr std::size_t kMaxEdges = 64;
constexpr const char* kCadenceReportCommand = "AT+VDR=1,0";

std::string Trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool Printable(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7f;
  });
}

// "TAG = value" or "TAG=value": the value, or nullopt for another tag.
std::optional<std::string> TagValue(const std::string& line, const char* tag) {
  const std::string t = tag;
  if (line.compare(0, t.size(), t) != 0) return std::nullopt;
  const std::string rest = Trimmed(line.substr(t.size()));
  if (rest.empty() || rest[0] != '=') return std::nullopt;
  return Trimmed(rest.substr(1));
}

bool NumberField(const std::string& value) {
  if (value == "P" || value == "O") return true;
  if (value.empty() || value.size() > 20) return false;
  return std::all_of(value.begin(), value.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == ' ' || c == '(' || c == ')' || c == '+';
  });
}

void PushEdge(ModemReports& r, double time, bool active) {
  // A wrong duration never puts an edge before the one reported last.
  if (!r.edges.empty()) time = std::max(time, r.edges.back().time);
  else if (r.active != active) time = std::max(time, r.edge_time);
  if (r.edges.size() >= kMaxEdges) r.edges.pop_front();
  r.edges.push_back({time, active});
  r.reported_active = active;
}

bool IsPortFailure(const DosError& e) {
  return e.number() == kDeviceIo || e.number() == kDeviceUnavailable;
}

// The device failed or went away while monitoring: close it and open it
// again until it answers, then put the modem back into quiet mode. Keys
// are read meanwhile only to let the user give up (Alt-Q, Alt-M).
void RecoverPort(Machine& m, Modem& modem) {
  const std::string name = "COM" + std::to_string(modem.port);
  m.journal.Report(name + " lost; opened again every 2 s");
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
      // A modem that was away may have been reset: cadence reports again too.
      if (modem.ring_source == RingSource::kReports) m.ports.Write(modem.port, std::string(kCadenceReportCommand) + "\r");
      m.ports.Write(modem.port, MonitorModeText(modem) + "\r");
      m.journal.Report(name + " recovered");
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
      if (!IsPortFailure(e) || !modem.reopen_lost_port) throw;
      RecoverPort(m, modem);
    }
  }
}

}  // namespace

std::optional<RingSourceSetting> ParseRingSourceSetting(const std::string& text) {
  std::string word;
  for (char c : text) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (word.empty() || word == "auto") return RingSourceSetting::kAuto;
  if (word == "line") return RingSourceSetting::kLine;
  if (word == "report" || word == "reports") return RingSourceSetting::kReports;
  return std::nullopt;
}

std::string CallerIdText(const std::string& field) {
  if (field == "P") return "private";
  if (field == "O") return "out of area";
  return field;
}

void ParseModemReportLine(ModemReports& r, const std::string& raw, double time, bool edges) {
  const std::string line = Trimmed(raw);
  if (line.empty()) return;
  if (!Printable(line)) {
    // Line noise inside a packet: the packet cannot be trusted.
    if (r.in_packet) {
      r.packet_bad = true;
      if (r.caller.known() && r.caller.time == r.packet.time) r.caller = {};
    }
    return;
  }
  for (const char* tag : {"DRON", "DROF"}) {
    const auto value = TagValue(line, tag);
    if (!value) continue;
    if (!edges || value->empty() ||
        !std::all_of(value->begin(), value->end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
        value->size() > 5) {
      return;
    }
    const double seconds = std::stoi(*value) / 10.0;
    if (tag[3] == 'N') {  // DRON: a burst of that length just ended
      if (!r.reported_active) PushEdge(r, time - seconds, true);
      PushEdge(r, time, false);
    } else {  // DROF: a burst starts after that much silence
      if (r.reported_active) PushEdge(r, time - seconds, false);
      PushEdge(r, time, true);
    }
    return;
  }
  if (TagValue(line, "DATE")) {
    r.in_packet = true;
    r.packet_bad = false;
    r.packet = {};
    r.packet.time = time;
    r.pending_name.clear();
    return;
  }
  if (!r.in_packet) {
    // A packet without its DATE line (some modems start with TIME or NMBR).
    if (!TagValue(line, "TIME") && !TagValue(line, "NMBR") && !TagValue(line, "NAME")) return;
    r.in_packet = true;
    r.packet_bad = false;
    r.packet = {};
    r.packet.time = time;
    r.pending_name.clear();
  }
  if (const auto number = TagValue(line, "NMBR")) {
    if (r.packet_bad || !NumberField(*number)) {
      r.packet_bad = true;
      return;
    }
    r.packet.number = *number;
    r.packet.name = r.pending_name;
    r.caller = r.packet;
    return;
  }
  if (const auto name = TagValue(line, "NAME")) {
    if (r.packet_bad) return;
    if (r.packet.number.empty()) {
      r.pending_name = *name;
    } else if (r.caller.time == r.packet.time) {
      r.caller.name = *name;
    }
    return;
  }
  if (TagValue(line, "TIME") || TagValue(line, "MESG")) return;
  r.in_packet = false;  // any other line ends the packet
}

void FeedModemText(ModemReports& r, const std::string& text, double time, bool edges) {
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!r.partial.empty()) ParseModemReportLine(r, r.partial, time, edges);
      r.partial.clear();
    } else if (r.partial.size() < 256) {
      r.partial += c;
    }
  }
}

CallerId TakeCallerId(ModemReports& r, double since) {
  CallerId taken;
  if (r.caller.known() && r.caller.time >= since) taken = r.caller;
  r.caller = {};
  return taken;
}

std::string PortOpenText(int port) {
  return "COM" + std::to_string(port) + ":1200,n,8,1,DS,CS,CD";
}

char DialLetter(int type_of_dial) { return type_of_dial == 2 ? 'P' : 'T'; }

double PulseAllowance(int type_of_dial, double k) {
  // Any value but 1 dials the pulse forms of the forwarding codes. A
  // hand-edited 3 waits twice the pulse time; 0 or less waits the pulse
  // time too, as a shorter wait would abandon a pulse dial half sent.
  if (type_of_dial == 1) return 0;
  return k * std::max(type_of_dial - 1, 1);
}

void OpenModemPort(Machine& m, Modem& modem) {
  try {
    m.ports.Open(PortOpenText(modem.port));
    modem.open = true;
  } catch (const DosError& e) {
    // A port that is not there is the caller's message; a device error is
    // retried like any other.
    if (e.number() != kDeviceIo || !modem.reopen_lost_port) throw;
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

void RestoreResultCodes(Machine& m, Modem& modem) {
  if (!modem.open) return;
  try {
    // A dial still under way (the program stopped in the middle of a
    // wake-up call) would take the command's first character as its
    // abort: a carriage return ends it first.
    m.ports.Write(modem.port, "\rATE1Q0\r");
  } catch (...) {
    // It runs on every way out, one that unwinds an exception included:
    // nothing may leave it.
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
  if (waiting.empty()) return;
  // Result text goes; a ring reported meanwhile is still a ring.
  if (modem.ring_source == RingSource::kReports) {
    FeedModemText(modem.reports, waiting, m.clock.Now(), true);
  }
  modem.text_buffer = std::move(waiting);
}

void ReadModemReports(Machine& m, Modem& modem) {
  const std::string waiting = WithPort(m, modem, [&] { return m.ports.ReadWaiting(modem.port); });
  if (!waiting.empty()) {
    FeedModemText(modem.reports, waiting, m.clock.Now(), modem.ring_source == RingSource::kReports);
  }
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

std::string MonitorModeText(const Modem& modem) {
  return modem.keep_results ? "ATX4S0=0E0Q0" : "ATX4S0=0E0Q1";
}

std::string EchoOffText(const Modem& modem) { return modem.keep_results ? "ATE0Q0" : "ATE0Q1"; }

void SetMonitorMode(Machine& m, Modem& modem) { SendCommand(m, modem, MonitorModeText(modem)); }

std::string ChooseRingSource(Machine& m, Modem& modem, RingSourceSetting setting) {
  modem.reports = {};
  const std::string port = "COM" + std::to_string(modem.port);
  if (setting == RingSourceSetting::kLine) {
    modem.ring_source = RingSource::kLine;
    return {};
  }
  const bool no_lines = WithPort(m, modem, [&] { return m.ports.Status(modem.port).unavailable; });
  if (setting == RingSourceSetting::kAuto && !no_lines) {
    modem.ring_source = RingSource::kLine;
    return {};
  }
  DiscardModemInput(m, modem);
  SendCommand(m, modem, kCadenceReportCommand);
  const std::string answer =
      CollectModemText(m, modem, "OK", m.clock.Now() + kReportAnswerWindow);
  const bool accepted = answer.find("OK") != std::string::npos;
  if (!accepted && setting == RingSourceSetting::kAuto) {
    modem.ring_source = RingSource::kLine;
    return port + " has no modem-status lines and its modem did not accept " + kCadenceReportCommand +
           ": no ring can be seen there";
  }
  modem.ring_source = RingSource::kReports;
  modem.keep_results = true;
  if (!accepted) {
    return port + ": ring cadence from the modem's reports, but the modem did not accept " +
           kCadenceReportCommand;
  }
  return port + ": ring cadence from the modem's reports (" + kCadenceReportCommand + ")";
}

namespace {

void TakeEdge(ModemReports& r) {
  r.active = r.edges.front().active;
  r.edge_time = r.edges.front().time;
  r.edges.pop_front();
}

std::optional<double> ReportedEdge(Machine& m, Modem& modem, bool active, double deadline) {
  ModemReports& r = modem.reports;
  for (;;) {
    if (m.events.StopRequested()) throw LeaveMonitoring{true};
    ReadModemReports(m, modem);
    if (r.active == active) return r.edge_time;
    while (!r.edges.empty()) {
      if (r.edges.front().active == active && r.edges.front().time > deadline) return std::nullopt;
      TakeEdge(r);
      if (r.active == active) return r.edge_time;
    }
    const double now = m.clock.Now();
    if (now >= deadline) return std::nullopt;
    // In slices, so that a stop request is seen while the modem is silent.
    const double until = std::min(deadline, now + 1.0);
    WithPort(m, modem, [&] { return m.ports.WaitText(modem.port, until); });
  }
}

}  // namespace

bool RingLineActive(Machine& m, Modem& modem) {
  if (modem.ring_source == RingSource::kReports) {
    ModemReports& r = modem.reports;
    ReadModemReports(m, modem);
    // An edge to the state already taken changes nothing (a burst whose
    // start was dropped as too old); a burst start is taken here.
    while (!r.edges.empty() && r.edges.front().active == r.active) r.edges.pop_front();
    if (!r.active && !r.edges.empty()) TakeEdge(r);
    return r.active;
  }
  return WithPort(m, modem, [&] { return m.ports.Status(modem.port).ring; });
}

void WaitInputOrRing(Machine& m, Modem& modem, double deadline) {
  if (modem.ring_source == RingSource::kReports) {
    m.events.WaitInputOrText(deadline, modem.port);
  } else {
    m.events.WaitInput(deadline, modem.port);
  }
}

double RingStartTime(Machine& m, Modem& modem) {
  if (modem.ring_source == RingSource::kReports && modem.reports.active) return modem.reports.edge_time;
  return m.clock.Now();
}

std::optional<double> NextRingEdge(Machine& m, Modem& modem, bool active, double deadline) {
  if (modem.ring_source == RingSource::kReports) return ReportedEdge(m, modem, active, deadline);
  const double at = WaitRingLine(m, modem, active, deadline);
  if (RingLineActive(m, modem) == active) return at;
  return std::nullopt;
}

double WaitRingLine(Machine& m, Modem& modem, bool active, double deadline) {
  if (modem.ring_source == RingSource::kReports) {
    const std::optional<double> edge = ReportedEdge(m, modem, active, deadline);
    return edge ? *edge : m.clock.Now();
  }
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
