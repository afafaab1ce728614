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

#include <functional>
#include <string>

#include "platform/machine.h"

namespace tv::line {

struct Modem {
  int port = 1;          // COMPORT
  int type_of_dial = 1;  // TYPE OF DIAL: 1 tone, 2 pulse
  bool open = false;
  std::string text_buffer;  // what DiscardModemInput read; never interpreted
  // Called with true before each reopen attempt of a port that failed
  // mid-run, and with false once it answers again.
  std::function<void(bool lost)> port_lost;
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
};

// "COM2:1200,n,8,1,DS,CS,CD".
std::string PortOpenText(int port);
// 'T' for tone, 'P' for pulse (position TYPE OF DIAL of "TP").
char DialLetter(int type_of_dial);
// k x (TYPE OF DIAL - 1): the extra seconds pulse dialling needs.
double PulseAllowance(int type_of_dial, double k);

// Throws DosError 68 when the port does not exist.
void OpenModemPort(Machine& m, Modem& modem);
// Never throws.
void CloseModemPort(Machine& m, Modem& modem);
void SendCommand(Machine& m, Modem& modem, const std::string& text);
void SendEmptyLine(Machine& m, Modem& modem);
void DiscardModemInput(Machine& m, Modem& modem);
// Gathers modem text until it holds `wanted` or the clock passes `deadline`
// (continuing seconds).
std::string CollectModemText(Machine& m, Modem& modem, const std::string& wanted, double deadline);
void ResetModem(Machine& m, Modem& modem, const std::string& init_string);
void SetMonitorMode(Machine& m, Modem& modem);
bool RingLineActive(Machine& m, Modem& modem);
// Blocks until the ring indicator is `active` or the clock passes
// `deadline`; returns the clock then. A stop request ends it with
// LeaveMonitoring.
double WaitRingLine(Machine& m, Modem& modem, bool active, double deadline);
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
