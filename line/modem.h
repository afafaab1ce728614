#pragma once
// The modem layer: the serial data stream to a Hayes modem and its
// ring-indicator line. While monitoring the modem stays quiet (no echo, no
// result codes); procedures that need an answer switch them on and the
// next SetMonitorMode switches them off again.
//
// A port that fails at device level mid-run (a USB modem unplugged, a
// driver error, output that no longer drains) is closed and reopened every
// 2 s until it answers again; meanwhile a stop request or Alt-Q / Alt-M
// ends monitoring (LeaveMonitoring), and port_lost keeps the screen told.

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/machine.h"

namespace tv::line {

// Where the burst and pause edges of a ringing call come from: the
// ring-indicator line, or the modem's own cadence reports ("AT+VDR=1,0":
// a DROF=n line when a burst starts, after n tenths of silence, and a
// DRON=n line when it ends, after n tenths of ringing).
enum class RingSource { kLine, kReports };

// How the source is chosen (TELVIGIL_RING_SOURCE): kAuto takes the reports
// when the device has no modem-status lines and the modem accepts the
// command, the ring line otherwise.
enum class RingSourceSetting { kAuto, kLine, kReports };

// "auto", "line", "report" (any case; "" is auto); nullopt for anything else.
std::optional<RingSourceSetting> ParseRingSourceSetting(const std::string& text);

// A caller-ID packet as a modem presents it formatted (DATE = , TIME = ,
// NMBR = , NAME = lines after the first ring).
struct CallerId {
  std::string number;  // as sent; "P" private, "O" out of area; "" none
  std::string name;    // as sent (also "P" / "O"); "" none
  double time = 0;     // when it came (continuing clock)
  bool known() const { return !number.empty(); }
};

// "private" for P, "out of area" for O, the field itself otherwise.
std::string CallerIdText(const std::string& field);

// What the modem's text said, line by line.
struct ModemReports {
  struct Edge {
    double time;
    bool active;
  };
  std::string partial;             // a line not ended yet
  std::deque<Edge> edges;          // reported edges not taken yet
  bool reported_active = false;    // after the last reported edge
  bool active = false;             // after the last edge taken
  double edge_time = 0;            // when that edge was
  CallerId caller;                 // the last complete packet
  CallerId packet;                 // the packet coming in
  std::string pending_name;        // a NAME before its NMBR
  bool in_packet = false;
  bool packet_bad = false;
};

// One line of modem text (without its line end) that came at `time`.
// Cadence reports become edges only when `edges` is true; caller-ID lines
// are always taken. A line with bytes outside printable ASCII inside a
// packet spoils the packet: no caller ID rather than a wrong one.
void ParseModemReportLine(ModemReports& reports, const std::string& line, double time, bool edges);
// Feeds text, cut into lines at CR or LF.
void FeedModemText(ModemReports& reports, const std::string& text, double time, bool edges);
// The caller ID that came at or after `since`, taken (it is cleared).
CallerId TakeCallerId(ModemReports& reports, double since);

struct Modem {
  int port = 1;          // COMPORT
  int type_of_dial = 1;  // TYPE OF DIAL: 1 tone, 2 pulse
  bool open = false;
  std::string text_buffer;  // what DiscardModemInput read; never interpreted
  RingSource ring_source = RingSource::kLine;
  // Result codes stay on between commands (Q0 instead of Q1), so that
  // cadence reports and caller ID reach TELVIG: most modems send neither in
  // quiet mode.
  bool keep_results = false;
  ModemReports reports;
  // Called with true before each reopen attempt of a port that failed
  // mid-run, and with false once it answers again.
  std::function<void(bool lost)> port_lost;
  // A port that fails at device level is closed and opened again until it
  // answers (monitoring waits for an unplugged modem). Off, the failure is
  // the caller's: RunOnModemPort reports the port as failed, so a program
  // with no one watching a reopen (a modem search) passes over it.
  bool reopen_lost_port = true;
};

// Thrown out of any wait of the engine when monitoring has to end at once:
// the user gave up on a port that failed mid-run (Alt-Q / Alt-M), or the
// program was asked to stop from outside (SIGTERM, SIGHUP, SIGINT).
struct LeaveMonitoring {
  bool stop_requested = false;  // from outside, not a key
};

// How a piece of work on a modem port ended (RunOnModemPort).
enum class PortRun {
  kDone,
  kPortMissing,  // the port does not exist (DosError 68)
  kGivenUp,      // the port failed and the user gave up on it (Alt-Q, Alt-M)
  kPortFailed,   // the device failed (DosError 57) and reopen_lost_port is off
};

// "COM2:1200,n,8,1,DS,CS,CD".
std::string PortOpenText(int port);
// 'P' for pulse (TYPE OF DIAL 2), 'T' for tone and any other value.
char DialLetter(int type_of_dial);
// k x (TYPE OF DIAL - 1): the extra seconds pulse dialling needs; k for a
// value below 1, as for pulse.
double PulseAllowance(int type_of_dial, double k);

// Throws DosError 68 when the port does not exist.
void OpenModemPort(Machine& m, Modem& modem);
// Never throws.
void CloseModemPort(Machine& m, Modem& modem);
// Echo and result codes back on ("ATE1Q0"), as Find Modem and the software
// a batch file hands the line to expect; sent before monitoring closes the
// port. Never throws: a port that is gone needs nothing.
void RestoreResultCodes(Machine& m, Modem& modem);
void SendCommand(Machine& m, Modem& modem, const std::string& text);
void SendEmptyLine(Machine& m, Modem& modem);
void DiscardModemInput(Machine& m, Modem& modem);
// Gathers modem text until it holds `wanted` or the clock passes `deadline`
// (continuing seconds).
std::string CollectModemText(Machine& m, Modem& modem, const std::string& wanted, double deadline);
void ResetModem(Machine& m, Modem& modem, const std::string& init_string);
void SetMonitorMode(Machine& m, Modem& modem);
// "ATX4S0=0E0Q1", or with Q0 when result codes stay on.
std::string MonitorModeText(const Modem& modem);
// "ATE0Q1", or "ATE0Q0" when result codes stay on.
std::string EchoOffText(const Modem& modem);
// Right after ResetModem: chooses the ring source, asks the modem for
// cadence reports when they are used, and returns a line that tells the
// user which source is in use ("" for the ring line chosen as usual).
std::string ChooseRingSource(Machine& m, Modem& modem, RingSourceSetting setting);
// Reads the modem's waiting text into modem.reports (never blocks).
void ReadModemReports(Machine& m, Modem& modem);

// Ringing as the ring source shows it. With reports, a reported burst
// start is taken here (each is seen once); its end only by a wait.
bool RingLineActive(Machine& m, Modem& modem);
// Blocks until the ring is `active` or the clock passes `deadline`;
// returns the time of the edge (the clock, for the ring line). A stop
// request ends it with LeaveMonitoring.
double WaitRingLine(Machine& m, Modem& modem, bool active, double deadline);
// The same, as the time of the edge, or nullopt when the deadline passed
// first (a reported edge later than the deadline does not count).
std::optional<double> NextRingEdge(Machine& m, Modem& modem, bool active, double deadline);
// Events::WaitInput for a ring on the modem's port, or for its text when
// the ring is read from the modem's reports.
void WaitInputOrRing(Machine& m, Modem& modem, double deadline);
// When the burst now seen started: the clock for the ring line, the
// reported edge for reports (which may lie a burst's length back).
double RingStartTime(Machine& m, Modem& modem);
// Off-hook, ask for a dial tone, on-hook; true when the modem said OK.
bool CheckDialTone(Machine& m, Modem& modem);

// Opens the modem's port, runs the work and closes the port however the
// work ends. A missing port or one given up on is no failure; a stop
// request from outside is thrown on as LeaveMonitoring{true}, any other
// failure as it came.
template <class Work>
PortRun RunOnModemPort(Machine& m, Modem& modem, Work&& work) {
  try {
    OpenModemPort(m, modem);
    work();
  } catch (const DosError& e) {
    CloseModemPort(m, modem);
    if (e.number() == kDeviceIo && !modem.reopen_lost_port) return PortRun::kPortFailed;
    if (e.number() != kDeviceUnavailable) throw;
    return PortRun::kPortMissing;
  } catch (const LeaveMonitoring& leave) {
    CloseModemPort(m, modem);
    if (leave.stop_requested) throw;
    return PortRun::kGivenUp;
  } catch (...) {
    CloseModemPort(m, modem);
    throw;
  }
  CloseModemPort(m, modem);
  return PortRun::kDone;
}

}  // namespace tv::line
