/*
 * Shows a full-width line about a missing port and waits for a key or a stop request.
 */
#include "telvig/shell/port_message.h"

#include "ui/video.h"

namespace tv::shell {

std::string PortNotFoundLine(int port) {
  const std::string message =
      "COM " + std::to_string(port) + " not found - [KEY] (Hint:Run Configuration #1)";
  const int length = static_cast<int>(message.size());
  // For a one-digit port the message has 51 characters: 13 stars and a blank on each side make 79,
  // and the extra star for an odd length fills column 80.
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
  // Colour 31 is 15 plus blinking; after 1.5 seconds the line is redrawn steady.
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
    m.mouse.TakeMotion();
  }
  // Takes the key away so that the next screen does not read it.
  m.keyboard.ReadKey();
}

}  // namespace tv::shell
