#include "platform/sim/modem.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/screen.h"

namespace tv::sim {

namespace {

// How long things take on the line, in seconds.
constexpr double kResultDelay = 0.05;     // a command's result after its CR
constexpr double kDialToneFound = 0.5;    // listening for the dial tone
constexpr double kToneDigit = 0.1;        // one touch-tone digit
constexpr double kPulseStep = 0.1;        // one pulse
constexpr double kInterDigit = 0.7;       // pause between pulse digits
constexpr double kHookFlash = 0.5;        // "!"
constexpr double kQuietAnswer = 1.0;      // "@"
constexpr double kBusyHeard = 2.0;        // busy tone recognised
constexpr double kReminderBurst = 0.5;    // the exchange's reminder ring
// The caller-ID packet arrives this long after the end of the first ring
// (it is sent in the silence that follows it), or halfway into a shorter
// silence.
constexpr double kCallerIdAfter = 1.2;

// "DROF=n" / "DRON=n": a duration in units of 100 ms.
std::string Tenths(const char* name, double seconds) {
  return std::string(name) + "=" + std::to_string(static_cast<long>(std::lround(seconds * 10.0)));
}

std::string TwoDigits(int n) {
  std::string text = std::to_string(n % 100);
  return text.size() < 2 ? "0" + text : text;
}

std::string Printable(const std::string& s) { return Cp437ToUtf8(s); }

// UTF-8 text as Latin-1, what exchanges send; a character beyond it is '?'.
std::string Latin1(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
    if (length == 2 && i + 1 < utf8.size() && c <= 0xc3) {
      out += static_cast<char>(((c & 0x1f) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3f));
    } else {
      out += length == 1 && c < 0x80 ? static_cast<char>(c) : '?';
    }
    i += length;
  }
  return out;
}

// What a chipset family accepts and how soon it answers, after the
// manuals: Conexant / Rockwell and USRobotics take cadence reports only in
// voice mode; distinctive rings are -SDR on Conexant, S41 on USRobotics.
//
// How soon each goes on and off the line is the model's: the relay of H0 /
// H1 switches after `hook` and OK follows; +FCLASS=8 loads the voice
// firmware for `voice_mode`; a voice ATA seizes the line and says VCON after
// `voice_answer` (the line settled); a data answer, once any character
// aborts it, keeps the line for `give_up` while its carrier search winds
// down. On Conexant the voice answer is the quick one; elsewhere the voice
// firmware is slow to start, or missing (Multi-Tech: +FCLASS=8 is an
// error), and ATH1 then ATH0 cuts a caller off soonest.
struct Traits {
  bool reports_in_data_mode;
  bool sdr;        // -SDR=n: RING 1/2/3
  bool s41;        // S41=1: RING A/B/C
  bool hash_cid;   // #CID (besides +VCID)
  double answer;   // a result after its command
  double reset;    // the result of ATZ
  double ring;     // a plain RING after the burst starts (a distinctive one after the ring)
  double hook;          // H0 / H1: the relay switched, then OK
  double voice_mode;    // +FCLASS=8: OK (0: no voice mode, ERROR)
  double voice_answer;  // ATA in voice mode: off-hook, then VCON
  double give_up;       // a data answer aborted: on-hook, then NO CARRIER
};

Traits TraitsOf(ModemFamily family) {
  switch (family) {
    case ModemFamily::kConexant: return {false, true, false, false, 0.03, 0.6, 0.12, 0.05, 0.1, 0.3, 3.0};
    case ModemFamily::kUsRobotics: return {false, false, true, true, 0.08, 1.2, 0.2, 0.1, 0.4, 1.5, 1.8};
    case ModemFamily::kLucent: return {true, false, false, false, 0.05, 0.8, 0.15, 0.05, 0.9, 0.8, 2.5};
    case ModemFamily::kMultiTech: return {true, false, false, false, 0.1, 1.5, 0.1, 0.15, 0, 0, 2.2};
    case ModemFamily::kIdeal: break;
  }
  // Everything at once: the relay with the command, its OK a moment later.
  return {true, false, false, true, kResultDelay, kResultDelay, 0, 0, kResultDelay, kResultDelay, 0};
}

}  // namespace

