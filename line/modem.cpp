#include "line/modem.h"

#include <algorithm>
#include <cctype>

#include "platform/input.h"

namespace tv::line {
namespace {

// How often a lost port is tried again.
constexpr double kReopenInterval = 2.0;
// Reported edges kept while nothing takes them.
constexpr std::size_t kMaxEdges = 64;
constexpr const char* kCadenceReportCommand = "AT+VDR=1,0";
// Distinctive rings: Rockwell / Conexant (RING 1/2/3), USRobotics / 3Com /
// TI (RING A/B/C); tried in this order.
constexpr const char* kDistinctiveCommands[] = {"AT-SDR=7", "ATS41=1"};
// Caller ID in the formatted form: the usual command, the older Rockwell
// one, then the one other chipsets use; tried in this order.
constexpr const char* kCallerIdCommands[] = {"AT+VCID=1", "AT#CID=1", "AT%CCID=1"};
// Before a command whose answer decides something: the port quiet this
// long counts as "earlier answers all in", but a chattering port is not
// waited for longer than the most.
constexpr double kQuietPeriod = 0.3;
constexpr double kMostDrain = 3.0;

std::string Trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The modem's echo of a command may come in another case.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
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

// A packet's lines come together; a later line after this long is another's.
constexpr double kPacketGap = 2.0;
// The longest line kept (a longer one is cut and marked so).
constexpr std::size_t kLineMost = 256;

bool IsCallerNumber(const std::string& value) {
  if (value == "P" || value == "O") return true;
  if (value.empty() || value.size() > kCallerNumberMost) return false;
  return std::all_of(value.begin(), value.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '*' || c == '#' || c == '-' || c == ' ';
  });
}

bool AllDigits(const std::string& value) {
  return std::all_of(value.begin(), value.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A name as exchanges send it (Latin-1) in UTF-8, control characters
// (C0, DEL, C1) dropped; nullopt when it is longer than a name can be.
std::optional<std::string> CallerName(const std::string& latin1) {
  std::string utf8;
  std::size_t characters = 0;
  for (char c : latin1) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || (u >= 0x7f && u < 0xa0)) continue;
    if (++characters > kCallerNameMost) return std::nullopt;
    if (u < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xc0 | (u >> 6));
      utf8 += static_cast<char>(0x80 | (u & 0x3f));
    }
  }
  return Trimmed(utf8);
}

// The caller-ID tag of a formatted line and its value.
struct TagLine {
  std::string tag;
  std::string value;
};
std::optional<TagLine> CallerIdTag(const std::string& line) {
  for (const char* tag : {"DATE", "TIME", "DDN_NMBR", "NMBR", "NAME", "MESG"}) {
    if (const auto value = TagValue(line, tag)) return TagLine{tag, *value};
  }
  return std::nullopt;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes of a line of hex digits (blanks between pairs allowed).
std::optional<std::string> HexBytes(const std::string& line) {
  std::string digits;
  for (char c : line) {
    if (c == ' ') continue;
    if (HexDigit(c) < 0) return std::nullopt;
    digits += c;
  }
  if (digits.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    bytes += static_cast<char>(HexDigit(digits[i]) * 16 + HexDigit(digits[i + 1]));
  }
  return bytes;
}

enum class RawPacket { kNotRaw, kBad, kGood };

// A raw packet (AT+VCID=2, AT#CID=2): SDMF (type 04: MMDDHHMM, then the
// number or O / P) or MDMF (type 80: parameters 01 date and time, 02
// number, 04 why no number, 07 name, 08 why no name), the length, then
// the checksum that makes all the bytes add up to 0.
RawPacket ParseRawPacket(const std::string& line, CallerId& caller) {
  const std::optional<std::string> bytes = HexBytes(line);
  if (!bytes || bytes->size() < 3) return RawPacket::kNotRaw;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>((*bytes)[i]); };
  if (byte(0) != 0x04 && byte(0) != 0x80) return RawPacket::kNotRaw;
  if (bytes->size() != std::size_t{byte(1)} + 3) return RawPacket::kBad;
  unsigned sum = 0;
  for (char c : *bytes) sum += static_cast<unsigned char>(c);
  if (sum % 256 != 0) return RawPacket::kBad;
  const std::string data = bytes->substr(2, byte(1));
  if (byte(0) == 0x04) {
    if (data.size() < 8 || !AllDigits(data.substr(0, 8))) return RawPacket::kBad;
    caller.number = data.substr(8);
    return IsCallerNumber(caller.number) ? RawPacket::kGood : RawPacket::kBad;
  }
  for (std::size_t i = 0; i < data.size();) {
    if (i + 2 > data.size()) return RawPacket::kBad;
    const auto type = static_cast<unsigned char>(data[i]);
    const std::size_t length = static_cast<unsigned char>(data[i + 1]);
    if (i + 2 + length > data.size()) return RawPacket::kBad;
    const std::string value = data.substr(i + 2, length);
    i += 2 + length;
    if ((type == 0x02 || type == 0x04) && caller.number.empty()) {
      if (!IsCallerNumber(value) || (type == 0x04 && value != "P" && value != "O")) return RawPacket::kBad;
      caller.number = value;
    } else if ((type == 0x07 || type == 0x08) && caller.name.empty()) {
      const std::optional<std::string> name = CallerName(value);
      if (!name) return RawPacket::kBad;
      caller.name = *name;
    } else if (type == 0x01 && !AllDigits(value)) {
      return RawPacket::kBad;
    }
  }
  return caller.known() ? RawPacket::kGood : RawPacket::kBad;
}

