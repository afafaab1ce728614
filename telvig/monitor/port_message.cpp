/*
 * Builds and shows the texts about a missing or lost COM port. ShowPortNotFound holds the program
 * until a key or a stop request, while ShowPortLost draws once and returns, so it has to be called
 * again to keep the clock moving.
 */
#include "telvig/monitor/port_message.h"

#include "line/schedules.h"
#include "ui/video.h"

namespace tv::monitor {

std::string PortNotFoundLine(int port) {
  const std::string message =
      "COM " + std::to_string(port) + " not found - [KEY] (Hint:Run Configuration #1)";
  const int length = static_cast<int>(message.size());
  // For COM 3 the message has 51 characters: 13 stars and a space on each side make 79, and the
  // extra star for an odd length fills column 80.
  const std::string run(length < 78 ? (78 - length) / 2 : 0, '*');
  std::string line = run + " " + message + " " + run;
  if (length % 2 != 0) line += '*';
  return line.substr(0, Screen::kColumns);
}

void ShowPortNotFound(Machine& m, int port, int background_color) {
  constexpr int kRow = 24;
  const int saved_row = m.screen.cursor_row;
  const int saved_column = m.screen.cursor_column;
  const std::string line = PortNotFoundLine(port);
  // 31 is bright white (15) plus 16 for blinking.
  ui::PrintAt(m.screen, kRow, 1, line, ui::ColorAttr(31, background_color));
  m.screen.Present();
  m.clock.Sleep(1.5);
  ui::PrintAt(m.screen, kRow, 1, line, ui::ColorAttr(15, background_color));
  m.screen.cursor_row = saved_row;
  m.screen.cursor_column = saved_column;
  m.screen.Present();
  while (!m.keyboard.KeyWaiting()) {
    if (m.events.StopRequested()) return;
    m.events.WaitInput(m.clock.Now() + 3600.0, 0);
    // Mouse motion is discarded, as it does not dismiss the message.
    m.mouse.TakeMotion();
  }
  m.keyboard.ReadKey();
}

std::string ClockBoxText(Clock& clock) {
  int minutes = 0, hour = -99, minute = 0;  // -99: from the clock
  std::string label;
  SplitTimeOfDay(clock, minutes, hour, minute, label);
  // Takes the colon and minutes, ":05" of 14:05, to follow the hour label.
  return label + TimeText(clock.TimeOfDay()).substr(2, 3);
}

std::string PortLostNotice(int port) {
  return "COM " + std::to_string(port) + " lost - reopening every 2 s - Alt-Q or Alt-M gives up";
}

void ShowPortLost(Machine& m, StatusPanels& panels, int port, bool lost) {
  panels.ShowClock(ClockBoxText(m.clock));
  panels.ShowNotice(lost ? PortLostNotice(port) : "");
  m.screen.Present();
}

}  // namespace tv::monitor