ModemLine::ModemLine(Clock& clock, int port, std::vector<ScenarioEvent> events, LogSink log)
    : clock_(clock), port_(port), events_(std::move(events)), log_(std::move(log)) {
  ResetSettings();
  now_ = clock_.Now();
}

void ModemLine::ResetSettings() {
  echo_ = true;
  quiet_ = false;
  verbose_ = true;
  x_ = 4;
  s_.fill(0);
  s_[2] = 43;
  s_[3] = 13;
  s_[4] = 10;
  s_[5] = 8;
  s_[6] = 2;   // seconds to wait before blind dialling
  s_[7] = 30;  // seconds to wait for a carrier
  s_[8] = 2;   // seconds of a comma
  cadence_reports_ = false;
  ring_after_report_ = 0;
  caller_id_on_ = false;
  raw_caller_id_ = false;
  voice_ = false;
  distinctive_mask_ = 0;
  distinctive_letters_ = false;
}

void ModemLine::Log(const std::string& text) {
  if (log_) log_(now_, text);
}

void ModemLine::Sync() { AdvanceTo(clock_.Now()); }

void ModemLine::DropPastBursts() {
  while (burst_ < bursts_.size() && bursts_[burst_].second <= now_) ++burst_;
}

double ModemLine::NextBurstEdge() const {
  if (burst_ >= bursts_.size()) return kNever;
  const auto& b = bursts_[burst_];
  return b.first > now_ ? b.first : b.second;
}

void ModemLine::AdvanceTo(double t) {
  advancing_ = true;
  enum What { kNothing, kEvent, kBurst, kBurstEnd, kCallerId, kCallEnd, kTimer, kPending, kOutput };
  while (true) {
    double next = kNever;
    What what = kNothing;
    const auto consider = [&](double time, What w) {
      if (time < next) {
        next = time;
        what = w;
      }
    };
    if (next_event_ < events_.size()) consider(events_[next_event_].time, kEvent);
    if (announced_ < bursts_.size()) consider(bursts_[announced_].first, kBurst);
    if (ended_ < announced_ && ended_ < bursts_.size()) consider(bursts_[ended_].second, kBurstEnd);
    consider(caller_id_due_, kCallerId);
    if (call_active_) consider(call_end_, kCallEnd);
    if (phase_ != Phase::kCommand) consider(timer_, kTimer);
    if (pending_ != Pending::kNone) consider(pending_due_, kPending);
    if (logged_ < output_.size()) consider(output_[logged_].time, kOutput);
    if (what == kNothing || next > t) break;
    now_ = std::max(now_, next);
    DropPastBursts();
    switch (what) {
      case kEvent: LineEvent(events_[next_event_++]); break;
      case kBurst: BurstStarts(); break;
      case kBurstEnd: BurstEnds(); break;
      case kCallerId: CallerIdDue(); break;
      case kCallEnd: call_active_ = false; break;
      case kTimer: PhaseTimer(); break;
      case kPending: PendingDone(); break;
      case kOutput: {
        const Output& out = output_[logged_++];
        if (out.logged_as_text) {
          // One transcript line for each line of the text.
          std::string text;
          for (std::size_t i = 0; i <= out.text.size(); ++i) {
            const char c = i < out.text.size() ? out.text[i] : '\n';
            if (c != '\r' && c != '\n') {
              text += c;
            } else if (!text.empty()) {
              Log(ReceivedLineText(port_, text));
              text.clear();
            }
          }
        }
        break;
      }
      case kNothing: break;
    }
  }
  now_ = std::max(now_, t);
  DropPastBursts();
  advancing_ = false;
}