// Voice-mode DLE sequences (DLE and the byte after it) and control
// characters before a line, and blanks around it, are no part of it.
std::string LineProper(const std::string& raw) {
  std::size_t i = 0;
  while (i < raw.size()) {
    if (raw[i] == '\x10') {
      i += 2;
    } else if (static_cast<unsigned char>(raw[i]) < 0x20 || raw[i] == ' ') {
      ++i;
    } else {
      break;
    }
  }
  std::size_t end = raw.size();
  while (end > i && (static_cast<unsigned char>(raw[end - 1]) < 0x20 || raw[end - 1] == ' ')) --end;
  return i < end ? raw.substr(i, end - i) : std::string();
}

void SpoilPacket(ModemReports& r) {
  r.packet_bad = true;
  if (r.caller.known() && r.caller.time == r.packet.time) r.caller = {};
}

// A line of the formatted form.
void CallerIdLine(ModemReports& r, const TagLine& line, double time) {
  if (!r.in_packet || time - r.packet_last > kPacketGap) {
    r.in_packet = true;
    r.packet_bad = false;
    r.packet = {};
    r.packet.time = time;
  }
  r.packet_last = time;
  if (r.packet_bad) return;
  if (r.line_cut) {
    SpoilPacket(r);
    return;
  }
  if (line.tag == "NMBR" || line.tag == "DDN_NMBR") {
    if (!r.packet.number.empty()) return;  // the first number counts
    if (!IsCallerNumber(line.value)) {
      SpoilPacket(r);
      return;
    }
    r.packet.number = line.value;
  } else if (line.tag == "NAME") {
    if (!r.packet.name.empty()) return;
    const std::optional<std::string> name = CallerName(line.value);
    if (!name) {
      SpoilPacket(r);
      return;
    }
    r.packet.name = *name;
  } else if ((line.tag == "DATE" || line.tag == "TIME") && !AllDigits(line.value)) {
    SpoilPacket(r);
    return;
  }
  if (r.packet.known()) r.caller = r.packet;
}

void PushEdge(ModemReports& r, double time, bool active, int pattern = 0) {
  // A wrong duration never puts an edge before the one reported last.
  if (!r.edges.empty()) time = std::max(time, r.edges.back().time);
  else if (r.active != active) time = std::max(time, r.edge_time);
  if (r.edges.size() >= kMaxEdges) r.edges.pop_front();
  r.edges.push_back({time, active, pattern});
  r.reported_active = active;
}

