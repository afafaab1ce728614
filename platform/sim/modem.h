#pragma once
// The simulated Hayes modem on a telephone line with an exchange.
//
// Principles of operation: the model is passive. Every call first brings it
// up to the clock's time (Sync), applying in time order whatever fell due
// since: scheduled line events (rings, dial tone, carrier, busy), the end of
// a dial or of an answer, result text becoming available, the bursts of a
// ringing call. Nothing runs by itself, so the same model serves a virtual
// clock that jumps and the wall clock of a real terminal; NextChange tells
// the caller when something will happen next.

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/transcript.h"
#include "platform/sim/scenario.h"
#include "platform/sim/sim.h"

namespace tv::sim {

// "Nothing scheduled": far beyond any run, still safe to do arithmetic with.
inline constexpr double kNever = 1e12;

// Receives each transcript event with its time.
using LogSink = std::function<void(double time, const std::string& text)>;

class ModemLine : public SimLine {
 public:
  // events: the line events of a scenario (ring, dialtone, carrier, busy), in
  // time order, on the clock's continuing time.
  ModemLine(Clock& clock, int port, std::vector<ScenarioEvent> events, LogSink log);

  // The device was away (unplugged) and is back: a modem that lost its
  // power has its factory settings again.
  void PowerCycle() {
    pending_ = Pending::kNone;
    pending_due_ = kNever;
    held_.clear();
    ResetSettings();
  }

  void Write(const std::string& bytes) override;
  std::string ReadWaiting() override;
  bool TextWaiting() override;
  ModemLines Status() override;
  double NextChange() override;

  // Applies everything due up to the clock's time.
  void Sync();
  // Nothing will change by itself any more: no event ahead, no call
  // ringing, the modem in command mode with its text delivered.
  bool Idle();
  // Each burst of a ringing call goes to the transcript too, as it starts.
  void LogBursts() { log_bursts_ = true; }
  bool off_hook() const { return off_hook_; }
  bool forwarding() const { return forwarding_; }
  // false: the port has no modem-status lines (the ring is seen only in
  // the modem's text, when it reports the cadence).
  void set_status_lines(bool on) { status_lines_ = on; }
  // What the modem is like (the scenario's "chipset").
  void set_chipset(const Chipset& chipset) { chipset_ = chipset; }
  // Until then the modem hangs: it takes no character and sends nothing of
  // its own (the ring line still works).
  void SilentUntil(double time) { silent_until_ = time; }

 private:
  enum class Phase { kCommand, kDialling, kWaitCarrier, kBusyTone, kNoDialTone, kAnswering, kGivingUp };
  // A command still at work (a relay switching, the voice firmware
  // loading): what it does when done. Characters that come meanwhile wait.
  enum class Pending { kNone, kOffHook, kOnHook, kVoiceAnswer, kBusy };
  enum class Forward { kNone, kOn, kOff };
  struct Output {
    double time;
    std::string text;
    bool logged_as_text;  // result text goes to the transcript, echo does not
  };

  void AdvanceTo(double t);
  void DropPastBursts();
  double NextBurstEdge() const;
  void StartCall(const ScenarioEvent& event);
  void LineEvent(const ScenarioEvent& event);
  void BurstStarts();
  void BurstEnds();
  void CallerIdDue();
  std::string CallerIdPacket(const ScenarioEvent& event, bool raw) const;
  bool Extended(const std::string& line, std::size_t& pos);
  bool Dashed(const std::string& line, std::size_t& pos);
  void RingResult(std::size_t index);
  void Report(const std::string& text);
  void PhaseTimer();
  void DialDone();
  void Receive(char c);
  void Take(char c);
  void PendingDone();
  void Execute(const std::string& line);
  void StartDial(const std::string& dial);
  void StartAnswer();
  void GoOffHook();
  void Hangup();
  void Abort();
  void ResetSettings();
  void Result(const std::string& verbose, int code, double delay);
  void Send(const std::string& text, bool logged, double delay);
  void Log(const std::string& text);

  Clock& clock_;
  int port_;
  std::vector<ScenarioEvent> events_;
  std::size_t next_event_ = 0;
  LogSink log_;
  double now_ = 0;

  // The line and the exchange.
  bool dialtone_ = true;
  bool carrier_ = false;
  int busy_ = 0;
  bool forwarding_ = false;

  // The incoming call: its bursts [start, end), the first not yet over.
  bool call_active_ = false;
  double call_end_ = 0;
  std::vector<std::pair<double, double>> bursts_;
  std::size_t burst_ = 0;
  std::size_t announced_ = 0;  // bursts whose start was handled
  std::size_t ended_ = 0;      // bursts whose end was handled
  // The caller ID of the ringing call, sent after its first ring (or
  // before it).
  std::string caller_id_;
  double caller_id_due_ = kNever;
  std::size_t bursts_per_ring_ = 1;
  bool log_bursts_ = false;

  // The modem.
  bool echo_ = true;
  bool quiet_ = false;
  bool verbose_ = true;
  bool status_lines_ = true;
  bool cadence_reports_ = false;  // +VDR=1,n
  int ring_after_report_ = 0;     // n of +VDR=1,n: RING n/10 s after DRON (0: none)
  bool caller_id_on_ = false;     // +VCID=1 or #CID=1 (or =2)
  bool raw_caller_id_ = false;    // +VCID=2 or #CID=2: the packet as hex
  Chipset chipset_;
  bool voice_ = false;            // +FCLASS=8
  int distinctive_mask_ = 0;      // -SDR=n: patterns 1-3 told as RING 1/2/3
  bool distinctive_letters_ = false;  // S41=1: RING A/B/C
  int ring_kind_ = -1;            // the ringing call's pattern 0-2 (LL, SS, SL), -1 another
  bool ring_seen_ = false;        // the ring indicator was on at a look
  int x_ = 4;
  std::array<int, 40> s_{};
  bool off_hook_ = false;
  Phase phase_ = Phase::kCommand;
  double timer_ = kNever;
  bool dial_semicolon_ = false;
  Forward dial_forward_ = Forward::kNone;
  std::string dial_number_;
  std::string command_;   // command line being received
  SentLines sent_;        // for the transcript
  std::deque<Output> output_;
  std::size_t logged_ = 0;  // outputs at the front already handled
  double last_output_ = 0;
  bool advancing_ = false;
  double silent_until_ = 0;
  Pending pending_ = Pending::kNone;
  double pending_due_ = kNever;
  std::string held_;  // received while a command was at work
};

}  // namespace tv::sim