void ModemLine::LineEvent(const ScenarioEvent& event) {
  switch (event.kind) {
    case EventKind::kRing: StartCall(event); break;
    case EventKind::kDialTone:
      dialtone_ = event.on;
      Log(std::string("LINE DIALTONE ") + (event.on ? "ON" : "OFF"));
      break;
    case EventKind::kCarrier:
      carrier_ = event.on;
      Log(std::string("LINE CARRIER ") + (event.on ? "ON" : "OFF"));
      break;
    case EventKind::kBusy:
      busy_ = event.count;
      Log("LINE BUSY " + std::to_string(event.count));
      break;
    default: break;
  }
}

void ModemLine::StartCall(const ScenarioEvent& event) {
  const std::string what = "LINE RING " + event.text + " " + std::to_string(event.count);
  if (call_active_ || off_hook_) {
    // The caller hears the busy tone; nothing rings here.
    Log(what + " BUSY");
    return;
  }
  bursts_.clear();
  burst_ = 0;
  announced_ = 0;
  ended_ = 0;
  caller_id_.clear();
  caller_id_due_ = kNever;
  call_active_ = true;
  ring_kind_ = -1;  // the reminder burst is no distinctive ring
  if (forwarding_) {
    Log(what + " FORWARDED");
    bursts_.push_back({now_, now_ + kReminderBurst});
    bursts_per_ring_ = 1;
    call_end_ = now_ + kReminderBurst;
    return;
  }
  Log(what);
  static const char* const kKinds[] = {"LL", "SS", "SL"};
  for (int k = 0; k < 3; ++k) {
    if (event.text == kKinds[k]) ring_kind_ = k;
  }
  double t = now_;
  for (int ring = 0; ring < event.count; ++ring) {
    for (std::size_t i = 0; i + 1 < event.pattern.size(); i += 2) {
      bursts_.push_back({t, t + event.pattern[i]});
      t += event.pattern[i] + event.pattern[i + 1];
    }
  }
  bursts_per_ring_ = std::max<std::size_t>(1, event.pattern.size() / 2);
  call_end_ = t;
  if (event.number.empty()) return;
  caller_id_ = CallerIdPacket(event, raw_caller_id_ || event.caller_id_raw);
  if (event.caller_id_before) {
    // Sent before the ring, as BT does after its line reversal: the
    // packet now, the ringing a moment later.
    for (auto& burst : bursts_) {
      burst.first += event.caller_id_lead;
      burst.second += event.caller_id_lead;
    }
    call_end_ += event.caller_id_lead;
    caller_id_due_ = now_;
    return;
  }
  const double first_ring_end = bursts_[bursts_per_ring_ - 1].second;
  const double silence = bursts_per_ring_ < bursts_.size() ? bursts_[bursts_per_ring_].first - first_ring_end
                                                            : call_end_ - first_ring_end;
  caller_id_due_ = first_ring_end + std::min(kCallerIdAfter, silence / 2);
}

// The packet as the modem presents it: formatted (the date and time of
// the exchange, the number or P / O, the name in Latin-1) or raw (SDMF
// for a number alone, MDMF with a name, as hex with its checksum). A
// damaged one has line noise in it and lacks its end, or fails its checksum.
std::string ModemLine::CallerIdPacket(const ScenarioEvent& event, bool raw) const {
  const Date date = clock_.Today();
  const long seconds = static_cast<long>(now_) % 86400;
  const std::string month_day = TwoDigits(date.month) + TwoDigits(date.day);
  const std::string hour_minute = TwoDigits(static_cast<int>(seconds / 3600)) + TwoDigits(static_cast<int>(seconds / 60 % 60));
  const std::string name = Latin1(event.name);
  if (raw) {
    std::string bytes;
    std::string data;
    const bool no_number = event.number == "P" || event.number == "O";
    if (name.empty()) {
      bytes = "\x04";
      data = month_day + hour_minute + event.number;
    } else {
      bytes = "\x80";
      const auto parameter = [&](char type, const std::string& value) {
        data += type;
        data += static_cast<char>(value.size());
        data += value;
      };
      parameter('\x01', month_day + hour_minute);
      parameter(no_number ? '\x04' : '\x02', event.number);
      parameter('\x07', name);
    }
    bytes += static_cast<char>(data.size());
    bytes += data;
    unsigned sum = 0;
    for (char c : bytes) sum += static_cast<unsigned char>(c);
    bytes += static_cast<char>((256 - sum % 256 + (event.broken ? 0x5a : 0)) % 256);
    std::string hex = "\r\n";
    for (char c : bytes) {
      char two[3];
      std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(c));
      hex += two;
    }
    return hex + "\r\n";
  }
  const std::string when = "\r\nDATE = " + month_day + "\r\nTIME = " + hour_minute;
  if (event.broken) return when + "\x03\xb7\r\nNMBR = " + event.number.substr(0, 3) + "\xf1\x8e\r\n";
  std::string packet = when + "\r\nNMBR = " + event.number + "\r\n";
  if (!name.empty()) packet += "NAME = " + name + "\r\n";
  return packet;
}

