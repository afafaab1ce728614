#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ringhold/ringhold.h"

namespace tv::ringhold {
namespace {

struct Span {
  double from;  // continuing seconds, carrier present in [from, to)
  double to;
};

// Runs the wake-ups every 30 s from `start` (continuing seconds) and returns
// the continuing time of the restart, or -1 when none came before `limit`.
double RestartTime(double start, int minutes, const std::vector<Span>& carrier, double limit) {
  WatchState state = StartWatch(minutes, 2, std::fmod(start, kDaySeconds));
  for (double t = start + kWakeTicks / kTicksPerSecond; t < limit; t += kWakeTicks / kTicksPerSecond) {
    bool present = false;
    for (const Span& span : carrier) present = present || (t >= span.from && t < span.to);
    if (WakeUp(state, present, std::fmod(t, kDaySeconds)) == WakeVerdict::kRestart) return t;
  }
  return -1;
}

struct WatchCase {
  const char* name;
  double start;
  int minutes;
  std::vector<Span> carrier;
  double restart;
};

constexpr double H = 3600;
constexpr double M = 60;

TEST(WatchTest, RestartsAtTheFirstWakeUpAfterTheWaitOrTheCall) {
  const WatchCase cases[] = {
      // the deadline itself is not past it: 14:05:00 is not after 14:05:00
      {"no call", 14 * H, 5, {}, 14 * H + 5 * M + 30},
      {"one minute", 14 * H, 1, {}, 14 * H + 90},
      {"call from minute 2 for 20 minutes", 14 * H, 5, {{14 * H + 130, 14 * H + 1330}}, 14 * H + 1350},
      {"call already up at start", 14 * H, 5, {{14 * H, 15 * H + 10}}, 15 * H + 30},
      {"carrier seen at one wake-up only", 14 * H, 5, {{14 * H + 55, 14 * H + 65}}, 14 * H + 90},
      {"carrier after the deadline is too late", 14 * H, 1, {{14 * H + 100, 15 * H}}, 14 * H + 90},
      {"over midnight", 23 * H + 58 * M, 5, {}, 24 * H + 3 * M + 30},
      {"59 minutes from 23:30", 23 * H + 30 * M, 59, {}, 24 * H + 29 * M + 30},
      {"a call across midnight", 23 * H + 50 * M, 5, {{23 * H + 52 * M + 10, 24 * H + 10 * M + 10}},
       24 * H + 10 * M + 30},
      // a deadline early in the day is not taken for yesterday's
      {"59 minutes from 00:30", 30 * M, 59, {}, 30 * M + 59 * M + 30},
      {"5 minutes from 01:20", H + 20 * M, 5, {}, H + 25 * M + 30},
      // deadlines just before midnight and exactly on 86 401 still expire that night
      {"deadline 23:59:40", 23 * H + 58 * M + 40, 1, {}, 24 * H + 10},
      {"deadline 86 401", 23 * H + 59 * M + 1, 1, {}, 24 * H + 31},
  };
  for (const WatchCase& c : cases) {
    EXPECT_DOUBLE_EQ(RestartTime(c.start, c.minutes, c.carrier, c.start + 2 * 24 * H), c.restart) << c.name;
  }
}

TEST(WatchTest, ACarrierEndsTheWaitForGood) {
  WatchState state = StartWatch(5, 2, 14 * H);
  EXPECT_DOUBLE_EQ(state.deadline, 14 * H + 300);
  EXPECT_EQ(WakeUp(state, true, 14 * H + 30), WakeVerdict::kSleep);
  EXPECT_TRUE(state.carrierSeen);
  EXPECT_DOUBLE_EQ(state.deadline, kNeverDeadline);
  // long past the old deadline and past midnight, the call holds the line
  EXPECT_EQ(WakeUp(state, true, 20 * H), WakeVerdict::kSleep);
  EXPECT_EQ(WakeUp(state, true, 100), WakeVerdict::kSleep);
  EXPECT_DOUBLE_EQ(state.deadline, kNeverDeadline);
  EXPECT_EQ(WakeUp(state, false, 130), WakeVerdict::kRestart);
}

TEST(WatchTest, MidnightMovesTheDeadlineOnce) {
  WatchState state = StartWatch(5, 1, 23 * H + 58 * M);
  EXPECT_DOUBLE_EQ(state.deadline, 86580);
  EXPECT_EQ(WakeUp(state, false, 10), WakeVerdict::kSleep);
  EXPECT_DOUBLE_EQ(state.deadline, 180);
  EXPECT_EQ(WakeUp(state, false, 40), WakeVerdict::kSleep);
  EXPECT_DOUBLE_EQ(state.deadline, 180);
  EXPECT_EQ(WakeUp(state, false, 180), WakeVerdict::kSleep);
  EXPECT_EQ(WakeUp(state, false, 210), WakeVerdict::kRestart);
}

}  // namespace
}  // namespace tv::ringhold
