// Day schedules and the hour labels of the clock and the schedule editor.

#include "line/schedules.h"

#include <cmath>
#include <cstdio>

#include "platform/clock.h"

namespace tv {

const ScheduleDay& DayEntry(const DaySchedule& schedule, int weekday) {
  // Static, so that the reference returned for a weekday outside 1-7 stays valid after the call.
  static const ScheduleDay kResetDay{};
  if (weekday < 1 || weekday > 7) return kResetDay;
  return schedule[static_cast<std::size_t>(weekday - 1)];
}

bool TodayWindow(const DaySchedule& schedule, int weekday, int now_minutes) {
  const ScheduleDay& day = DayEntry(schedule, weekday);
  return day.on <= now_minutes && now_minutes <= day.off;
}

std::string TodayNumber(const DaySchedule& schedule, int weekday) { return DayEntry(schedule, weekday).number; }

int TodayAbortTime(const DaySchedule& abort_schedule, int weekday) { return DayEntry(abort_schedule, weekday).off; }

bool AbortTimeReached(const DaySchedule& abort_schedule, int weekday, int now_minutes) {
  const int abort_time = TodayAbortTime(abort_schedule, weekday);
  // Stays true until the day ends: an abort time of 480 holds at 480 and at 1439, not at 479.
  return abort_time != 0 && abort_time <= now_minutes;
}

std::string HourLabel(int hour) {
  char buffer[16];
  if (hour == 0) return "a12";
  if (hour == 12) return "p12";
  if (hour > 0 && hour < 12) {
    std::snprintf(buffer, sizeof buffer, "a%2d", hour);
  } else {
    std::snprintf(buffer, sizeof buffer, "p%2d", hour - 12);
  }
  return buffer;
}

std::string TimeOfDayText(int minutes) {
  // -1 fails the 0-23 test in SplitTimeOfDay: 750 gives 12 and 30, so "p12:30".
  int hour = -1, minute = 0;  // no hour given: split the minutes
  std::string label;
  SplitTimeOfDay(minutes, hour, minute, label);
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%s:%02d", label.c_str(), minute);
  return buffer;
}

void SplitTimeOfDay(int& minutes, int& hour, int& minute, std::string& label) {
  // A valid hour wins over the minutes passed in: 8 and 5 overwrite minutes with 485, while hour
  // -1 with minutes 485 gives 8 and 5.
  if (hour >= 0 && hour <= 23) {
    minutes = 60 * hour + minute;
  } else {
    hour = minutes / 60;
    minute = minutes % 60;
  }
  label = HourLabel(hour);
}

int MinutesNow(Clock& clock) {
  double seconds = std::fmod(clock.Now(), kDaySeconds);
  // fmod keeps the sign of its first operand, so a negative time needs a day added.
  if (seconds < 0) seconds += kDaySeconds;
  return static_cast<int>(seconds) / 60;
}

void SplitTimeOfDay(Clock& clock, int& minutes, int& hour, int& minute, std::string& label) {
  // One clock reading serves both values, so they belong to the same minute; the hour now set
  // makes the call below derive minutes from them.
  if (hour == -99) {
    const int now = MinutesNow(clock);
    hour = now / 60;
    minute = now % 60;
  }
  SplitTimeOfDay(minutes, hour, minute, label);
}

}  // namespace tv