// "RING" -> -1, "RING A" / "RING 1" -> 0 (B / 2 -> 1, C / 3 -> 2); nullopt
// for any other line.
std::optional<int> RingResult(const std::string& line) {
  if (line.compare(0, 4, "RING") != 0) return std::nullopt;
  const std::string rest = Trimmed(line.substr(4));
  if (rest.empty()) return -1;
  if (rest.size() != 1) return std::nullopt;
  if (rest[0] >= 'A' && rest[0] <= 'C') return rest[0] - 'A';
  if (rest[0] >= '1' && rest[0] <= '3') return rest[0] - '1';
  return std::nullopt;
}

// One ring of the pattern from `time` on, its bursts and gaps as the
// pattern's row has them (an SL ring's third burst as long as its first).
// The edges lie ahead of the clock; they are taken as the clock reaches them.
void PushRing(ModemReports& r, double time, int pattern) {
  const RingShape shape = ShapeOfRing(r.rings, pattern);
  if (r.reported_active) PushEdge(r, time, false);
  double t = time;
  for (int b = 0; b < pattern; ++b) {
    if (b > 0) t += shape.gaps[b - 1];
    PushEdge(r, t, true, b == 0 ? pattern : 0);
    t += shape.bursts[b];
    PushEdge(r, t, false);
  }
}

// What the port has, read (never blocks); a port that answered anything
// has something behind it.
std::string ReadText(Machine& m, Modem& modem);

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
      // A modem that was away may have been reset: its initialisation (caller
      // ID, say) and the cadence reports again too.
      if (!modem.init_tail.empty()) m.ports.Write(modem.port, "AT" + modem.init_tail + "\r");
      if (modem.ring_source == RingSource::kReports) m.ports.Write(modem.port, std::string(kCadenceReportCommand) + "\r");
      if (!modem.distinctive_command.empty()) m.ports.Write(modem.port, modem.distinctive_command + "\r");
      if (!modem.caller_id_command.empty()) m.ports.Write(modem.port, modem.caller_id_command + "\r");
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

std::string ReadText(Machine& m, Modem& modem) {
  std::string text = WithPort(m, modem, [&] { return m.ports.ReadWaiting(modem.port); });
  if (!text.empty()) modem.heard = true;
  return text;
}

// A result line without the leading DLE sequences of voice mode and blanks.
std::string ResultWord(std::string line) {
  while (line.size() >= 2 && line[0] == '\x10') line.erase(0, 2);
  return Trimmed(line);
}

// A final result line: OK / 0, ERROR / 4; nullopt for any other line.
std::optional<ModemAnswer> FinalResult(const std::string& line) {
  const std::string word = ResultWord(line);
  if (word == "OK" || word == "0") return ModemAnswer::kOk;
  if (word == "ERROR" || word == "4") return ModemAnswer::kError;
  return std::nullopt;
}

// The modem's text is read for rings or caller ID, not only for answers.
bool ReadsReports(const Modem& modem) { return modem.ring_source != RingSource::kLine || modem.read_caller_id; }

// The final result of a command that goes on or off the line.
enum class HookAnswer { kOk, kError, kConnected, kGone };
std::optional<HookAnswer> HookResult(const std::string& line) {
  if (const std::optional<ModemAnswer> answer = FinalResult(line)) {
    return *answer == ModemAnswer::kOk ? HookAnswer::kOk : HookAnswer::kError;
  }
  const std::string word = ResultWord(line);
  if (word == "VCON" || word == "1" || word.rfind("CONNECT", 0) == 0) return HookAnswer::kConnected;
  if (word == "NO CARRIER" || word == "3") return HookAnswer::kGone;
  return std::nullopt;
}

// Reads the modem's lines until `result` takes one for the final result
// (nullopt when the deadline passed first); every other line goes to
// `other`. A ring or caller ID meanwhile is still one.
template <class Result, class Other>
auto AwaitResult(Machine& m, Modem& modem, double deadline, Result result, Other other)
    -> decltype(result(std::string())) {
  std::string partial;
  for (;;) {
    const std::string text = ReadText(m, modem);
    if (!text.empty() && ReadsReports(modem)) FeedModemText(modem.reports, text, m.clock.Now());
    for (char c : text) {
      if (c != '\r' && c != '\n') {
        if (partial.size() < 256) partial += c;
        continue;
      }
      if (auto answer = result(partial)) return answer;
      other(partial);
      partial.clear();
    }
    if (m.clock.Now() >= deadline) return std::nullopt;
    WithPort(m, modem, [&] { return m.ports.WaitText(modem.port, deadline); });
  }
}

