#pragma once
// Time of day and the continuing clock.
//
// The DOS programs read TIMER (seconds since midnight, 1/18.2 s steps) and
// spun on it. Here every deadline and duration uses Now(): seconds since the
// midnight before the program started, never wrapping, so a deadline set at
// 23:59:50 for ten seconds later is simply 86 400. Waits sleep.

#include <string>

namespace tv {

inline constexpr double kTicksPerSecond = 18.2;
inline constexpr double kDaySeconds = 86400.0;

struct Date {
  int year = 1980;
  int month = 1;
  int day = 1;
  int weekday = 3;  // 1 = Sunday ... 7 = Saturday
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the midnight before start; continues past 86 400.
  virtual double Now() = 0;
  // The date of the day Now() falls in.
  virtual Date Today() = 0;
  // Blocks for the given seconds (negative or zero returns at once).
  virtual void Sleep(double seconds) = 0;

  // Seconds since the last midnight, as TIMER gave it.
  double TimeOfDay();
  // Blocks until Now() >= deadline.
  void SleepUntil(double deadline);
  // A wait counted in PC clock ticks.
  void SleepTicks(double ticks) { Sleep(ticks / kTicksPerSecond); }
};

// "hh:mm:ss" of a time of day (seconds since midnight, wrapped into one day).
std::string TimeText(double seconds);
// "mm-dd-yyyy", as DOS DATE$ gives it.
std::string DateText(const Date& date);
// Weekday of a calendar date, 1 = Sunday.
int WeekdayOf(int year, int month, int day);
// The date n days after the given one (weekday filled in).
Date AddDays(const Date& date, int days);

}  // namespace tv
