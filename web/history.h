#pragma once
// The call history (TELVIGIL_HISTORY), read only: TELVIG writes it, this
// program never does (SQLITE_OPEN_READONLY). Schema versions 2 and 3 are
// read; version 3 adds the `lines` table, without it the lines are those
// the calls and the ringing rows name and their state is unknown.
//
// Each reading opens the file afresh, so a file made, replaced or mended
// while the program runs is simply read; a missing file is no error, only
// a history not written yet. Every value from outside is a bound
// parameter, and every query walks an index (calls_by_time,
// calls_by_number) or the row id.

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace tv::web {

struct Call {
  long long id = 0;
  std::string time;  // "2026-12-14T09:05:10"
  std::string pattern;  // "LL", "SS", "SL"; "" not known
  int bursts = 0;
  int rings = 0;
  bool answering_machine = false;
  std::string taken;  // "", "three-way", "answer-beep-hangup", "blocked"
  std::string number, name, source, line;
};

struct CallFilter {
  std::string day;      // "YYYY-MM-DD"; "" any
  std::string pattern;  // "LL", "SS", "SL"; "" any
  std::string number;   // exactly as stored; "" any
  std::string name;     // a part of the name, any case; "" any
  std::string kind;     // "taken", "blocked"; "" any
  std::optional<long long> before;  // calls older than this one
  int limit = 50;
};

struct CallPage {
  std::vector<Call> calls;  // newest first
  std::optional<long long> next_before;  // the next page's before=, when there is one
};

struct Ringing {
  std::string since, number, name, source;
};

struct LineNow {
  std::string line;
  bool monitoring = false;
  std::string state = "unknown";  // "monitoring", "stopped", or "unknown" (no lines table)
  std::optional<std::string> since, updated, forwarding, answer_beep_hangup;
  std::optional<long long> exit_code;
  std::optional<Ringing> ringing;
};

// A state for the page: "monitoring" (fresh heartbeat), "stopped", or
// "unknown" (no lines table, or a heartbeat too old).
std::string PageState(const LineNow& line);

// The last 30 days, oldest first, up to the day of `end`.
struct PlotData {
  std::vector<std::string> days;  // "YYYY-MM-DD"
  std::vector<std::map<std::string, long long>> per_day;  // pattern -> calls, one map a day
  long long by_hour[24] = {};
  long long calls = 0;
  long long answering_machine = 0;  // of `calls`
};

// "YYYY-MM-DD" of a local time; "" when `time` is not one.
std::string LocalDay(std::time_t time);
// Seconds since the epoch of an ISO local time "YYYY-MM-DDTHH:MM:SS".
std::optional<std::time_t> ParseLocalTime(const std::string& iso);
// A real calendar day in the form YYYY-MM-DD.
bool ValidDay(const std::string& day);

class HistoryReader {
 public:
  // `clock` gives the time now (monitoring heartbeats, today).
  HistoryReader(std::string file, std::function<std::time_t()> clock);

  const std::string& file() const { return file_; }

  // Each answers false with `error` set when the file cannot be read; a
  // missing file (or one TELVIG has not set up yet) reads as empty with
  // `missing` true.
  struct Outcome {
    bool ok = true;
    bool missing = false;
    std::string error;
  };
  Outcome Calls(const CallFilter& filter, CallPage& page) const;
  Outcome Now(std::vector<LineNow>& lines) const;
  Outcome Plots(const std::string& end_day, PlotData& data) const;
  // The calls after `after_id`, oldest first (at most `limit`).
  Outcome CallsAfter(long long after_id, int limit, std::vector<Call>& calls) const;
  // The largest call id (0 for none).
  Outcome LastCallId(long long& id) const;

  std::time_t now() const { return clock_(); }

 private:
  struct Connection;
  Outcome Open(std::unique_ptr<Connection>& connection) const;

  std::string file_;
  std::function<std::time_t()> clock_;
  // The lines named by the calls, read up to a row id: a version 2 file
  // has no list of lines, and reading every call for it each time would
  // cost a walk over all of them.
  mutable std::mutex lines_mutex_;
  mutable std::set<std::string> call_lines_;
  mutable long long call_lines_to_ = 0;
};

}  // namespace tv::web
