/*
 * Reads the call history from its SQLite file and shapes it for the web pages: pages of calls, new
 * calls, the present state of each line and the counts for the plots. Each HistoryReader question
 * opens its own read-only connection through Open, runs its SQL through Connection::Query and
 * reports by an Outcome, which tells a history that is not there yet from one that cannot be read.
 * Times are local ISO text, so text order is time order and a day is a text range. What lasts
 * between questions is the set of line names that Now gathers, guarded by a mutex.
 */
#include "web/history.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <variant>

#include "platform/calendar.h"

namespace tv::web {
namespace {

// A reader waits this long for a writer that does not use WAL.
constexpr int kBusyTimeoutMs = 200;
// A heartbeat older than this is no sign of life (TELVIG writes one at
// least every 60 s).
constexpr std::time_t kHeartbeatSeconds = 150;
// The last day is counted in: plots ending on 30 January begin on 1 January.
constexpr int kPlotDays = 30;

using Value = std::variant<std::string, long long>;

// Finalizes the statement on every way out of Query, early returns included. Finalizing a null
// handle does nothing, so a failed prepare needs no special case.
struct Statement {
  sqlite3_stmt* handle = nullptr;
  ~Statement() { sqlite3_finalize(handle); }
};

// NULL becomes an empty string. The text is fetched before its byte count because
// sqlite3_column_text may convert the value, and the count has to be that of the converted text.
// Using the count also keeps any zero bytes inside the text.
std::string Text(sqlite3_stmt* s, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  return text == nullptr ? std::string() : std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
}

// Unlike Text, keeps NULL apart from an empty string. The type is asked first, since fetching the
// text may convert the value.
std::optional<std::string> OptionalText(sqlite3_stmt* s, int column) {
  if (sqlite3_column_type(s, column) == SQLITE_NULL) return std::nullopt;
  return Text(s, column);
}

// Strips spaces only, not tabs or line breaks. For " LL " the first non-space is at 1 and the last
// at 2, so substr(1, 2) gives "LL"; text made of spaces alone gives "".
std::string Trim(std::string text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// ReadCall fetches these by position, so a column added or moved here needs the same change there.
constexpr const char* kCallColumns =
    "id, time, pattern, bursts, rings, answering_machine, taken, number, name, source, line";

// Expects a row selected with kCallColumns. The pattern is trimmed so that a padded value still
// equals names such as "LL"; NULL numbers read as 0.
Call ReadCall(sqlite3_stmt* s) {
  Call call;
  call.id = sqlite3_column_int64(s, 0);
  call.time = Text(s, 1);
  call.pattern = Trim(Text(s, 2));
  call.bursts = sqlite3_column_int(s, 3);
  call.rings = sqlite3_column_int(s, 4);
  call.answering_machine = sqlite3_column_int(s, 5) != 0;
  call.taken = Text(s, 6);
  call.number = Text(s, 7);
  call.name = Text(s, 8);
  call.source = Text(s, 9);
  call.line = Text(s, 10);
  return call;
}

// Matches the part anywhere in a name. Characters special to LIKE get a backslash, so "5%" becomes
// "%5\%%" and finds a real percent sign; the query must name the backslash in its ESCAPE clause
// for this to work.
std::string LikePattern(const std::string& part) {
  std::string pattern = "%";
  for (char c : part) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

// The pattern's number as the DOS programs count them (1 LL, 2 SS, 3 SL).
std::string PatternNumber(const std::string& name) {
  if (name == "LL") return "1";
  if (name == "SS") return "2";
  if (name == "SL") return "3";
  // Any other name comes back unchanged; Calls then binds the same value twice, which IN allows.
  return name;
}

// The zero padding matters: it makes days sort as text and match the first ten characters of a
// stored time. The fields of tm must already be in range, as localtime_r or mktime leaves them.
std::string DayText(const std::tm& tm) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

}  // namespace

// One open database and what Open found in it. It closes itself when its owner lets go, and
// closing a null handle does nothing, so a failed open is covered too.
struct HistoryReader::Connection {
  sqlite3* db = nullptr;
  bool has_lines = false;
  bool has_ringing = false;
  ~Connection() { sqlite3_close_v2(db); }

  // SQLite keeps the message in the connection, so it has to be read before the connection is
  // reset or used again.
  std::string Error() const { return db == nullptr ? "cannot open" : sqlite3_errmsg(db); }

  // Runs `sql` with `values`; `row` is called for each row. False on a
  // failure.
  bool Query(const std::string& sql, const std::vector<Value>& values, const std::function<void(sqlite3_stmt*)>& row) {
    // Declared first so that it outlives the binding and stepping below and is finalized at each
    // return.
    Statement s;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s.handle, nullptr) != SQLITE_OK) return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
      // SQLite numbers parameters from 1, the vector from 0: values[0] is bound to ?1.
      const int at = static_cast<int>(i) + 1;
      int rc;
      if (const auto* text = std::get_if<std::string>(&values[i])) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the statement does not lean on the
        // lifetime of the caller's strings.
        rc = sqlite3_bind_text(s.handle, at, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
      } else {
        rc = sqlite3_bind_int64(s.handle, at, std::get<long long>(values[i]));
      }
      if (rc != SQLITE_OK) return false;
    }
    // Rows are handed over as they are stepped, so when this ends in false the callback may
    // already have seen some; a caller's results are then incomplete.
    for (;;) {
      const int rc = sqlite3_step(s.handle);
      if (rc == SQLITE_DONE) return true;
      if (rc != SQLITE_ROW) return false;
      row(s.handle);
    }
  }
};

