#include "telvig/shell/config_ring_timing.h"

// The test call itself is timed by the line library (line::TimeTestCall);
// this screen resets the modem first and tells the user about a call that
// stopped too soon.
//
// A missing port is caught here, at the resume points: the end of the
// timing (table unchanged) and, in the search, the step that goes on with
// the next port.

#include <array>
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

constexpr double kModemAnswerWindow = 5.0;
constexpr const char* kNoModemFoundHint =
    "Find Modem: no modem answered on COM1-COM4; telvig --ports lists the machine's serial devices "
    "and maps a COM port to one.";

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

// Why nothing was trained, in the message box, until a key.
void ReportNotTimed(Machine& m, const TelvigState& state, const char* why, const char* more) {
  const int attr = shell::NormalAttribute(state);
  ui::FillBox(m.screen, 6, 16, 3, 48, ' ', attr);
  ui::PrintCentred(m.screen, 6, 1, 80, why, attr);
  ui::PrintCentred(m.screen, 7, 1, 80, more, attr);
  ui::PrintCentred(m.screen, 8, 1, 80, "Press a key", attr);
  m.keyboard.DiscardTypeAhead();
  ui::ReadKeyCode(m);
}

// The call stopped before its third burst.
void ReportShortCall(Machine& m, const TelvigState& state) {
  ReportNotTimed(m, state, "Ringing stopped before the third ring.", "Nothing stored.");
}

// Only the ring line and the cadence reports time the bursts; a RING result
// has no length.
bool TimesBursts(line::RingSource source) {
  return source == line::RingSource::kLine || source == line::RingSource::kReports;
}

void ReportUntimedSource(Machine& m, const TelvigState& state) {
  ReportNotTimed(m, state, "Timing needs the ring source line or report:",
                 "RING results have no length. Nothing stored.");
}

// The measurement proper, on an open port; the row changes only when the
// whole call was timed.
void MeasureTestCall(Machine& m, TelvigState& state, line::Modem& modem, int pattern) {
  line::ResetModem(m, modem, state.config.modem_init_string);
  const std::string source = line::ChooseRingSource(m, modem, state.line_settings.ring_source);
  if (m.background != nullptr) {
    m.background->Notice(source);
    if (modem.no_modem) m.background->Notice(line::NoModemText(m, modem));
  }
  if (!TimesBursts(modem.ring_source)) {
    line::CloseModemPort(m, modem);
    ReportUntimedSource(m, state);
    return;
  }
  m.clock.Sleep(2.0);
  line::SendCommand(m, modem, line::EchoOffText(modem));
  line::DiscardModemInput(m, modem);

  std::array<double, 4> times{};
  const line::TestCallResult result = line::TimeTestCall(m, modem, times);
  line::CloseModemPort(m, modem);
  if (result == line::TestCallResult::kStoppedEarly) ReportShortCall(m, state);
  if (result != line::TestCallResult::kTimed) return;

  auto& row = state.config.ring_timing_table[static_cast<std::size_t>(pattern - 1)];
  for (std::size_t i = 0; i < 4; ++i) row[i] = static_cast<float>(times[i]);
}

// Runs the work on the modem's port (line::RunOnModemPort); a missing port
// calls port_missing. A stop request ends the program's screens.
template <typename Work, typename PortMissing>
void OnModemPort(Machine& m, line::Modem& modem, Work&& work, PortMissing&& port_missing) {
  try {
    if (line::RunOnModemPort(m, modem, work) == line::PortRun::kPortMissing) port_missing();
  } catch (const line::LeaveMonitoring&) {
    throw ui::StopRequest{};
  }
}

}  // namespace

void TimeRingPattern(Machine& m, TelvigState& state, int pattern) {
  if (pattern < 1 || pattern > 3) return;
  DrawTimingScreen(m, state, pattern);
  const line::RingSourceSetting setting = state.line_settings.ring_source;
  if (setting == line::RingSourceSetting::kDistinctive || setting == line::RingSourceSetting::kRings) {
    ReportUntimedSource(m, state);
    return;
  }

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
  // The search knows only COM1-COM4 as mapped; the modem may be elsewhere.
  if (found == 5 && m.background != nullptr) m.background->Notice(kNoModemFoundHint);
}

}  // namespace tv