// Sends the command at once (a caller waits on it) and reads until its
// final result; nullopt when the window passed first. Text that came
// before it is no answer to it: it goes to the reports first.
std::optional<HookAnswer> CommandResult(Machine& m, Modem& modem, const std::string& command, double window) {
  DiscardModemInput(m, modem);
  SendCommand(m, modem, command);
  return AwaitResult(m, modem, m.clock.Now() + window, HookResult, [](const std::string&) {});
}

bool InitHasVoiceMode(const Modem& modem) {
  std::string init;
  for (char c : modem.init_tail) init += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return init.find("FCLASS=8") != std::string::npos;
}

bool Accepted(Machine& m, Modem& modem, const std::string& command) {
  return AskModem(m, modem, command) == ModemAnswer::kOk;
}

}  // namespace

std::optional<RingSourceSetting> ParseRingSourceSetting(const std::string& text) {
  std::string word;
  for (char c : text) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (word.empty() || word == "auto") return RingSourceSetting::kAuto;
  if (word == "line") return RingSourceSetting::kLine;
  if (word == "report" || word == "reports") return RingSourceSetting::kReports;
  if (word == "distinctive") return RingSourceSetting::kDistinctive;
  if (word == "ring" || word == "rings") return RingSourceSetting::kRings;
  return std::nullopt;
}

std::string RingSourceName(RingSource source) {
  switch (source) {
    case RingSource::kReports: return "report";
    case RingSource::kDistinctive: return "distinctive";
    case RingSource::kRings: return "ring";
    case RingSource::kLine: break;
  }
  return "line";
}

