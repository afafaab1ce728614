#include "telvig/monitor/port_message.h"

namespace tv::monitor {
namespace {

std::uint8_t Attr(int foreground, int background) {
  const int blink = foreground >= 16 ? 0x80 : 0;
  return static_cast<std::uint8_t>(((background & 7) << 4) | (foreground & 15) | blink);
}

void DrawRow(Screen& screen, int row, const std::string& text, std::uint8_t attr) {
  for (int c = 0; c < Screen::kColumns && c < static_cast<int>(text.size()); ++c) {
    screen.Put(row, c + 1, Cell{static_cast<std::uint8_t>(text[c]), attr});
  }
}

}  // namespace

std::string PortNotFoundLine(int port) {
  const std::string message =
      "COM " + std::to_string(port) + " not found - [KEY] (Hint:Run Configuration #1)";
  const int length = static_cast<int>(message.size());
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
  DrawRow(m.screen, kRow, line, Attr(31, background_color));
  m.screen.Present();
  m.clock.Sleep(1.5);
  DrawRow(m.screen, kRow, line, Attr(15, background_color));
  m.screen.cursor_row = saved_row;
  m.screen.cursor_column = saved_column;
  m.screen.Present();
  while (!m.keyboard.KeyWaiting()) {
    if (m.events.StopRequested()) return;
    m.events.WaitInput(m.clock.Now() + 3600.0, 0);
    m.mouse.TakeMotion();
  }
  m.keyboard.ReadKey();
}

}  // namespace tv::monitor
