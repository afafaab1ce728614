// Day schedules: the window test, today's number and abort time, and the
// hour labels of SplitTimeOfDay.

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "line/schedules.h"

namespace tv {
namespace {

// Pins the minute-of-day arithmetic behind day schedules, where times run from 0 to 1439 and day
// numbers 1 to 7 pick schedule entry day - 1. Two tests fill a DaySchedule by hand and query it;
// the other two convert between minutes, hour, minute and label, first from plain numbers and then
// from a FixedClock. Windows include both end minutes, so 480-1020 holds at 480 and at 1020 but
// not at 1021.
TEST(DaySchedules, TodayWindow) {
  const struct {
    int on, off, now;
    bool holds;
  } cases[] = {
      {0, 0, 0, true},        {0, 0, 1, false},       // a reset day: the first minute only
      {1320, 120, 1330, false}, {1320, 120, 60, false}, {1320, 120, 1320, false},  // across midnight: never
      {0, 1439, 0, true},     {0, 1439, 720, true},   {0, 1439, 1439, true},
      {480, 1020, 479, false}, {480, 1020, 480, true}, {480, 1020, 1020, true}, {480, 1020, 1021, false},
  };
  for (const auto& c : cases) {
    DaySchedule schedule{};
    schedule[3] = {c.on, c.off, ""};  // Wednesday
    EXPECT_EQ(TodayWindow(schedule, 4, c.now), c.holds) << c.on << "-" << c.off << " at " << c.now;
    // Day 5 has a zeroed 0-0 entry, which holds at minute 0, so a case with now 0 asks about
    // minute 1 instead.
    EXPECT_FALSE(TodayWindow(schedule, 5, c.now == 0 ? 1 : c.now)) << "other days keep their own entry";
  }
}

TEST(DaySchedules, TodayNumberAndAbortTime) {
  DaySchedule schedule{};
  schedule[0] = {0, 0, "555-0001"};
  schedule[6] = {0, 1020, "555-0007"};
  EXPECT_EQ(TodayNumber(schedule, 1), "555-0001");
  EXPECT_EQ(TodayNumber(schedule, 7), "555-0007");
  EXPECT_EQ(TodayNumber(schedule, 2), "");
  // Days 0 and 8 would map to entries -1 and 7, outside the week, so the lookup has to handle them
  // before indexing.
  EXPECT_EQ(TodayNumber(schedule, 0), "");
  EXPECT_EQ(TodayNumber(schedule, 8), "");

  // Abort: the off time; 0 means no abort that day, even at 0:00.
  EXPECT_EQ(TodayAbortTime(schedule, 7), 1020);
  EXPECT_FALSE(AbortTimeReached(schedule, 7, 1019));
  EXPECT_TRUE(AbortTimeReached(schedule, 7, 1020));
  EXPECT_TRUE(AbortTimeReached(schedule, 7, 1439));
  EXPECT_FALSE(AbortTimeReached(schedule, 1, 0));
  EXPECT_FALSE(AbortTimeReached(schedule, 1, 1439));
}

TEST(DaySchedules, HourLabelsAndTimeText) {
  const struct {
    int minutes;
    const char* label;
    const char* text;
  } cases[] = {
      {0, "a12", "a12:00"},    {30, "a12", "a12:30"},  {60, "a 1", "a 1:00"},  {545, "a 9", "a 9:05"},
      {660, "a11", "a11:00"},  {719, "a11", "a11:59"}, {720, "p12", "p12:00"}, {750, "p12", "p12:30"},
      {780, "p 1", "p 1:00"},  {1020, "p 5", "p 5:00"}, {1439, "p11", "p11:59"}, {480, "a 8", "a 8:00"},
  };
  for (const auto& c : cases) {
    int minutes = c.minutes, hour = -1, minute = 0;
    std::string label;
    // The negative hour asks for a split of minutes: 545 gives hour 9 and minute 5, and 9 * 60 + 5
    // leads back to 545.
    SplitTimeOfDay(minutes, hour, minute, label);
    EXPECT_EQ(label, c.label) << c.minutes;
    EXPECT_EQ(hour * 60 + minute, c.minutes);
    EXPECT_EQ(TimeOfDayText(c.minutes), c.text);
  }
  // With an hour given, the minutes follow from it.
  int minutes = 0, hour = 14, minute = 5;
  std::string label;
  SplitTimeOfDay(minutes, hour, minute, label);
  EXPECT_EQ(minutes, 845);
  EXPECT_EQ(label, "p 2");
}

// Time moves only through Sleep, and never backwards, so repeated reads within a test agree.
class FixedClock : public Clock {
 public:
  explicit FixedClock(double now) : now_(now) {}
  double Now() override { return now_; }
  Date Today() override { return {}; }
  void Sleep(double seconds) override { now_ += seconds > 0 ? seconds : 0; }

 private:
  double now_;
};

TEST(DaySchedules, SplitTimeOfDayReadsTheClock) {
  // 14:05:59 on the second day of the run: the clock continues past midnight.
  FixedClock clock(86400.0 + 14 * 3600 + 5 * 60 + 59.5);
  int minutes = 0, hour = -99, minute = 0;
  std::string label;
  SplitTimeOfDay(clock, minutes, hour, minute, label);
  // Whole days and spare seconds drop out: 137159.5 - 86400 leaves 50759.5 seconds, which is 845
  // full minutes, or 14:05.
  EXPECT_EQ(hour, 14);
  EXPECT_EQ(minute, 5);
  EXPECT_EQ(minutes, 845);
  EXPECT_EQ(label, "p 2");
  EXPECT_EQ(MinutesNow(clock), 845);
}

}  // namespace
}  // namespace tv