std::optional<DistinctivePatterns> ParseDistinctivePatterns(const std::string& text) {
  DistinctivePatterns patterns = kDefaultDistinctive;
  std::string word;
  std::size_t count = 0;
  const auto take = [&]() {
    if (count >= patterns.size()) return false;
    for (int p = 1; p <= 3; ++p) {
      static const char* const kNames[] = {"LL", "SS", "SL"};
      if (word == kNames[p - 1]) {
        patterns[count++] = p;
        word.clear();
        return true;
      }
    }
    return false;
  };
  bool any = false;
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    any = true;
    if (c == ',') {
      if (!take()) return std::nullopt;
    } else {
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  if (!any) return patterns;
  if (!take() || count != patterns.size()) return std::nullopt;
  return patterns;
}

bool RingLineTrusted(const ModemLines& lines) {
  return !lines.unavailable && !lines.cannot_open && (lines.ring_seen || !lines.ring_unsure);
}

RingShape ShapeOfRing(const RingTimingRows& rows, int pattern) {
  const auto& row = rows[static_cast<std::size_t>(pattern - 1)];
  const auto at_least_0 = [](double seconds) { return std::max(seconds, 0.0); };
  return {{at_least_0(row[0]), at_least_0(row[2]), at_least_0(row[0])}, {at_least_0(row[1]), at_least_0(row[3])}};
}

double RingLength(const RingTimingRows& rows, int pattern) {
  const RingShape shape = ShapeOfRing(rows, pattern);
  double length = 0;
  for (int b = 0; b < pattern; ++b) length += shape.bursts[b] + (b + 1 < pattern ? shape.gaps[b] : 0.0);
  return length;
}

std::string CallerIdText(const std::string& field) {
  if (field == "P") return "private";
  if (field == "O") return "out of area";
  return field;
}

void ParseModemReportLine(ModemReports& r, const std::string& raw, double time) {
  const std::string line = LineProper(raw);
  if (line.empty()) return;
  if (const std::optional<TagLine> tag = CallerIdTag(line)) {
    CallerIdLine(r, *tag, time);
    return;
  }
  CallerId raw_packet;
  const RawPacket form = ParseRawPacket(line, raw_packet);
  if (form != RawPacket::kNotRaw) {
    r.in_packet = false;
    if (form == RawPacket::kGood) {
      raw_packet.time = time;
      r.caller = raw_packet;
    }
    return;
  }
  if (!Printable(line)) {
    // Line noise inside a packet: the packet cannot be trusted.
    if (r.in_packet && time - r.packet_last <= kPacketGap) SpoilPacket(r);
    return;
  }
  r.in_packet = false;  // any other line ends the packet
  if (const std::optional<int> ring = RingResult(line)) {
    // A plain RING is one ring of LL for both RING sources; with cadence
    // reports it only repeats what DRON said.
    if (r.source == RingSource::kRings) {
      PushRing(r, time, 1);
    } else if (r.source == RingSource::kDistinctive) {
      PushRing(r, time, *ring < 0 ? 1 : r.distinctive[static_cast<std::size_t>(*ring)]);
    }
    return;
  }
  for (const char* tag : {"DRON", "DROF"}) {
    const auto value = TagValue(line, tag);
    if (!value) continue;
    if (r.source != RingSource::kReports || value->empty() || !AllDigits(*value) || value->size() > 5) return;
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
}

void FeedModemText(ModemReports& r, const std::string& text, double time) {
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!r.partial.empty()) ParseModemReportLine(r, r.partial, time);
      r.partial.clear();
      r.line_cut = false;
    } else if (r.partial.size() < kLineMost) {
      r.partial += c;
    } else {
      r.line_cut = true;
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
  std::string waiting = ReadText(m, modem);
  if (waiting.empty()) return;
  // Result text goes; a ring reported meanwhile is still a ring.
  if (ReadsReports(modem)) FeedModemText(modem.reports, waiting, m.clock.Now());
  modem.text_buffer = std::move(waiting);
}

void ReadModemReports(Machine& m, Modem& modem) {
  const std::string waiting = ReadText(m, modem);
  if (!waiting.empty()) FeedModemText(modem.reports, waiting, m.clock.Now());
}

void ReadUntilQuiet(Machine& m, Modem& modem, double quiet, double most) {
  const double end = m.clock.Now() + most;
  for (;;) {
    ReadModemReports(m, modem);
    const double now = m.clock.Now();
    if (now >= end) return;
    if (!WithPort(m, modem, [&] { return m.ports.WaitText(modem.port, std::min(end, now + quiet)); })) return;
  }
}

std::string CollectModemText(Machine& m, Modem& modem, const std::string& wanted,
                             double deadline) {
  // The stream has no blocking read: look again every 10 ms.
  constexpr double kLook = 0.01;
  std::string collected;
  for (;;) {
    collected += ReadText(m, modem);
    if (collected.find(wanted) != std::string::npos) return collected;
    const double now = m.clock.Now();
    if (now > deadline) return collected;
    m.clock.Sleep(std::min(kLook, deadline - now + 0.001));
  }
}

ModemAnswer AskModem(Machine& m, Modem& modem, const std::string& command, double window,
                     std::vector<std::string>* lines) {
  const auto read = [&] {
    std::string text = ReadText(m, modem);
    // A ring or caller ID meanwhile is still one.
    if (!text.empty() && ReadsReports(modem)) FeedModemText(modem.reports, text, m.clock.Now());
    return text;
  };
  const auto wait_text = [&](double until) { WithPort(m, modem, [&] { return m.ports.WaitText(modem.port, until); }); };
  const double most = m.clock.Now() + kMostDrain;
  double quiet_until = m.clock.Now() + kQuietPeriod;
  for (;;) {
    if (!read().empty()) quiet_until = m.clock.Now() + kQuietPeriod;
    const double now = m.clock.Now();
    if (now >= quiet_until || now >= most) break;
    wait_text(std::min(quiet_until, most));
  }
  SendCommand(m, modem, command);
  return AwaitResult(m, modem, m.clock.Now() + window, FinalResult,
                     [&](const std::string& partial) {
                       if (lines == nullptr) return;
                       const std::string line = Trimmed(partial);
                       if (!line.empty() && !SameIgnoringCase(line, command)) lines->push_back(line);
                     })
      .value_or(ModemAnswer::kNone);
}

std::string PortLabel(Machine& m, const Modem& modem) {
  const std::string name = "COM" + std::to_string(modem.port);
  const std::string device = m.ports.DeviceOf(modem.port);
  return device.empty() ? name : name + " (" + device + ")";
}

std::string NoModemText(Machine& m, const Modem& modem) { return PortLabel(m, modem) + ": no modem answered"; }

std::string ChipsetFamilyName(ChipsetFamily family) {
  switch (family) {
    case ChipsetFamily::kConexant: return "Conexant / Rockwell";
    case ChipsetFamily::kUsRobotics: return "USRobotics / 3Com / TI";
    case ChipsetFamily::kDataModeReports: return "Lucent / Agere or Multi-Tech";
    case ChipsetFamily::kUnknown: break;
  }
  return "";
}

CutOffWay CutOffWayFor(ChipsetFamily family) {
  return family == ChipsetFamily::kConexant ? CutOffWay::kVoiceAnswer : CutOffWay::kOffHook;
}

std::string CutOffWayText(CutOffWay way) {
  switch (way) {
    case CutOffWay::kVoiceAnswer: return "a voice answer (AT+FCLASS=8, ATA, ATH)";
    case CutOffWay::kDataAnswer: return "a data answer (ATA, ATH a second later)";
    case CutOffWay::kOffHook: break;
  }
  return "going off-hook (ATH1, ATH0 a second later)";
}

std::string CutOffText(Machine& m, const Modem& modem) {
  const std::string family = ChipsetFamilyName(modem.family);
  return PortLabel(m, modem) + ": a blocked caller is cut off by " + CutOffWayText(CutOffWayFor(modem.family)) +
         (family.empty() ? " (the modem's family is not known: the way every Hayes modem has)"
                         : " (the quickest on a " + family + " chipset, as its answers tell)");
}

double CutOffCall(Machine& m, Modem& modem, CutOffWay way) {
  // A hook command, a voice answer; a data answer winds down for seconds.
  constexpr double kHookWindow = 2.0;
  constexpr double kAnswerWindow = 5.0;
  // Off-hook held this long is an answer to the exchange, not a flash.
  constexpr double kHold = 1.0;
  if (way == CutOffWay::kVoiceAnswer) {
    if (CommandResult(m, modem, "AT+FCLASS=8", kHookWindow) == HookAnswer::kOk) {
      CommandResult(m, modem, "ATA", kAnswerWindow);
      CommandResult(m, modem, "ATH", kHookWindow);
      const double gone = m.clock.Now();
      // Back to the mode the ring source and caller ID were set up in.
      if (!InitHasVoiceMode(modem)) CommandResult(m, modem, "AT+FCLASS=0", kHookWindow);
      return gone;
    }
  } else if (way == CutOffWay::kDataAnswer) {
    // No result until the answer ends: the caller is held, then let go.
    DiscardModemInput(m, modem);
    SendCommand(m, modem, "ATA");
    m.clock.Sleep(kHold);
    CommandResult(m, modem, "ATH", kAnswerWindow);
    return m.clock.Now();
  }
  CommandResult(m, modem, "ATH1", kHookWindow);
  m.clock.Sleep(kHold);
  CommandResult(m, modem, "ATH0", kHookWindow);
  return m.clock.Now();
}

std::string InitTail(const std::string& init_string) {
  if (init_string.size() >= 2 && std::toupper(static_cast<unsigned char>(init_string[0])) == 'A' &&
      std::toupper(static_cast<unsigned char>(init_string[1])) == 'T') {
    return init_string.substr(2);
  }
  return init_string;
}

void ResetModem(Machine& m, Modem& modem, const std::string& init_string) {
  m.clock.Sleep(2.0);
  SendCommand(m, modem, "ATZ");
  m.clock.Sleep(2.0);
  modem.init_tail = InitTail(init_string);
  SendCommand(m, modem, "AT" + modem.init_tail);
  DiscardModemInput(m, modem);
}

std::string MonitorModeText(const Modem& modem) {
  return modem.keep_results ? "ATX4S0=0E0Q0" : "ATX4S0=0E0Q1";
}

std::string EchoOffText(const Modem& modem) { return modem.keep_results ? "ATE0Q0" : "ATE0Q1"; }

void SetMonitorMode(Machine& m, Modem& modem) { SendCommand(m, modem, MonitorModeText(modem)); }

std::string SwitchCallerIdOn(Machine& m, Modem& modem, const std::string& init_string) {
  modem.caller_id_command.clear();
  std::string init;
  for (char c : init_string) init += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* own : {"+VCID=1", "+VCID=2", "#CID=1", "#CID=2", "%CCID=1", "%CCID=2"}) {
    if (init.find(own) != std::string::npos) return "";
  }
  const std::string port = PortLabel(m, modem);
  if (modem.no_modem) return port + ": caller ID not switched on (no modem answered)";
  for (const char* command : kCallerIdCommands) {
    if (Accepted(m, modem, command)) {
      modem.caller_id_command = command;
      // #CID where +VCID was refused: an older USRobotics.
      if (modem.family == ChipsetFamily::kUnknown && std::string(command) == "AT#CID=1") {
        modem.family = ChipsetFamily::kUsRobotics;
      }
      return port + ": caller ID on (the modem accepted " + command + ")";
    }
  }
  return port + ": caller ID not switched on (the modem accepted none of AT+VCID=1, AT#CID=1, AT%CCID=1)";
}

