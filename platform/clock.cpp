/*
 * Builds time of day, waits and date texts on Now, Sleep and the calendar's day numbers. Date
 * arithmetic goes through a day number and back, which carries across month and year ends.
 */
#include "platform/clock.h"

#include <cmath>
#include <cstdio>

#include "platform/calendar.h"

namespace tv {

double Clock::TimeOfDay() {
  const double now = Now();
  const double wrapped = std::fmod(now, kDaySeconds);
  // fmod keeps the sign of its input, so a negative time needs a day added.
  return wrapped < 0 ? wrapped + kDaySeconds : wrapped;
}

void Clock::SleepUntil(double deadline) {
  const double now = Now();
  if (deadline > now) Sleep(deadline - now);
}

std::string TimeText(double seconds) {
  // Floor keeps -0.5 in the previous day, as 23:59:59.
  long whole = static_cast<long>(std::floor(seconds));
  whole %= 86400;
  if (whole < 0) whole += 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

std::string DateText(const Date& date) {
  char text[24];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
  return text;
}

int WeekdayOf(int year, int month, int day) {
  return calendar::CivilFromDays(calendar::DaysFromCivil(year, month, day)).weekday;
}

Date AddDays(const Date& date, int days) {
  return calendar::CivilFromDays(calendar::DaysFromCivil(date.year, date.month, date.day) + days);
}

}  // namespace tv
