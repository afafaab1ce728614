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

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace tv::line {

// Per pattern LL, SS, SL: ring 1, pause 1, ring 2, pause 2 (seconds).
using RingTimingRows = std::array<std::array<double, 4>, 3>;
// One ring of each pattern as the exchanges ring them (the simulated
// line's cadences): LL 2 on 4 off, SS 0.8 0.4 0.8 4, SL 0.4 0.2 0.8 0.2.
inline constexpr RingTimingRows kStandardRings{{{2.0, 4.0, 2.0, 4.0}, {0.8, 0.4, 0.8, 4.0}, {0.4, 0.2, 0.8, 0.2}}};

// Where the burst and pause edges of a ringing call come from:
// - kLine: the ring-indicator line;
// - kReports: the modem's cadence reports ("AT+VDR=1,0": a DROF=n line
//   when a burst starts, after n tenths of silence, and a DRON=n line when
//   it ends, after n tenths of ringing);
// - kDistinctive: the modem's distinctive-ring results, RING A/B/C (after
//   "ATS41=1") or RING 1/2/3 (after "AT-SDR=7"), each one ring of the
//   pattern it stands for;
// - kRings: plain RING results, each one ring of LL.
// A RING result gives the bursts of one ring of its pattern, shaped as the
// pattern's row says (ModemReports::rings), so that what follows the edges
// is the same for every source.
enum class RingSource { kLine, kReports, kDistinctive, kRings };

// How the source is chosen (TELVIGIL_RING_SOURCE). kAuto takes the ring
// line where it can be trusted (RingLineTrusted); otherwise it asks the
// modem for reports, then distinctive rings, then plain RING.
enum class RingSourceSetting { kAuto, kLine, kReports, kDistinctive, kRings };

// "auto", "line", "report", "distinctive", "ring" (any case; "" is auto);
// nullopt for anything else.
std::optional<RingSourceSetting> ParseRingSourceSetting(const std::string& text);
// The word of a source: "line", "report", "distinctive", "ring".
std::string RingSourceName(RingSource source);

// The patterns (1 LL, 2 SS, 3 SL) of the modem's distinctive rings A/1,
// B/2, C/3.
using DistinctivePatterns = std::array<int, 3>;
inline constexpr DistinctivePatterns kDefaultDistinctive{1, 2, 3};
// TELVIGIL_DISTINCTIVE: "LL,SS,SL" in the order A/1, B/2, C/3 (any case,
// blanks allowed; "" is the default); nullopt for anything else.
std::optional<DistinctivePatterns> ParseDistinctivePatterns(const std::string& text);

// One ring of the pattern (1-3) as a RING result stands for it: its bursts
// (an SL ring's third as long as its first) and the gaps between them.
struct RingShape {
  double bursts[3];
  double gaps[2];
};
RingShape ShapeOfRing(const RingTimingRows& rows, int pattern);
// From the start of its first burst to the end of its last.
double RingLength(const RingTimingRows& rows, int pattern);

// The ring line can be trusted: the device has modem-status lines, and RI
// has been seen on it or its driver passes RI (a real UART, a USB-serial
// adapter; not cdc-acm, not a pseudo-terminal).
bool RingLineTrusted(const ModemLines& lines);

// A caller-ID packet, from the modem's formatted lines (DATE, TIME, NMBR
// or DDN_NMBR, NAME, MESG, in any order) or its raw SDMF / MDMF hex.
struct CallerId {
  std::string number;  // digits + * # - and blanks; "P" private, "O" out of area; "" none
  std::string name;    // UTF-8 (sent as Latin-1), control characters dropped; "P" / "O"; "" none
  double time = 0;     // when it came (continuing clock)
  // A packet with a number or a name (a name alone leaves number empty).
  bool known() const { return !number.empty() || !name.empty(); }
};

// A packet at most this long before the first ring belongs to the call
// (the UK and the DTMF countries send it before the ring).
inline constexpr double kCallerIdBeforeRing = 10.0;
// The longest number and name believed; a longer one spoils the packet.
inline constexpr std::size_t kCallerNumberMost = 32;
inline constexpr std::size_t kCallerNameMost = 64;

// "private" for P, "out of area" for O, the field itself otherwise.
std::string CallerIdText(const std::string& field);

// What the modem's text said, line by line.
struct ModemReports {
  struct Edge {
    double time;
    bool active;
    int pattern = 0;  // the pattern of a RING result whose ring starts here
  };
  // Which lines become edges (kLine: none).
  RingSource source = RingSource::kLine;
  // What a RING result stands for (kDistinctive, kRings).
  DistinctivePatterns distinctive = kDefaultDistinctive;
  RingTimingRows rings = kStandardRings;
  int pattern = 0;                 // of the last RING-made ring taken
  std::string partial;             // a line not ended yet
  std::deque<Edge> edges;          // reported edges not taken yet
  bool reported_active = false;    // after the last reported edge
  bool active = false;             // after the last edge taken
  double edge_time = 0;            // when that edge was
  CallerId caller;                 // the packet believed last (so far)
  CallerId packet;                 // the formatted packet coming in
  double packet_last = 0;          // when its last line came
  bool in_packet = false;
  bool packet_bad = false;
  bool line_cut = false;           // the line read now is longer than kept
};

// One line of modem text (without its line end) that came at `time`.
// The lines of reports.source become edges (DRON/DROF, or RING results);
// caller-ID lines are always taken, DLE sequences before a line passed
// over. A formatted packet is the run of its lines (a gap of more than
// 2 s, or any other line, ends it); its first number and first name count.
// A damaged packet gives no caller ID rather than a wrong one: a number
// with other characters or longer than kCallerNumberMost, a name longer
// than kCallerNameMost, a date or time that is not digits, a line cut
// short, line noise between its lines, a raw packet whose checksum fails.
void ParseModemReportLine(ModemReports& reports, const std::string& line, double time);
// Feeds text, cut into lines at CR or LF.
void FeedModemText(ModemReports& reports, const std::string& text, double time);
// The caller ID that came at or after `since`, taken (it is cleared).
CallerId TakeCallerId(ModemReports& reports, double since);

// What the modem's answers to the ring-source and caller-ID commands tell
// of its chipset: AT-SDR=7 is Conexant / Rockwell, ATS41=1 (or AT#CID=1
// where AT+VCID=1 was refused) USRobotics / 3Com / TI, AT+VDR=1,0 in data
// mode Lucent / Agere or Multi-Tech. kUnknown when nothing was asked (a
// ring line that can be trusted) or nothing told.
enum class ChipsetFamily { kUnknown, kConexant, kUsRobotics, kDataModeReports };
// "Conexant / Rockwell", ...; "" for kUnknown.
std::string ChipsetFamilyName(ChipsetFamily family);

// How a caller is cut off (answered, then the line dropped):
// - kOffHook: ATH1, and ATH0 once the line has been held a second (so that
//   the exchange takes it for an answer, not a flash);
// - kVoiceAnswer: AT+FCLASS=8, ATA (VCON: the line seized and settled),
//   ATH, then AT+FCLASS=0 back to data mode once the caller is gone;
// - kDataAnswer: ATA, ATH after the same second; the data answer gives up
//   its carrier search only slowly.
enum class CutOffWay { kOffHook, kVoiceAnswer, kDataAnswer };
// The way that cuts a caller off soonest on the family: the voice answer
// on Conexant / Rockwell, whose voice firmware starts at once; ATH1 then
// ATH0 on the others, and on a modem that did not tell (every Hayes modem
// has H1 and H0).
CutOffWay CutOffWayFor(ChipsetFamily family);
// "ATH1, ATH0 a second later", ...
std::string CutOffWayText(CutOffWay way);

struct Modem {
  int port = 1;          // COMPORT
  int type_of_dial = 1;  // TYPE OF DIAL: 1 tone, 2 pulse
  bool open = false;
  std::string text_buffer;  // what DiscardModemInput read; never interpreted
  RingSource ring_source = RingSource::kLine;
  // Why that source (said with it), and the sentence ChooseRingSource told.
  std::string ring_source_reason;
  std::string ring_source_text;
  // Result codes stay on between commands (Q0 instead of Q1), so that
  // cadence reports, RING results and caller ID reach TELVIG: most modems
  // send none of them in quiet mode.
  bool keep_results = false;
  // What RING results stand for, handed to reports by ChooseRingSource.
  DistinctivePatterns distinctive = kDefaultDistinctive;
  RingTimingRows rings = kStandardRings;
  // The command the modem accepted for distinctive rings ("" none), sent
  // again after a lost port comes back, with the reports command.
  std::string distinctive_command;
  // MODEM INIT STRING as ResetModem sent it (after "AT"), sent again to a
  // modem whose device comes back: it may have lost its power.
  std::string init_tail;
  // Any text came from the port since it was opened.
  bool heard = false;
  // Caller ID is read from the port all the time, idle too (TELVIGIL_CALLER_ID),
  // so that a packet before the first ring keeps its time.
  bool read_caller_id = false;
  // The command the modem accepted to send caller ID ("" none, or the init
  // string does it), sent again after a lost port comes back.
  std::string caller_id_command;
  // Nothing answered on the port as monitoring started.
  bool no_modem = false;
  // Told by ChooseRingSource and SwitchCallerIdOn from the answers they had.
  ChipsetFamily family = ChipsetFamily::kUnknown;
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

// A command's own final result.
enum class ModemAnswer { kOk, kError, kNone };
// Asks the modem and waits for the answer to that command: first lets
// earlier answers arrive and drains them (until the port has been quiet a
// moment), then sends the command and reads whole lines until its final
// result (OK or ERROR, also as the digits 0 and 4) or the window passes.
// Echo, blank lines and other text are passed over; `lines`, when given,
// gets that other text (an identification, a setting), a line each.
ModemAnswer AskModem(Machine& m, Modem& modem, const std::string& command, double window = 2.0,
                     std::vector<std::string>* lines = nullptr);
// "COM1 (/dev/ttyS0)", or "COM1" when the machine names no device.
std::string PortLabel(Machine& m, const Modem& modem);
// MODEM INIT STRING as it goes after "AT": a leading "AT" (any case) that
// the user wrote as the manuals do is dropped, so that "AT+VCID=1" is not
// sent as the answer command "ATAT+VCID=1".
std::string InitTail(const std::string& init_string);
void ResetModem(Machine& m, Modem& modem, const std::string& init_string);
void SetMonitorMode(Machine& m, Modem& modem);
// "ATX4S0=0E0Q1", or with Q0 when result codes stay on.
std::string MonitorModeText(const Modem& modem);
// "ATE0Q1", or "ATE0Q0" when result codes stay on.
std::string EchoOffText(const Modem& modem);
// Right after ResetModem: chooses the ring source and switches the
// modem's reports or distinctive rings on when one is used. Returns the
// line that tells the user which source is in use and why, e.g.
// "COM1 (/dev/ttyACM0): ring source report (...)" (also in
// modem.ring_source_text; the reason alone in modem.ring_source_reason).
// With the ring line nothing is sent beyond the usual sequence: whether a
// modem is there is told by what answered the reset. Sets modem.no_modem.
std::string ChooseRingSource(Machine& m, Modem& modem, RingSourceSetting setting);
// TELVIGIL_CALLER_ID: unless the init string already switches caller ID on
// (+VCID, #CID, %CCID), asks the modem for AT+VCID=1, then AT#CID=1, then
// AT%CCID=1, and returns the line that says which it accepted, e.g.
// "COM1 (/dev/ttyACM0): caller ID on (the modem accepted AT+VCID=1)"; ""
// when the init string does it.
std::string SwitchCallerIdOn(Machine& m, Modem& modem, const std::string& init_string);
// "COM1 (/dev/ttyS0): no modem answered".
std::string NoModemText(Machine& m, const Modem& modem);
// Answers the call and drops the line the given way, each command sent
// once the one before has given its final result (result codes must be on,
// as they are while caller ID is read; a command that says nothing is
// given up on after its window). A voice answer the modem refuses is made
// the off-hook way instead. Returns when the on-hook command's result came:
// the caller has lost the line.
double CutOffCall(Machine& m, Modem& modem, CutOffWay way);
// "COM1 (/dev/ttyACM0): a blocked caller is cut off by ... (...)", for the
// start of a run with screening.
std::string CutOffText(Machine& m, const Modem& modem);
// Reads the modem's waiting text into modem.reports (never blocks).
void ReadModemReports(Machine& m, Modem& modem);
// Reads it until the port has been quiet for `quiet` seconds, at most
// `most` seconds: the rest of a caller-ID packet whose first line is in.
void ReadUntilQuiet(Machine& m, Modem& modem, double quiet, double most);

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
// the ring is read from the modem's reports or caller ID is read.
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
