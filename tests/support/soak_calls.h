#pragma once
// A call as the soaks plan it and read it back: the ring statement of the
// simulated line that makes it, and the call log's "Incoming Call" line
// that it must give (each line whole, its CR LF at the end, or reported as
// cut).

#include <random>
#include <string>
#include <vector>

namespace tv::test {

// The three patterns as the ring statement and the log name them, and the
// bursts one ring of each has.
struct RingPattern {
  const char* name;
  int bursts_per_ring;
};
inline constexpr RingPattern kRingPatterns[] = {{"LL", 1}, {"SS", 2}, {"SL", 3}};

struct PlannedCall {
  int pattern = 0;  // index into kRingPatterns
  int rings = 1;
  std::string number, name;  // caller ID ("P" private, "O" out of area), "" for none
  int Bursts() const { return rings * kRingPatterns[pattern].bursts_per_ring; }
};

// Caller ID on 3 calls in 10: a number (a name with half of them), or
// private, or out of area.
void DrawCallerId(PlannedCall& call, std::mt19937_64& random);
// "ring SS 2 from 5551234 \"DOE J\"": what follows a scenario's "at TIME".
std::string RingStatement(const PlannedCall& call);
// What the log line has after its time: " from 5551234 \"DOE J\"", "".
std::string CallerLogText(const PlannedCall& call);

struct CallLogLine {
  std::string pattern;  // "LL", "SS", "SL"
  int rings = 0;        // bursts, as the log counts them
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  std::string caller;  // what follows the time, as CallerLogText
  std::string text;
};

// The lines of a call log's bytes; a line without its CR LF, or one that is
// not an incoming call's, goes into `bad` with what it held.
std::vector<CallLogLine> ReadCallLog(const std::string& bytes, std::vector<std::string>& bad);

}  // namespace tv::test