// The order matters: monitoring already takes the heartbeat into account. A line whose row still
// says "monitoring" but whose heartbeat is too old falls through both tests and is "unknown".
std::string PageState(const LineNow& line) {
  if (line.monitoring) return "monitoring";
  if (line.state == "stopped") return "stopped";
  return "unknown";
}

// Uses localtime_r because localtime shares one buffer between threads.
std::string LocalDay(std::time_t time) {
  std::tm tm{};
  localtime_r(&time, &tm);
  return DayText(tm);
}

// Reads text such as 2024-05-06T07:08:09 as local time. The separator may be any character and
// text after the seconds is ignored, but all seven items must be there.
std::optional<std::time_t> ParseLocalTime(const std::string& iso) {
  std::tm tm{};
  int year, month, day, hour, minute, second;
  char t;
  if (std::sscanf(iso.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &year, &month, &day, &t, &hour, &minute, &second) != 7) {
    return std::nullopt;
  }
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Lets mktime find out whether summer time applied on that date; a fixed 0 would shift summer
  // times by an hour.
  tm.tm_isdst = -1;
  const std::time_t time = std::mktime(&tm);
  // mktime reports failure as -1, so the second just before the epoch is refused as well.
  if (time == static_cast<std::time_t>(-1)) return std::nullopt;
  return time;
}

bool ValidDay(const std::string& day) {
  if (day.size() != 10 || day[4] != '-' || day[7] != '-') return false;
  // Checks the digits before std::stoi runs, which would otherwise throw on letters. The size and
  // dashes were checked above, so these eight places exist.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (day[i] < '0' || day[i] > '9') return false;
  }
  const int year = std::stoi(day.substr(0, 4)), month = std::stoi(day.substr(5, 2)), mday = std::stoi(day.substr(8, 2));
  // The shape alone would let 2023-02-30 through; the calendar check turns it down.
  return year >= 1900 && calendar::ValidDate(year, month, mday);
}

HistoryReader::HistoryReader(std::string file, std::function<std::time_t()> clock)
    : file_(std::move(file)), clock_(std::move(clock)) {}

