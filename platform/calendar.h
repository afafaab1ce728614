/*
 * Converts dates to day numbers and back in 400-year eras of 146097 days. Years are counted from
 * March, which puts the leap day last. The conversions check no ranges; ValidDate does that
 * separately.
 */
#pragma once
// Civil dates as day numbers (days since 1970-01-01, proleptic Gregorian),
// so that date arithmetic is plain integer arithmetic.

#include "platform/clock.h"

namespace tv::calendar {

inline long DaysFromCivil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  // Division truncates towards zero, so negative years are shifted first to land in the earlier
  // era.
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yoe = year - era * 400;
  // March is month 0 here, and April 1 gives (153 + 2) / 5 = 31. A day past the month's end runs
  // on into the next month.
  const long doy = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

inline Date CivilFromDays(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  Date date;
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2 ? 1 : 0));
  // 1970-01-01 was a Thursday (5 with Sunday = 1).
  long w = (z - 719468 + 4) % 7;
  // Day -5 leaves remainder -1, which becomes 6 and so Saturday.
  if (w < 0) w += 7;
  date.weekday = static_cast<int>(w) + 1;
  return date;
}

inline bool ValidDate(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

}  // namespace tv::calendar
