// The watchdog works in seconds since midnight, as the PC's TIMER gave them:
// the deadline is the time of day at start plus the minutes and may lie
// beyond 86 400 when the wait runs over midnight. The first wake-ups of the
// new day bring such a deadline back into the day's count. Once a carrier
// has been seen the deadline no longer matters: the first wake-up without a
// carrier restarts the computer.

#include "ringhold/ringhold.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tv::ringhold {
namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

std::size_t SkipDigits(const std::string& text, std::size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

// A whole number in range, or 0 when the rounded value falls outside it.
int RoundedInRange(double value, int low, int high) {
  const double rounded = std::round(value);
  if (!(rounded >= low && rounded <= high)) return 0;
  return static_cast<int>(rounded);
}

}  // namespace

double LeadingNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t begin = i;
  i = SkipDigits(text, i);
  std::size_t digits = i - begin;
  if (i < text.size() && text[i] == '.') {
    const std::size_t frac_end = SkipDigits(text, i + 1);
    digits += frac_end - (i + 1);
    i = frac_end;
  }
  if (digits == 0) return 0;
  std::string number = text.substr(begin, i - begin);
  bool tiny_exponent = false;
  // An exponent counts only when digits follow it; BASIC wrote D as well as E.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exp_end = SkipDigits(text, j);
    if (exp_end > j) {
      number += 'E' + text.substr(i + 1, exp_end - (i + 1));
      tiny_exponent = text[i + 1] == '-';
    }
  }
  // from_chars reads the same whatever locale the terminal layer set.
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) value = tiny_exponent ? 0.0 : HUGE_VAL;
  return negative ? -value : value;
}

CommandLine ParseCommandLine(const std::string& command_tail) {
  std::size_t first = 0;
  while (first < command_tail.size() && command_tail[first] == ' ') ++first;
  const std::string text = UpperCase(command_tail.substr(first));

  CommandLine line;
  if (text.empty()) {
    line.error = ArgumentError::kEmpty;
    return line;
  }
  line.minutes = RoundedInRange(LeadingNumber(text), 1, 59);
  if (line.minutes == 0) {
    line.error = ArgumentError::kMinutes;
    return line;
  }
  const std::size_t blank = text.find(' ');
  if (blank != std::string::npos) line.port = RoundedInRange(LeadingNumber(text.substr(blank + 1)), 1, 4);
  if (line.port == 0) line.error = ArgumentError::kPort;
  return line;
}

WatchState StartWatch(int minutes, int port, double time_of_day) {
  WatchState state;
  state.port = port;
  state.deadline = time_of_day + 60.0 * minutes;
  state.carrierSeen = false;
  return state;
}

WakeVerdict WakeUp(WatchState& state, bool carrier, double time_of_day) {
  // Midnight comes first, so that a deadline that fell in the last seconds of
  // yesterday (or exactly on 86 401) is already behind at this wake-up
  // rather than a whole day ahead. No fresh deadline of today can exceed
  // 5000 + 59 minutes, so anything above 86 400 - 5000 is yesterday's.
  if (time_of_day < kMidnightWindow && !state.carrierSeen &&
      state.deadline > kDaySeconds - kMidnightWindow) {
    state.deadline -= kDaySeconds;
  }
  if (!carrier && (time_of_day > state.deadline || state.carrierSeen)) return WakeVerdict::kRestart;
  if (carrier && !state.carrierSeen) {
    state.carrierSeen = true;
    state.deadline = kNeverDeadline;
  }
  return WakeVerdict::kSleep;
}

}  // namespace tv::ringhold