std::string ChooseRingSource(Machine& m, Modem& modem, RingSourceSetting setting) {
  modem.reports = {};
  modem.reports.distinctive = modem.distinctive;
  modem.reports.rings = modem.rings;
  modem.ring_source = RingSource::kLine;
  modem.distinctive_command.clear();
  modem.no_modem = false;
  modem.family = ChipsetFamily::kUnknown;
  const ModemLines lines = WithPort(m, modem, [&] { return m.ports.Status(modem.port); });
  RingSource source = RingSource::kLine;
  std::string why;
  const bool forced = setting != RingSourceSetting::kAuto;
  if (setting == RingSourceSetting::kLine || (!forced && RingLineTrusted(lines))) {
    why = forced            ? "set by TELVIGIL_RING_SOURCE"
          : lines.ring_seen ? "the ring line has been seen ringing"
                            : "a serial port that passes the ring line";
    if (lines.unavailable) why += ", but the device has no modem-status lines: no ring can be seen";
    // Nothing beyond the usual sequence is sent here: the reset's own
    // answers tell whether a modem is there.
    modem.no_modem = !modem.heard;
  } else {
    why = forced              ? "set by TELVIGIL_RING_SOURCE"
          : lines.unavailable ? "the device has no modem-status lines"
                              : "the device's ring line cannot be trusted (a USB modem or a pseudo-terminal)";
    modem.no_modem = AskModem(m, modem, "AT") == ModemAnswer::kNone;
    const auto distinctive = [&] {
      for (const char* command : kDistinctiveCommands) {
        if (Accepted(m, modem, command)) {
          modem.distinctive_command = command;
          modem.family = command[2] == '-' ? ChipsetFamily::kConexant : ChipsetFamily::kUsRobotics;
          return true;
        }
      }
      return false;
    };
    // Cadence reports in data mode; in the voice mode an init string set,
    // every voice chipset has them.
    const auto reports = [&] {
      if (!Accepted(m, modem, kCadenceReportCommand)) return false;
      if (!InitHasVoiceMode(modem)) modem.family = ChipsetFamily::kDataModeReports;
      return true;
    };
    if (modem.no_modem) {
      if (forced) source = setting == RingSourceSetting::kReports ? RingSource::kReports
                         : setting == RingSourceSetting::kDistinctive ? RingSource::kDistinctive
                                                                      : RingSource::kRings;
      why += forced ? ", but no modem answered" : "; no modem answered, so the ring line is all there is";
    } else if (setting == RingSourceSetting::kReports) {
      source = RingSource::kReports;
      why += reports()
                 ? std::string("; the modem accepted ") + kCadenceReportCommand
                 : std::string(", but the modem did not accept ") + kCadenceReportCommand + ": no ring can be seen";
    } else if (setting == RingSourceSetting::kDistinctive) {
      source = RingSource::kDistinctive;
      why += distinctive() ? "; the modem accepted " + modem.distinctive_command
                           : ", but the modem accepted neither AT-SDR=7 nor ATS41=1: every call reads as LL";
    } else if (setting == RingSourceSetting::kRings) {
      source = RingSource::kRings;
      why += "; every call reads as LL";
    } else if (reports()) {
      source = RingSource::kReports;
      why += std::string("; the modem accepted ") + kCadenceReportCommand;
    } else if (distinctive()) {
      source = RingSource::kDistinctive;
      why += std::string("; the modem did not accept ") + kCadenceReportCommand + " but accepted " +
             modem.distinctive_command;
    } else {
      source = RingSource::kRings;
      why += std::string("; the modem accepted neither ") + kCadenceReportCommand +
             ", AT-SDR=7 nor ATS41=1: plain RING, every call read as LL";
    }
  }
  modem.ring_source = source;
  modem.reports.source = source;
  if (source != RingSource::kLine) modem.keep_results = true;
  modem.ring_source_reason = why;
  modem.ring_source_text = PortLabel(m, modem) + ": ring source " + RingSourceName(source) + " (" + why + ")";
  return modem.ring_source_text;
}