void ModemLine::BurstEnds() {
  const std::size_t index = ended_++;
  const auto& b = bursts_[index];
  Report(Tenths("DRON", b.second - b.first));
  if (cadence_reports_ && ring_after_report_ > 0 && index % bursts_per_ring_ == 0) {
    Result("RING", 2, ring_after_report_ / 10.0);
  }
}

void ModemLine::CallerIdDue() {
  caller_id_due_ = kNever;
  if (!caller_id_on_ || quiet_ || caller_id_.empty()) return;
  Send(caller_id_, true, 0);
}

void ModemLine::Report(const std::string& text) {
  if (!cadence_reports_ || quiet_) return;
  Send("\r\n" + text + "\r\n", true, 0);
}

void ModemLine::BurstStarts() {
  const std::size_t index = announced_++;
  if (log_bursts_) {
    const auto& [from, to] = bursts_[index];
    char text[48];
    std::snprintf(text, sizeof text, "LINE BURST %zu %.1f", index + 1, to - from);
    Log(text);
  }
  // The silence before a burst of the call; the first burst has none.
  if (index > 0) Report(Tenths("DROF", bursts_[index].first - bursts_[index - 1].second));
  if (index % bursts_per_ring_ != 0) return;
  if (cadence_reports_) {
    // RING comes only after DRON, when asked for at all.
    const int rings = static_cast<int>(index / bursts_per_ring_) + 1;
    if (s_[0] > 0 && rings >= s_[0] && phase_ == Phase::kCommand) StartAnswer();
    return;
  }
  // A new ring of the call: the modem reports it and may answer by itself.
  RingResult(index);
  const int rings = static_cast<int>(index / bursts_per_ring_) + 1;
  if (s_[0] > 0 && rings >= s_[0] && phase_ == Phase::kCommand) StartAnswer();
}

// Plain RING as the burst starts; a distinctive ring once the modem has
// heard the whole ring, as RING 1/2/3 or RING A/B/C.
void ModemLine::RingResult(std::size_t index) {
  const Traits traits = TraitsOf(chipset_.family);
  const bool told = ring_kind_ >= 0 && (distinctive_letters_ || (distinctive_mask_ & (1 << ring_kind_)) != 0);
  if (!told) {
    Result("RING", 2, traits.ring);
    return;
  }
  const std::size_t last = std::min(index + bursts_per_ring_, bursts_.size()) - 1;
  const char name = static_cast<char>((distinctive_letters_ ? 'A' : '1') + ring_kind_);
  Result(std::string("RING ") + name, 2, bursts_[last].second - now_ + traits.ring);
}

void ModemLine::PhaseTimer() {
  const Phase phase = phase_;
  phase_ = Phase::kCommand;
  timer_ = kNever;
  switch (phase) {
    case Phase::kDialling: DialDone(); break;
    case Phase::kWaitCarrier:
    case Phase::kAnswering:
    case Phase::kGivingUp:
      Result("NO CARRIER", 3, 0);
      Hangup();
      break;
    case Phase::kBusyTone:
      Result("BUSY", 7, 0);
      Hangup();
      break;
    case Phase::kNoDialTone:
      Result("NO DIALTONE", 6, 0);
      Hangup();
      break;
    case Phase::kCommand: break;
  }
}

