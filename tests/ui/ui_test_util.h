#pragma once
// Shared helpers of the toolkit tests: a simulated machine with a toolkit on
// it and machines with one device swapped (the screen-row readers are in
// tests/support).

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/sim/sim.h"
#include "tests/support/screen_rows.h"
#include "ui/input.h"
#include "ui/toolkit.h"

namespace tv::ui::testing {

// "at +1 key ENTER" ... one event a line after the start line.
inline std::string Scenario(const std::string& events, bool mouse = true) {
  return std::string("start 1996-07-04 14:00:00\n") + (mouse ? "" : "mouse no\n") + events;
}

struct SimToolkit {
  explicit SimToolkit(const std::string& events = "", bool mouse = true)
      : sim(Scenario(events, mouse)), tk(sim.machine()) {
    tk.mouse_present = MouseStart(tk.m, 1, 1, 25, 80);
  }
  Screen& screen() { return tk.m.screen; }
  // Columns first..last of a row as UTF-8.
  std::string Text(int row, int first = 1, int last = 80) const;

  sim::SimMachine sim;
  Toolkit tk;
};

// The machine with one device swapped for a stand-in that watches it.
inline Machine With(const Machine& m, Clock& clock) {
  return Machine{clock,   m.screen,   m.keyboard, m.mouse, m.speaker, m.ports, m.files,
                 m.printer, m.commands, m.disks,  m.resident, m.restart, m.events};
}
inline Machine With(const Machine& m, Keyboard& keyboard) {
  return Machine{m.clock,  m.screen,   keyboard, m.mouse,    m.speaker, m.ports, m.files,
                 m.printer, m.commands, m.disks, m.resident, m.restart, m.events};
}
inline Machine With(const Machine& m, Speaker& speaker) {
  return Machine{m.clock,  m.screen,   m.keyboard, m.mouse,    speaker, m.ports, m.files,
                 m.printer, m.commands, m.disks,   m.resident, m.restart, m.events};
}

inline std::string SimToolkit::Text(int row, int first, int last) const {
  return test::RowText(tk.m.screen, row, first, last);
}

// A screen where every cell differs from its neighbours.
inline void FillPattern(Screen& screen) {
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kColumns; ++c) {
      screen.Put(r, c, Cell{static_cast<std::uint8_t>('a' + (r * 7 + c) % 26),
                            static_cast<std::uint8_t>((r * 16 + c) % 128)});
    }
  }
}

inline std::array<Cell, Screen::kRows * Screen::kColumns> Snapshot(const Screen& screen) {
  std::array<Cell, Screen::kRows * Screen::kColumns> cells{};
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kColumns; ++c) cells[(r - 1) * 80 + c - 1] = screen.Get(r, c);
  }
  return cells;
}

}  // namespace tv::ui::testing