namespace {

void TakeEdge(ModemReports& r) {
  r.active = r.edges.front().active;
  r.edge_time = r.edges.front().time;
  if (r.edges.front().pattern != 0) r.pattern = r.edges.front().pattern;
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
      // A ring made of a RING result lies ahead: each edge at its time.
      if (r.edges.front().time > m.clock.Now()) break;
      TakeEdge(r);
      if (r.active == active) return r.edge_time;
    }
    const double now = m.clock.Now();
    if (now >= deadline) return std::nullopt;
    // In slices, so that a stop request is seen while the modem is silent.
    const double until = std::min(deadline, now + 1.0);
    if (!r.edges.empty()) {
      m.clock.Sleep(std::min(until, r.edges.front().time) - now);
      continue;
    }
    WithPort(m, modem, [&] { return m.ports.WaitText(modem.port, until); });
  }
}

}  // namespace

bool RingLineActive(Machine& m, Modem& modem) {
  if (modem.ring_source != RingSource::kLine) {
    ModemReports& r = modem.reports;
    ReadModemReports(m, modem);
    // An edge to the state already taken changes nothing (a burst whose
    // start was dropped as too old); a burst start is taken here once due.
    while (!r.edges.empty() && r.edges.front().active == r.active) r.edges.pop_front();
    if (!r.active && !r.edges.empty() && r.edges.front().time <= m.clock.Now()) TakeEdge(r);
    return r.active;
  }
  // Caller ID keeps its time: a packet before the first ring is read as it comes.
  if (modem.read_caller_id) ReadModemReports(m, modem);
  return WithPort(m, modem, [&] { return m.ports.Status(modem.port).ring; });
}

