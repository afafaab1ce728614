// The modem search page and the timing of one ringing pattern.
//
// The search tries COM1-COM4 in two rounds. A port that the computer lacks
// or that this user may not open is passed over like a port without a
// modem, and so is a port that fails at device level: the search goes on
// with the next port.

#include <array>
#include <string>

#include "line/measure.h"
#include "line/modem.h"
#include "platform/failure.h"
#include "platform/speaker.h"
#include "setupwz/pieces.h"
#include "ui/buttons.h"
#include "ui/input.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace tv::setupwz {
namespace {

constexpr double kAnswerWindow = 3.0;

// Runs the work on the modem's port (line::RunOnModemPort): false when the
// port is missing, may not be opened by this user, or was given up on. A
// stop request from outside ends the run as a quit does.
template <class Work>
bool OnPort(Machine& m, line::Modem& modem, Work&& work) {
  bool opened = false;
  try {
    return line::RunOnModemPort(m, modem, [&] {
             opened = true;
             work();
           }) == line::PortRun::kDone;
  } catch (const line::LeaveMonitoring&) {
    throw ui::StopRequest{};
  } catch (const DosError& e) {
    // A device of another group is someone else's port, not a failure of
    // this program; the platform names it when the run ends.
    if (opened || e.number() != kPermissionDenied) throw;
    return false;
  }
}

// One round over COM1-COM4; the port whose modem said "OK", or 0.
int SearchRound(WizardState& s) {
  Machine& m = s.m;
  for (int n = 1; n <= 4; ++n) {
    m.clock.Sleep(1.5);
    ui::PressAndRelease(s.tk, n, false);
    line::Modem modem;
    modem.reopen_lost_port = false;  // no one is told of a reopen here: a failing port is passed over
    modem.port = n;
    bool answered = false;
    OnPort(m, modem, [&] {
      m.clock.Sleep(0.5);
      line::DiscardModemInput(m, modem);
      for (int attempt = 0; attempt < 2 && !answered; ++attempt) {
        line::SendCommand(m, modem, "AT");
        // Always the full time: a modem's answer may come late.
        const double deadline = m.clock.Now() + kAnswerWindow;
        m.clock.SleepUntil(deadline);
        answered = line::CollectModemText(m, modem, "OK", deadline).find("OK") != std::string::npos;
      }
    });
    if (answered) return n;
    Sound(m.speaker, 100, 5);
  }
  return 0;
}

void Centre(WizardState& s, int row, const std::string& text) {
  ui::WindowCentre(s.tk, s.window, row, text);
}

}  // namespace

void ModemSearchPage(WizardState& s) {
  ShowRecord(s);
  const int row = s.placement.EndRow() + 1;
  ui::AddButton(s.tk, row, 22, " |COM1", 1, false);
  ui::AddButton(s.tk, row, 32, " |COM2", 1, false);
  ui::AddButton(s.tk, row, 42, " |COM3", 1, false);
  ui::AddButton(s.tk, row, 52, " |COM4", 1, false);
  ui::AddButton(s.tk, s.placement.EndRow() + 5, 0, "S\\Begin  /  Search", 2, false);
  ui::WaitButton(s.tk);
  ui::PressAndRelease(s.tk, 5, false);

  int port = SearchRound(s);
  if (port == 0) {
    Centre(s, 13, "This is strange, but we didn't find your modem responding at any");
    Centre(s, 14, "of the COM ports.  Make sure your modem is turned on.");
    Centre(s, 15, "If it is on, then cycle it off and on to reset it if possible.");
    Centre(s, 16, "Press [S] or click and I will try again.");
    ui::PressAndRelease(s.tk, ui::WaitButton(s.tk), false);
    ui::FillBox(s.m.screen, 14, 2, 4, 78, ' ', kPageColour);
    port = SearchRound(s);
  }
  if (port == 0) {
    for (int b = 1; b <= 5; ++b) ui::RemoveButton(s.tk, b);
    Centre(s, 4, "Still no luck.  Your COM port may have conflicts with others");
    Centre(s, 5, "or there may be other difficulties which can be overcome.");
    Centre(s, 6, "Please read the `Problems' section in the manual.");
    ui::AddButton(s.tk, 9, 0, "Q|Quitting|To|DOS ", 2, false);
    ui::PressAndRelease(s.tk, ui::WaitButton(s.tk), false);
    throw WizardQuit{false};
  }

  for (int b = 5; b >= 1; --b) {
    if (b != port) ui::RemoveButton(s.tk, b);
  }
  s.answers.port = port;
  // Opening the ports may have disturbed a serial mouse.
  s.m.mouse.Reset();
  ui::AddButton(s.tk, port + 6, 0,
                " |I found your modem attached at this COM port.|You might want to write this "
                "down in case you need to know later.",
                2, false);
  ui::PressDown(s.tk, 2, false);
  ui::AddButton(s.tk, port + 10, 0, "C|Continue", 2, false);
  while (ui::WaitButton(s.tk) != 3) {
  }
  for (int b = 1; b <= 3; ++b) ui::RemoveButton(s.tk, b);
}

void TimeRingPattern(WizardState& s, int pattern) {
  if (pattern < 1 || pattern > 3) return;
  Machine& m = s.m;
  line::Modem modem;
  modem.port = s.answers.port;
  modem.reopen_lost_port = false;  // a port that fails leaves the pattern untimed
  std::array<double, 4> times{};
  line::TestCallResult result = line::TestCallResult::kKeyPressed;
  OnPort(m, modem, [&] {
    line::DiscardModemInput(m, modem);
    m.clock.Sleep(2.0);
    line::SendCommand(m, modem, "ATE0Q1");
    line::DiscardModemInput(m, modem);
    result = line::TimeTestCall(m, modem, times);
  });
  if (result == line::TestCallResult::kTimed) {
    s.answers.timings[static_cast<std::size_t>(pattern - 1)] = times;
  }
}

}  // namespace tv::setupwz
