#pragma once
// The modem-status lines of a fake modem's pseudo-terminal, shared between
// the fake (which writes them) and the preloaded library (which answers a
// program's TIOCMGET, TIOCMIWAIT and TIOCGICOUNT from them). A pty has no
// lines of its own; this gives the real serial code a ring line that rings.
//
// The state lives in a small file both map: TELVIGIL_FAKE_LINES names it.

#include <atomic>
#include <cstdint>

namespace tv::fake {

inline constexpr std::uint32_t kLinesMagic = 0x54564c4e;  // "TVLN"
inline constexpr int kEdgeLog = 256;

struct EdgeRecord {
  double when = 0;  // CLOCK_MONOTONIC seconds
  int ring = 0;     // the ring indicator after the edge
};

struct LinesState {
  std::uint32_t magic = 0;
  // Changes with every change below; a TIOCMIWAIT waits on it (futex).
  std::atomic<std::uint32_t> sequence{0};
  // The pty slave whose lines these are; 0: none (the device answers
  // for itself, as a pty does: no status lines).
  std::atomic<std::uint64_t> rdev{0};
  std::atomic<int> bits{0};  // TIOCM_RI, TIOCM_CD, TIOCM_DSR, TIOCM_CTS
  // As the 8250 driver counts them: a ring at its trailing edge only.
  std::atomic<int> rng{0}, dcd{0}, dsr{0}, cts{0};
  // Every ring-indicator edge, for the benchmarks' true durations.
  std::atomic<int> edges{0};
  EdgeRecord edge[kEdgeLog];
};

}  // namespace tv::fake
