#pragma once
// The call log read back: its DOS lines ("Incoming Call LL 3 rings on
// 07-04-1996 at 14:05", with the caller ID some runs append) as records,
// and those records as CSV, JSON lines or a week's summary for people and
// scripts. The log itself is never changed.

#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace tv::history {

struct LoggedCall {
  Date date;                  // weekday filled in
  int hour = 0, minute = 0;   // the log keeps no seconds
  std::string kind;           // "incoming", "answering-machine", "answer-beep-hangup", "blocked"
  std::string pattern;        // "LL", "SS", "SL"
  int rings = 0;              // the log's ring count: bursts
  std::string number;         // "5551212", "private", "out of area"; "" when not in the line
  std::string name;           // code page 437, as logged; "" when none
};

// One line of the log, with or without its CR; nothing when the line is
// not one the log writes (a cut line, another file's text).
std::optional<LoggedCall> ReadCallLogLine(const std::string& line);

struct CallLogReading {
  std::vector<LoggedCall> calls;
  // "LINEX.LOG:12: not a call log line: ..." for each line passed over.
  std::vector<std::string> problems;
};

// Every line of a log's text, in order; empty lines are passed over quietly.
CallLogReading ReadCallLog(const std::string& file_name, const std::string& text);

// "1996-07-04T14:05"
std::string IsoTime(const LoggedCall& call);

// A header line and one line per call, RFC 4180 quoting, UTF-8.
std::string CallsAsCsv(const std::vector<LoggedCall>& calls);
// One JSON object per line; an unknown number or name is null.
std::string CallsAsJsonLines(const std::vector<LoggedCall>& calls);

// The seven days up to `today`: calls per day and per pattern, and how many
// the answering machine took (an answering-machine line, or an incoming
// call of exactly `answering_machine_rings` rings when that is 1 or more).
std::string WeekSummary(const std::vector<LoggedCall>& calls, const Date& today, int answering_machine_rings,
                        const std::string& file_name);

}  // namespace tv::history
