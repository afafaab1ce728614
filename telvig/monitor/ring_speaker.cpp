/*
 * Sounds a telephone ring on the speaker, with the mode choosing between a count, a time limit and
 * a single ring. Everything runs in the caller's thread, so RingSpeaker returns only when the
 * ringing is over.
 */
#include "telvig/monitor/ring_speaker.h"

namespace tv::monitor {
namespace {

constexpr double kToneTicks = 0.75;
constexpr double kPause = 4.06;
constexpr double kShortPause = 1.015;

// One ring; false when the deadline passed after a tone (stops there).
bool Ring(Machine& m, double deadline) {
  for (int i = 0; i < 12; ++i) {
    Sound(m.speaker, 800, kToneTicks);
    if (m.clock.Now() > deadline) return false;
    Sound(m.speaker, 200, kToneTicks);
    if (m.clock.Now() > deadline) return false;
  }
  return true;
}

}  // namespace

void RingSpeaker(Machine& m, int mode) {
  // A deadline no clock reaches, so Ring plays all 24 tones.
  constexpr double kNever = 1e18;
  if (mode == 0 || (mode >= 101 && mode <= 199)) {
    // Mode 0 rings until a key.
    for (int i = 0; mode == 0 || i < mode - 100; ++i) {
      Ring(m, kNever);
      m.clock.Sleep(kPause);
      if (TakeKey(m.keyboard) || m.events.StopRequested()) return;
    }
    return;
  }
  if (mode >= 201 && mode <= 299) {
    // Mode 230 rings for 30 s; the deadline can cut a ring short after any tone.
    const double deadline = m.clock.Now() + (mode - 200);
    for (;;) {
      if (!Ring(m, deadline)) return;
      for (int pause = 0; pause < 4; ++pause) {
        m.clock.Sleep(kShortPause);
        if (m.clock.Now() > deadline) return;
      }
      if (TakeKey(m.keyboard) || m.events.StopRequested()) return;
    }
  }
  // Modes 100 and 200 also end up here.
  Ring(m, kNever);
}

}  // namespace tv::monitor