void ModemLine::DialDone() {
  if (dial_forward_ == Forward::kOn) {
    forwarding_ = true;
    Log("LINE FORWARD ON " + Printable(dial_number_));
  } else if (dial_forward_ == Forward::kOff) {
    forwarding_ = false;
    Log("LINE FORWARD OFF");
  }
  if (dial_semicolon_) {
    Result("OK", 0, 0);  // back in command mode, still off-hook
    return;
  }
  if (dial_forward_ == Forward::kNone && busy_ > 0) {
    --busy_;
    if (x_ >= 3) {
      phase_ = Phase::kBusyTone;
      timer_ = now_ + kBusyHeard;
      return;
    }
  }
  // The far end never sends a carrier: the modem gives up after S7.
  phase_ = Phase::kWaitCarrier;
  timer_ = now_ + s_[7];
}

void ModemLine::Write(const std::string& bytes) {
  Sync();
  for (char c : bytes) Receive(c);
}

void ModemLine::Receive(char c) {
  if (const std::string sent = sent_.Add(c, port_); !sent.empty()) Log(sent);
  if (now_ < silent_until_) return;
  // A modem at work on a command reads the next one when it is done.
  if (pending_ != Pending::kNone) {
    held_ += c;
    return;
  }
  Take(c);
}

void ModemLine::Take(char c) {
  // Any character ends a dial or an answer and is used up doing so, as on a
  // Hayes modem: the rest of a command line sent to abort lacks its "AT"
  // and is ignored. A data answer winds its carrier search down first,
  // keeping the line meanwhile.
  if (phase_ != Phase::kCommand) {
    command_.clear();
    if (phase_ == Phase::kGivingUp) return;
    const double give_up = TraitsOf(chipset_.family).give_up;
    if (phase_ == Phase::kAnswering && give_up > 0) {
      phase_ = Phase::kGivingUp;
      timer_ = now_ + give_up;
      return;
    }
    Abort();
    return;
  }
  if (c == '\n') return;
  if (echo_) Send(std::string(1, c), false, 0);
  if (c == '\r') {
    const std::string line = command_;
    command_.clear();
    Execute(line);
  } else if (c == '\b') {
    if (!command_.empty()) command_.pop_back();
  } else if (command_.size() < 255) {
    command_ += c;
  }
}

void ModemLine::PendingDone() {
  const Pending done = pending_;
  pending_ = Pending::kNone;
  pending_due_ = kNever;
  switch (done) {
    case Pending::kOffHook:
      GoOffHook();
      Result("OK", 0, 0);
      break;
    case Pending::kOnHook:
      Hangup();
      Result("OK", 0, 0);
      break;
    case Pending::kVoiceAnswer:
      GoOffHook();
      Result("VCON", 1, 0);
      break;
    case Pending::kBusy:
    case Pending::kNone: break;
  }
  // What came meanwhile, in order, until a command is at work again.
  std::size_t i = 0;
  while (i < held_.size() && pending_ == Pending::kNone) Take(held_[i++]);
  held_.erase(0, i);
}

void ModemLine::Abort() {
  phase_ = Phase::kCommand;
  timer_ = kNever;
  Result("NO CARRIER", 3, 0);
  Hangup();
}