// Sets connection when there is a history to read, and otherwise leaves it null with the reason in
// the outcome. Callers therefore test the pointer and return the outcome as it is: a missing
// history is not an error, while a failure clears ok and fills error.
HistoryReader::Outcome HistoryReader::Open(std::unique_ptr<Connection>& connection) const {
  Outcome outcome;
  struct stat info {};
  // Asked before SQLite so that a file not made yet can be told from one that cannot be opened.
  if (stat(file_.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      outcome.missing = true;
      return outcome;
    }
    outcome.ok = false;
    outcome.error = file_ + ": " + std::strerror(errno);
    return outcome;
  }
  connection = std::make_unique<Connection>();
  if (sqlite3_open_v2(file_.c_str(), &connection->db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    outcome.ok = false;
    // The message is built before the reset, which destroys the connection that holds it.
    outcome.error = file_ + ": cannot open: " + connection->Error();
    connection.reset();
    return outcome;
  }
  sqlite3_busy_timeout(connection->db, kBusyTimeoutMs);
  bool has_calls = false;
  // One query looks for all three tables. Only calls is required: without lines or ringing the
  // history still opens, and Now passes over the part that is absent.
  const bool read = connection->Query(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('calls', 'ringing', 'lines')", {},
      [&](sqlite3_stmt* s) {
        const std::string name = Text(s, 0);
        has_calls |= name == "calls";
        connection->has_ringing |= name == "ringing";
        connection->has_lines |= name == "lines";
      });
  if (!read) {
    outcome.ok = false;
    outcome.error = file_ + ": cannot read: " + connection->Error();
    connection.reset();
    return outcome;
  }
  // Made, but not set up yet: TELVIG is at it.
  if (!has_calls) {
    connection.reset();
    outcome.missing = true;
  }
  return outcome;
}

// Builds the WHERE clause from the filters that are set. User text goes in as bound values and
// never into the SQL itself.
HistoryReader::Outcome HistoryReader::Calls(const CallFilter& filter, CallPage& page) const {
  page = {};
  std::unique_ptr<Connection> c;
  Outcome outcome = Open(c);
  if (!c) return outcome;
  std::string where;
  std::vector<Value> values;
  // Each clause numbers its parameters from the size of values, so the values must be added before
  // the clause. A day and a number give " WHERE time >= ?1 AND time < ?2 AND number = ?3".
  auto add = [&](const std::string& clause) { where += (where.empty() ? " WHERE " : " AND ") + clause; };
  if (!filter.day.empty()) {
    values.emplace_back(filter.day + "T");
    values.emplace_back(filter.day + "U");  // 'U' follows 'T': the whole day
    add("time >= ?" + std::to_string(values.size() - 1) + " AND time < ?" + std::to_string(values.size()));
  }
  if (!filter.pattern.empty()) {
    values.emplace_back(filter.pattern);
    values.emplace_back(PatternNumber(filter.pattern));
    add("pattern IN (?" + std::to_string(values.size() - 1) + ", ?" + std::to_string(values.size()) + ")");
  }
  if (!filter.number.empty()) {
    values.emplace_back(filter.number);
    add("number = ?" + std::to_string(values.size()));
  }
  if (!filter.name.empty()) {
    values.emplace_back(LikePattern(filter.name));
    add("name LIKE ?" + std::to_string(values.size()) + " ESCAPE '\\'");
  }
  // An empty taken means neither taken nor blocked, so it is left out here. A kind other than
  // these two adds no condition.
  if (filter.kind == "taken") add("taken NOT IN ('', 'blocked')");
  if (filter.kind == "blocked") add("taken = 'blocked'");
  if (filter.before) {
    std::optional<std::string> time;
    // The cursor is just an id, so its time has to be looked up first; a call no longer in the
    // history cannot serve as a cursor.
    if (!c->Query("SELECT time FROM calls WHERE id = ?1", {*filter.before}, [&](sqlite3_stmt* s) { time = Text(s, 0); })) {
      return {false, false, file_ + ": cannot read: " + c->Error()};
    }
    if (!time) return {false, false, "no call " + std::to_string(*filter.before) + " in the history"};
    // Newest first is by time, then id: an imported old call has a
    // large id and an early time.
    values.emplace_back(*time);
    values.emplace_back(*filter.before);
    const std::string t = "?" + std::to_string(values.size() - 1), id = "?" + std::to_string(values.size());
    // After call 7 at 10:00, call 9 at 09:59 follows but call 8 at 10:00 does not, having come
    // before it. The first test is implied by the bracket, but as a plain upper bound on time it
    // can be served by an index.
    add("time <= " + t + " AND (time < " + t + " OR id < " + id + ")");
  }
  // Asks for one row more than the page holds, to learn whether older calls exist without counting
  // them.
  values.emplace_back(static_cast<long long>(filter.limit) + 1);
  const std::string sql = std::string("SELECT ") + kCallColumns + " FROM calls" + where +
                          " ORDER BY time DESC, id DESC LIMIT ?" + std::to_string(values.size());
  if (!c->Query(sql, values, [&](sqlite3_stmt* s) { page.calls.push_back(ReadCall(s)); })) {
    return {false, false, file_ + ": cannot read: " + c->Error()};
  }
  // With a limit of 50, a 51st row proves there is another page: it is dropped, and the 50th
  // call's id becomes the cursor, so the next page starts with the dropped row.
  if (page.calls.size() > static_cast<std::size_t>(filter.limit)) {
    page.calls.pop_back();
    page.next_before = page.calls.back().id;
  }
  return outcome;
}

// Goes by id and oldest first, so a caller can pass the last id it received to go on from there.
// An imported call with an early time is still found, since its id is new.
HistoryReader::Outcome HistoryReader::CallsAfter(long long after_id, int limit, std::vector<Call>& calls) const {
  calls.clear();
  std::unique_ptr<Connection> c;
  Outcome outcome = Open(c);
  if (!c) return outcome;
  if (!c->Query(std::string("SELECT ") + kCallColumns + " FROM calls WHERE id > ?1 ORDER BY id LIMIT ?2",
                {after_id, static_cast<long long>(limit)}, [&](sqlite3_stmt* s) { calls.push_back(ReadCall(s)); })) {
    return {false, false, file_ + ": cannot read: " + c->Error()};
  }
  return outcome;
}

HistoryReader::Outcome HistoryReader::LastCallId(long long& id) const {
  id = 0;
  std::unique_ptr<Connection> c;
  Outcome outcome = Open(c);
  if (!c) return outcome;
  // On an empty table max(id) gives one row holding NULL, which reads as 0, so CallsAfter can
  // start from it.
  if (!c->Query("SELECT max(id) FROM calls", {}, [&](sqlite3_stmt* s) { id = sqlite3_column_int64(s, 0); })) {
    return {false, false, file_ + ": cannot read: " + c->Error()};
  }
  return outcome;
}

// Merges three sources by line name: the lines table, the names found in calls, and the ringing
// table. The order counts, because the ringing step looks at the state that the lines table
// supplied.
HistoryReader::Outcome HistoryReader::Now(std::vector<LineNow>& lines) const {
  lines.clear();
  std::unique_ptr<Connection> c;
  Outcome outcome = Open(c);
  if (!c) return outcome;
  auto failed = [&] { return Outcome{false, false, file_ + ": cannot read: " + c->Error()}; };
  std::map<std::string, LineNow> by_name;
  const std::time_t now = clock_();
  if (c->has_lines) {
    const bool read = c->Query(
        "SELECT line, state, since, updated, forwarding, answer_beep_hangup, exit_code FROM lines", {},
        [&](sqlite3_stmt* s) {
          LineNow line;
          line.line = Text(s, 0);
          line.state = Text(s, 1);
          line.since = OptionalText(s, 2);
          line.updated = OptionalText(s, 3);
          line.forwarding = OptionalText(s, 4);
          line.answer_beep_hangup = OptionalText(s, 5);
          if (sqlite3_column_type(s, 6) != SQLITE_NULL) line.exit_code = sqlite3_column_int64(s, 6);
          const std::optional<std::time_t> updated = line.updated ? ParseLocalTime(*line.updated) : std::nullopt;
          // The stored state is not enough, since a program that died leaves "monitoring" behind.
          // With a limit of 150, a heartbeat 149 seconds old still counts and one of 150 does not;
          // a missing or unreadable time means not monitoring.
          line.monitoring = line.state == "monitoring" && updated && now - *updated < kHeartbeatSeconds;
          by_name[line.line] = line;
        });
    if (!read) return failed();
  }
  {
    // The lines the calls name, read on from where the last look ended.
    std::lock_guard<std::mutex> lock(lines_mutex_);
    // The lock covers the queries as well as the copying below, because the set of names and the
    // id it reaches up to must change together.
    long long last = 0;
    if (!c->Query("SELECT max(id) FROM calls", {}, [&](sqlite3_stmt* s) { last = sqlite3_column_int64(s, 0); })) {
      return failed();
    }
    if (last < call_lines_to_) {
      // Another file, or rows taken away: read them all again.
      call_lines_.clear();
      call_lines_to_ = 0;
    }
    // With names gathered up to id 100 and a highest id of 103, just 101 to 103 are read. A row
    // committed after the highest id was taken lies above the bound and waits for the next look.
    if (last > call_lines_to_) {
      if (!c->Query("SELECT DISTINCT line FROM calls WHERE id > ?1 AND id <= ?2", {call_lines_to_, last},
                    [&](sqlite3_stmt* s) { call_lines_.insert(Text(s, 0)); })) {
        return failed();
      }
      // Moved on only after a successful read. After a failure the same rows are read again, which
      // does no harm because the names are a set.
      call_lines_to_ = last;
    }
    for (const std::string& name : call_lines_) {
      // A line already known from the lines table keeps its state; this adds those known from
      // their calls alone.
      if (by_name.count(name) == 0) by_name[name].line = name;
    }
  }
  if (c->has_ringing) {
    const bool read = c->Query("SELECT line, since, number, name, source FROM ringing", {}, [&](sqlite3_stmt* s) {
      const std::string name = Text(s, 0);
      // Makes an entry when the line appears in neither of the other sources, so a ringing line is
      // shown even before its first call is stored.
      LineNow& line = by_name[name];
      line.line = name;
      // A row left behind by a TELVIG that stopped rings no more.
      if (line.state == "stopped") return;
      line.ringing = Ringing{Text(s, 1), Text(s, 2), Text(s, 3), Text(s, 4)};
    });
    if (!read) return failed();
  }
  // The map hands the lines over sorted by name, so their order stays the same from one look to
  // the next.
  for (auto& [name, line] : by_name) lines.push_back(std::move(line));
  return outcome;
}

HistoryReader::Outcome HistoryReader::Plots(const std::string& end_day, PlotData& data) const {
  data = {};
  std::optional<std::time_t> end = ParseLocalTime(end_day + "T12:00:00");
  // An empty or unreadable end day falls back to today by the reader's clock.
  if (!end) end = clock_();
  std::map<std::string, std::size_t> index;
  for (int back = kPlotDays - 1; back >= 0; --back) {
    std::tm tm{};
    localtime_r(&*end, &tm);
    // Counts back in calendar days and lets mktime put the date right: 3 March less 5 is day -2,
    // which becomes 26 February in a common year. Subtracting 24-hour steps could miss a day where
    // the clocks change, and noon keeps clear of changes around midnight.
    tm.tm_mday -= back;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    std::mktime(&tm);
    index[DayText(tm)] = data.days.size();
    data.days.push_back(DayText(tm));
  }
  // Sized before the history is opened, so a missing one still gives 30 empty days. It must not be
  // resized later, as day_counts points into it.
  data.per_day.resize(data.days.size());
  std::unique_ptr<Connection> c;
  Outcome outcome = Open(c);
  if (!c) return outcome;
  // The rows counted here, not grouped by SQLite: grouping by a part of
  // the time sorts every row of the 30 days in a temporary tree, ten times
  // slower than this walk along calls_by_time.
  std::map<std::string, long long>* day_counts = nullptr;
  // The day day_counts belongs to. Rows of one day come together along the time index, so the map
  // is searched about once a day; rows in another order would still be counted rightly.
  std::string day_of_last;
  const bool read = c->Query(
      "SELECT time, pattern, answering_machine FROM calls WHERE time >= ?1 AND time < ?2",
      {data.days.front() + "T", data.days.back() + "U"}, [&](sqlite3_stmt* s) {
        const auto* time = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        // Thirteen bytes reach through the hour, as in "2024-05-06T07"; anything shorter would
        // make the reads below run past the text.
        if (time == nullptr || sqlite3_column_bytes(s, 0) < 13) return;
        if (day_counts == nullptr || day_of_last.compare(0, 10, time, 10) != 0) {
          day_of_last.assign(time, 10);
          const auto day = index.find(day_of_last);
          // Text such as "2024-02-30T" can fall inside the range without being a real day. Such a
          // row is skipped, and the null pointer forces a new search at the next row.
          day_counts = day == index.end() ? nullptr : &data.per_day[day->second];
          if (day_counts == nullptr) return;
        }
        // The three patterns without a string made for each row.
        const auto* pattern = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        const int length = sqlite3_column_bytes(s, 1);
        static const std::string kNames[] = {"LL", "SS", "SL"};
        const std::string* name = nullptr;
        for (const std::string& known : kNames) {
          if (length == 2 && pattern != nullptr && known.compare(0, 2, pattern, 2) == 0) name = &known;
        }
        if (name != nullptr) {
          ++(*day_counts)[*name];
        } else {
          // Takes the slower way for the rest: a padded " LL" is trimmed and lands in the same
          // count as "LL", and NULL is counted under an empty name.
          ++(*day_counts)[Trim(Text(s, 1))];
        }
        const int hour = (time[11] - '0') * 10 + (time[12] - '0');
        // Characters that are not digits can give an hour out of range, which would index outside
        // by_hour. Such a call is still counted in the day and the total, so the hours may add up
        // to less than calls.
        if (hour >= 0 && hour < 24) ++data.by_hour[hour];
        ++data.calls;
        if (sqlite3_column_int(s, 2) != 0) ++data.answering_machine;
      });
  if (!read) return {false, false, file_ + ": cannot read: " + c->Error()};
  return outcome;
}

}  // namespace tv::web
