#pragma once
// Day schedules: for every weekday an on time and an off time in minutes
// since midnight (0-1439, 0 = 12:00 am and also a reset time) and, for the
// schedules that dial out, a telephone number.
//
// Weekdays count 1 = Sunday ... 7 = Saturday everywhere; a DaySchedule holds
// them at index weekday - 1. The helpers below take the weekday and are safe
// for any value (one outside 1-7 reads as an empty, reset day).

#include <array>
#include <string>

namespace tv {

class Clock;

struct ScheduleDay {
  int on = 0;           // minutes since midnight
  int off = 0;          // minutes since midnight
  std::string number;   // telephone number; empty = none (unused by some schedules)
  bool operator==(const ScheduleDay&) const = default;
};

// Sunday first: day[0] is weekday 1.
using DaySchedule = std::array<ScheduleDay, 7>;

// The entry of a weekday (1-7); an empty reset day for any other value.
const ScheduleDay& DayEntry(const DaySchedule& schedule, int weekday);

// on <= now <= off for today's entry, both limits included. A window whose
// on time lies after its off time never holds: no windows across midnight.
bool TodayWindow(const DaySchedule& schedule, int weekday, int now_minutes);

// Today's telephone number text.
std::string TodayNumber(const DaySchedule& schedule, int weekday);

// The abort time: today's off time of the abort schedule; 0 means no abort
// that day.
int TodayAbortTime(const DaySchedule& abort_schedule, int weekday);
// True once the clock (whole minutes) has reached a non-zero abort time.
bool AbortTimeReached(const DaySchedule& abort_schedule, int weekday, int now_minutes);

// The hour label: 0 "a12", 1-11 "a" + hour in two places ("a 9", "a11"),
// 12 "p12", 13-23 "p" + (hour - 12) in two places ("p 5").
std::string HourLabel(int hour);

// A time shown as label + ":" + two-digit minute: 480 -> "a 8:00",
// 1020 -> "p 5:00", 30 -> "a12:30".
std::string TimeOfDayText(int minutes);

// The split of a time of day, all by reference as the screens use it:
//   hour == -99: hour and minute are read from the clock (the hh:mm of its
//     time text);
//   then 0 <= hour <= 23: minutes = 60 * hour + minute;
//   otherwise hour = minutes / 60 and minute = minutes % 60;
//   label = HourLabel(hour).
void SplitTimeOfDay(Clock& clock, int& minutes, int& hour, int& minute, std::string& label);

// The same without a clock (hour == -99 is then treated as "from minutes").
void SplitTimeOfDay(int& minutes, int& hour, int& minute, std::string& label);

// Whole minutes since midnight of the clock's time of day (0-1439).
int MinutesNow(Clock& clock);

}  // namespace tv