void ModemLine::Execute(const std::string& raw) {
  std::size_t i = raw.find_first_not_of(' ');
  if (i == std::string::npos) return;
  const std::string line = raw.substr(i);
  if (line.size() < 2 || std::toupper(static_cast<unsigned char>(line[0])) != 'A' ||
      std::toupper(static_cast<unsigned char>(line[1])) != 'T') {
    return;  // not a command line: a modem ignores it
  }
  const auto number = [&](std::size_t& pos, int fallback) {
    if (pos >= line.size() || !std::isdigit(static_cast<unsigned char>(line[pos]))) return fallback;
    int value = 0;
    while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) {
      if (value < 10000) value = value * 10 + (line[pos] - '0');
      ++pos;
    }
    return value;
  };
  const Traits traits = TraitsOf(chipset_.family);
  bool reset = false;
  bool error = false;
  bool answer = false;
  bool dial = false;
  Pending hook = Pending::kNone;
  const bool was_voice = voice_;
  std::string dial_text;
  std::string query;
  std::size_t pos = 2;
  while (pos < line.size() && !error) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[pos++])));
    switch (c) {
      case ' ':
      case ';': break;
      case 'Z':
        number(pos, 0);
        Hangup();
        ResetSettings();
        reset = true;
        break;
      case 'E': echo_ = number(pos, 0) != 0; break;
      case 'Q': quiet_ = number(pos, 0) == 1; break;
      case 'V': verbose_ = number(pos, 0) != 0; break;
      case 'X': {
        const int value = number(pos, 0);
        if (value > 4) error = true;
        else x_ = value;
        break;
      }
      case 'H':
        // The relay takes its time on most chipsets: done when it has switched.
        hook = number(pos, 0) == 0 ? Pending::kOnHook : Pending::kOffHook;
        if (traits.hook <= 0) {
          if (hook == Pending::kOnHook) Hangup();
          else GoOffHook();
          hook = Pending::kNone;
        }
        break;
      case 'S': {
        const int reg = number(pos, -1);
        if (reg == 41 && traits.s41 && pos < line.size() && line[pos] == '=') {
          ++pos;
          distinctive_letters_ = number(pos, 0) == 1;
        } else if (reg < 0 || reg >= static_cast<int>(s_.size())) {
          error = true;
        } else if (pos < line.size() && line[pos] == '=') {
          ++pos;
          s_[reg] = std::min(number(pos, 0), 255);
        } else if (pos < line.size() && line[pos] == '?') {
          ++pos;
          char value[8];
          std::snprintf(value, sizeof value, "%03d", s_[reg]);
          query += std::string("\r\n") + value + "\r\n";
        } else {
          error = true;
        }
        break;
      }
      case 'A': answer = true; break;
      case 'D':
        dial = true;
        dial_text = line.substr(pos);
        pos = line.size();
        break;
      case 'R':  // reverse (originate on answer): accepted
      case 'L':  // speaker volume
      case 'M':  // speaker on/off
      case 'B': case 'C': case 'F': case 'I': case 'N': case 'O': case 'P': case 'T': case 'W': case 'Y':
        number(pos, 0);
        break;
      case '+':
      case '#':
        if (!Extended(line, pos)) error = true;
        break;
      case '-':
        if (!Dashed(line, pos)) error = true;
        break;
      case '%':
        // %CCID, the caller-ID command of other chipsets: no family here has it.
        if (line.compare(pos, 4, "CCID") == 0 || line.compare(pos, 4, "ccid") == 0) {
          error = true;
          break;
        }
        [[fallthrough]];
      case '&':
      case '\\':
        if (pos < line.size()) ++pos;
        number(pos, 0);
        break;
      default: error = true; break;
    }
  }
  double delay = reset ? traits.reset : traits.answer;
  // Voice mode loads its firmware: no command is read until it is in.
  double loading = 0;
  if (!error && voice_ && !was_voice && traits.voice_mode > delay) {
    delay = loading = traits.voice_mode;
    pending_ = Pending::kBusy;
    pending_due_ = now_ + delay;
  }
  if (error) {
    Result("ERROR", 4, delay);
  } else if (dial) {
    StartDial(dial_text);
  } else if (answer && voice_) {
    // A voice answer seizes the line and says so once it has settled.
    pending_ = Pending::kVoiceAnswer;
    pending_due_ = now_ + loading + traits.voice_answer;
  } else if (answer) {
    StartAnswer();
  } else if (hook != Pending::kNone) {
    if (!query.empty() && !quiet_) Send(query, true, traits.hook);
    pending_ = hook;
    pending_due_ = now_ + traits.hook;
  } else {
    if (!query.empty() && !quiet_) Send(query, true, delay);
    Result("OK", 0, delay);
  }
}

