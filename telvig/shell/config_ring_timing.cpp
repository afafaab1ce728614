#include "telvig/shell/config_ring_timing.h"

// The timing takes five ring-indicator edges of one test call: start and
// end of burst 1, start and end of burst 2, start of burst 3, each after the
// same 0.1 s settle wait the live measurement uses, so trained and measured
// values compare. Once the call rings, only a call that stops early ends
// the wait for an edge (after kTimingEdgeTimeout); the keyboard is not read.
//
// A missing port is caught here, at the resume points: the end of the
// timing (table unchanged) and, in the search, the step that goes on with
// the next port.

#include <string>

#include "line/config.h"
#include "telvig/telvig_state.h"
#include "line/measure.h"
#include "line/modem.h"
#include "telvig/shell/port_message.h"
#include "telvig/shell/shell_screen.h"
#include "ui/frames.h"
#include "ui/input.h"
#include "ui/video.h"

namespace tv {
namespace {

constexpr double kSettle = 0.1;
constexpr double kModemAnswerWindow = 5.0;

void DrawTimingScreen(Machine& m, const TelvigState& state, int pattern) {
  Screen& screen = m.screen;
  const int attr = shell::NormalAttribute(state);
  ui::Frame3D(screen, 1, 1, 24, 80, attr, 3);
  ui::Frame3D(screen, 2, 10, 3, 60, attr, -3);
  ui::PrintCentred(screen, 3, 1, 80,
                   "\x10 " + line::PatternName(pattern) + " Ring Configuration \x11", attr);
  ui::Frame3D(screen, 5, 15, 5, 50, attr, -3);
  ui::PrintCentred(screen, 6, 1, 80, "Ring Modem Line", attr);
  ui::PrintCentred(screen, 7, 1, 80, "Telvigil will hang up when finished.", attr);
  ui::PrintCentred(screen, 8, 1, 80, "(3 rings)", attr);
}

// The call stopped before its third burst: say so in the message box and
// wait for a key, so that the user sees why nothing was trained.
void ReportShortCall(Machine& m, const TelvigState& state) {
  const int attr = shell::NormalAttribute(state);
  ui::FillBox(m.screen, 6, 16, 3, 48, ' ', attr);
  ui::PrintCentred(m.screen, 6, 1, 80, "Ringing stopped before the third ring.", attr);
  ui::PrintCentred(m.screen, 7, 1, 80, "Nothing stored.", attr);
  ui::PrintCentred(m.screen, 8, 1, 80, "Press a key", attr);
  m.keyboard.DiscardTypeAhead();
  ui::ReadKeyCode(m);
}

// True when a key was pressed (it is consumed).
bool TakeKey(Machine& m) {
  if (!m.keyboard.KeyWaiting()) return false;
  m.keyboard.ReadKey();
  return true;
}

// After the settle wait, the next edge to `active`; false when the call
// stopped and no edge came in time. t is the clock at the edge.
bool NextEdge(Machine& m, line::Modem& modem, bool active, double& t) {
  m.clock.Sleep(kSettle);
  t = line::WaitRingLine(m, modem, active, m.clock.Now() + kTimingEdgeTimeout);
  return line::RingLineActive(m, modem) == active;
}

// The measurement proper, on an open port; the row changes only when the
// whole call was timed.
void MeasureTestCall(Machine& m, TelvigState& state, line::Modem& modem, int pattern) {
  line::ResetModem(m, modem, state.config.modem_init_string);
  m.clock.Sleep(2.0);
  line::SendCommand(m, modem, "ATE0Q1");
  line::DiscardModemInput(m, modem);

  // A ring already in progress is let pass; then wait for the test call.
  // A key leaves without changing anything.
  while (line::RingLineActive(m, modem)) {
    if (TakeKey(m)) return;
    line::WaitRingLine(m, modem, false, m.clock.Now() + 1.0);
  }
  for (;;) {
    if (TakeKey(m)) return;
    if (line::RingLineActive(m, modem)) break;
    if (m.events.StopRequested()) throw ui::StopRequest{};
    m.events.WaitInput(m.clock.Now() + 60.0, modem.port);
    // Clicks are not a way out here; drop them so that none acts on the
    // menu afterwards.
    m.mouse.TakeMotion();
    for (int button = 0; button < 3; ++button) m.mouse.TakePressCount(button);
  }

  double t[5] = {m.clock.Now(), 0, 0, 0, 0};
  bool complete = true;
  for (int edge = 1; edge <= 4 && complete; ++edge) {
    complete = NextEdge(m, modem, edge % 2 == 0, t[edge]);
  }
  if (!complete) {
    line::SendCommand(m, modem, "ATE1Q0H0");
    line::CloseModemPort(m, modem);
    ReportShortCall(m, state);
    return;
  }

  // Off-hook ends the ringing of the test call; then hang up again.
  line::SendCommand(m, modem, "ATH1");
  m.clock.Sleep(2.0);
  line::SendCommand(m, modem, "ATE1Q0H0");
  line::CloseModemPort(m, modem);

  auto& row = state.config.ring_timing_table[static_cast<std::size_t>(pattern - 1)];
  for (int i = 0; i < 4; ++i) row[static_cast<std::size_t>(i)] = static_cast<float>(t[i + 1] - t[i]);
}

// Runs the work on the modem's port, opened first, and closes the port
// however the work ends. A missing port calls port_missing and is no
// failure; neither is a port the user gave up on, unless the program is
// asked to end.
template <typename Work, typename PortMissing>
void OnModemPort(Machine& m, line::Modem& modem, Work&& work, PortMissing&& port_missing) {
  try {
    line::OpenModemPort(m, modem);
    work();
  } catch (const DosError& e) {
    line::CloseModemPort(m, modem);
    if (e.number() != kDeviceUnavailable) throw;
    port_missing();
  } catch (const line::LeaveMonitoring& leave) {
    line::CloseModemPort(m, modem);
    if (leave.stop_requested) throw ui::StopRequest{};
  } catch (...) {
    line::CloseModemPort(m, modem);
    throw;
  }
  line::CloseModemPort(m, modem);
}

}  // namespace

void TimeRingPattern(Machine& m, TelvigState& state, int pattern) {
  if (pattern < 1 || pattern > 3) return;
  DrawTimingScreen(m, state, pattern);

  line::Modem modem;
  modem.port = state.config.comport;
  modem.type_of_dial = state.config.type_of_dial;
  OnModemPort(
      m, modem, [&] { MeasureTestCall(m, state, modem, pattern); },
      [&] { shell::ShowPortNotFound(m, modem.port, state.config.background_color); });
}

void FindModem(Machine& m, TelvigState& state) {
  int found = 5;
  for (int n = 1; n <= 4 && found == 5; ++n) {
    line::Modem modem;
    modem.port = n;
    const auto ask = [&] {
      m.clock.Sleep(0.2);
      line::DiscardModemInput(m, modem);
      line::SendCommand(m, modem, "AT");
      // Stops as soon as "OK" is in: a modem that answered needs no more.
      const std::string text =
          line::CollectModemText(m, modem, "OK", m.clock.Now() + kModemAnswerWindow);
      if (text.find("OK") != std::string::npos) found = n;
    };
    const auto port_missing = [&] {
      // The message goes on row 24, the menu's bottom frame: put it back.
      ui::CellBuffer row24;
      ui::SaveBox(m.screen, 24, 1, 1, 80, row24);
      shell::ShowPortNotFound(m, n, state.config.background_color);
      ui::RestoreBox(m.screen, 24, 1, 1, 80, row24);
    };
    OnModemPort(m, modem, ask, port_missing);
  }
  // Opening the ports may have disturbed a serial mouse.
  if (state.mouse_present) m.mouse.Reset();
  state.config.comport = found;
}

}  // namespace tv