void WaitInputOrRing(Machine& m, Modem& modem, double deadline) {
  if (modem.ring_source != RingSource::kLine) {
    m.events.WaitInputOrText(deadline, modem.port);
  } else if (modem.read_caller_id) {
    m.events.WaitInputOrText(deadline, modem.port, modem.port);
  } else {
    m.events.WaitInput(deadline, modem.port);
  }
}

double RingStartTime(Machine& m, Modem& modem) {
  if (modem.ring_source != RingSource::kLine && modem.reports.active) return modem.reports.edge_time;
  return m.clock.Now();
}

std::optional<double> NextRingEdge(Machine& m, Modem& modem, bool active, double deadline) {
  if (modem.ring_source != RingSource::kLine) return ReportedEdge(m, modem, active, deadline);
  const double at = WaitRingLine(m, modem, active, deadline);
  if (RingLineActive(m, modem) == active) return at;
  return std::nullopt;
}

double WaitRingLine(Machine& m, Modem& modem, bool active, double deadline) {
  if (modem.ring_source != RingSource::kLine) {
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
  // Result codes stay on where the rings come as results.
  SendCommand(m, modem, EchoOffText(modem) + "H");
  m.clock.Sleep(0.1);
  DiscardModemInput(m, modem);
  return found;
}

}  // namespace tv::line