// An extended command after its "+" or "#": NAME=values, NAME? or NAME=?.
// The simulated modem knows cadence reports (VDR), caller ID (VCID, CID)
// and the service class (FCLASS, accepted); any other is an error.
bool ModemLine::Extended(const std::string& line, std::size_t& pos) {
  std::string name;
  while (pos < line.size() && std::isalpha(static_cast<unsigned char>(line[pos]))) {
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(line[pos++])));
  }
  std::vector<int> values;
  if (pos < line.size() && line[pos] == '?') {
    ++pos;
  } else if (pos < line.size() && line[pos] == '=') {
    ++pos;
    if (pos < line.size() && line[pos] == '?') {
      ++pos;
    } else {
      for (;;) {
        int value = 0;
        bool digits = false;
        while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) {
          if (value < 10000) value = value * 10 + (line[pos] - '0');
          ++pos;
          digits = true;
        }
        if (!digits) return false;
        values.push_back(value);
        if (pos >= line.size() || line[pos] != ',') break;
        ++pos;
      }
    }
  } else {
    return false;
  }
  const Traits traits = TraitsOf(chipset_.family);
  if (name == "VDR") {
    if (!voice_ && !traits.reports_in_data_mode) return false;
    if (values.empty()) return true;
    if (values[0] > 1) return false;
    cadence_reports_ = values[0] == 1;
    ring_after_report_ = values.size() > 1 ? values[1] : 0;
    return true;
  }
  if (name == "VCID" || (name == "CID" && traits.hash_cid)) {
    if (!values.empty() && values[0] > 2) return false;
    if (!values.empty()) {
      caller_id_on_ = values[0] >= 1;
      raw_caller_id_ = values[0] == 2;
    }
    return true;
  }
  if (name == "FCLASS") {
    if (!values.empty() && values[0] == 8 && traits.voice_mode <= 0) return false;
    if (!values.empty()) voice_ = values[0] == 8;
    return true;
  }
  return false;
}

// "-SDR=n" after its "-": distinctive rings on Conexant / Rockwell, n a mask
// of the patterns told apart (7 all); an error on other chipsets.
bool ModemLine::Dashed(const std::string& line, std::size_t& pos) {
  std::string name;
  while (pos < line.size() && std::isalpha(static_cast<unsigned char>(line[pos]))) {
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(line[pos++])));
  }
  if (name != "SDR" || !TraitsOf(chipset_.family).sdr || pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  if (pos >= line.size() || !std::isdigit(static_cast<unsigned char>(line[pos]))) return false;
  int value = 0;
  while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) value = value * 10 + (line[pos++] - '0');
  if (value > 7) return false;
  distinctive_mask_ = value;
  return true;
}

void ModemLine::StartDial(const std::string& dial) {
  GoOffHook();
  // What the exchange sees: the digits, * # and pauses.
  std::string code;
  for (char c : dial) {
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#' || c == ',') code += c;
  }
  const std::size_t last = dial.find_last_not_of(' ');
  dial_semicolon_ = last != std::string::npos && dial[last] == ';';
  dial_forward_ = Forward::kNone;
  dial_number_.clear();
  if (code.rfind("72#", 0) == 0) {
    dial_forward_ = Forward::kOn;
    dial_number_ = code.substr(3);
  } else if (code.rfind("72,,", 0) == 0) {
    dial_forward_ = Forward::kOn;
    dial_number_ = code.substr(4);
  } else if (code == "73#" || code == "1173") {
    dial_forward_ = Forward::kOff;
  }

  const bool detects_dialtone = x_ == 2 || x_ == 4;
  if (detects_dialtone && !dialtone_) {
    phase_ = Phase::kNoDialTone;
    timer_ = now_ + s_[6];
    return;
  }
  double t = detects_dialtone ? kDialToneFound : s_[6];
  bool pulse = false;
  for (char raw : dial) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
    if (c == 'T') {
      pulse = false;
    } else if (c == 'P') {
      pulse = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      const int pulses = c == '0' ? 10 : c - '0';
      t += pulse ? pulses * kPulseStep + kInterDigit : kToneDigit;
    } else if (c == '*' || c == '#' || (c >= 'A' && c <= 'D')) {
      if (!pulse) t += kToneDigit;
    } else if (c == ',') {
      t += s_[8];
    } else if (c == 'W') {
      if (!dialtone_) {
        phase_ = Phase::kNoDialTone;
        timer_ = now_ + t + s_[6];
        return;
      }
      t += kDialToneFound;
    } else if (c == '@') {
      t += kQuietAnswer;
    } else if (c == '!') {
      t += kHookFlash;
    } else if (c == ';') {
      break;
    }
  }
  phase_ = Phase::kDialling;
  timer_ = now_ + t;
}

void ModemLine::StartAnswer() {
  GoOffHook();
  phase_ = Phase::kAnswering;
  timer_ = now_ + s_[7];
}

void ModemLine::GoOffHook() {
  off_hook_ = true;
  if (call_active_ && now_ < call_end_) {
    // Lifting the receiver answers the call: the ringing stops at once.
    DropPastBursts();
    if (burst_ < bursts_.size() && bursts_[burst_].first <= now_) {
      bursts_[burst_].second = now_;
      ++burst_;
    }
    bursts_.resize(burst_);
    announced_ = std::min(announced_, bursts_.size());
    ended_ = std::min(ended_, bursts_.size());
    caller_id_due_ = kNever;
    call_active_ = false;
    Log("LINE ANSWER");
  }
}

void ModemLine::Hangup() {
  phase_ = Phase::kCommand;
  timer_ = kNever;
  if (off_hook_) {
    off_hook_ = false;
    Log("LINE HANGUP");
  }
}

void ModemLine::Result(const std::string& verbose, int code, double delay) {
  if (quiet_) return;
  Send(verbose_ ? "\r\n" + verbose + "\r\n" : std::to_string(code) + "\r", true, delay);
}

void ModemLine::Send(const std::string& text, bool logged, double delay) {
  if (now_ < silent_until_) return;
  const double time = std::max(now_ + delay, last_output_);
  last_output_ = time;
  output_.push_back({time, text, logged});
  // Text that is already due is handled in order right away (inside
  // AdvanceTo its loop picks it up next).
  if (delay == 0 && !advancing_) AdvanceTo(now_);
}

std::string ModemLine::ReadWaiting() {
  Sync();
  std::string text;
  while (!output_.empty() && output_.front().time <= now_ && logged_ > 0) {
    text += output_.front().text;
    output_.pop_front();
    --logged_;
  }
  return text;
}

bool ModemLine::TextWaiting() {
  Sync();
  return logged_ > 0 && !output_.empty() && output_.front().time <= now_;
}

ModemLines ModemLine::Status() {
  Sync();
  ModemLines lines;
  if (!status_lines_) {
    lines.unavailable = true;
    return lines;
  }
  lines.carrier = carrier_;
  // Behind cdc-acm the ring indicator never shows.
  lines.ring_unsure = chipset_.usb;
  lines.ring = !chipset_.usb && burst_ < bursts_.size() && bursts_[burst_].first <= now_;
  ring_seen_ = ring_seen_ || lines.ring;
  lines.ring_seen = ring_seen_;
  return lines;
}

double ModemLine::NextChange() {
  Sync();
  double next = NextBurstEdge();
  if (next_event_ < events_.size()) next = std::min(next, events_[next_event_].time);
  if (call_active_) next = std::min(next, call_end_);
  if (ended_ < announced_ && ended_ < bursts_.size()) next = std::min(next, bursts_[ended_].second);
  next = std::min(next, caller_id_due_);
  if (phase_ != Phase::kCommand) next = std::min(next, timer_);
  if (pending_ != Pending::kNone) next = std::min(next, pending_due_);
  if (logged_ < output_.size()) next = std::min(next, output_[logged_].time);
  return next;
}

bool ModemLine::Idle() {
  Sync();
  return next_event_ >= events_.size() && !call_active_ && burst_ >= bursts_.size() &&
         ended_ >= std::min(announced_, bursts_.size()) && caller_id_due_ >= kNever &&
         phase_ == Phase::kCommand && pending_ == Pending::kNone && logged_ >= output_.size();
}

}  // namespace tv::sim
