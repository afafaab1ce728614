#pragma once
// The call history (TELVIGIL_HISTORY): an SQLite database in WAL mode
// beside the DOS log, for programs that look back over many calls. One
// row per call, the events with their facts, a row per line while a call
// rings, and a row per line saying whether TELVIG monitors it.
//
// A write never waits long (a short busy timeout) and never throws: it
// answers with what went wrong, and the next write opens the file afresh
// and tries again. Every value goes in as a bound parameter.

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;

namespace tv::store {

// PRAGMA user_version of the schema this program writes.
inline constexpr int kSchemaVersion = 3;

// The SQL that takes a file from schema version - 1 to version
// (1 ... kSchemaVersion), as Open runs it; readers' tests make their files
// with it.
const char* SchemaStep(int version);

// A bound parameter; monostate binds NULL.
using Value = std::variant<std::string, long long, std::monostate>;

struct CallRow {
  std::string time;  // ISO 8601 local time, "1996-07-04T14:05:10"
  std::string pattern;
  int bursts = 0;
  int rings = 0;
  bool answering_machine = false;
  std::string taken;  // "", "three-way", "answer-beep-hangup", "blocked"
  std::string number, name;  // UTF-8; "" when unknown
  std::string source;        // the ring source; "log" for a call read from a DOS log
};

struct EventRow {
  std::string time;
  std::string event;  // "forwarding", "notify", "wakeup", "abort" ...
  std::vector<std::pair<std::string, std::string>> facts;  // "forwarding" = "on" ...
};

struct Ringing {
  std::string since;  // when the call began ringing
  std::string number, name, source;
};

// What the line's monitor is doing, for a page that shows it.
struct LineRow {
  std::string state;    // "monitoring" or "stopped"
  std::string since;    // when monitoring began
  std::string updated;  // now: the time of this write
  std::string forwarding;          // "" (not used), "on", "off"
  std::string answer_beep_hangup;  // today's hours, "22:00-23:30"; "" none
  std::optional<int> exit_code;    // once stopped, when the program ended with one
};

// The instance name: TELVIGIL_LINE, or the host name when that is empty.
std::string LineName(const std::string& setting);

class HistoryStore {
 public:
  HistoryStore(std::string file, std::string line);
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  const std::string& file() const { return file_; }
  const std::string& line() const { return line_; }

  // Each returns "" when written, else what went wrong, e.g.
  // "history.db: database is locked".
  // Opens the file (creating it), brings an older schema up to date, and
  // refuses a newer one without changing the file.
  std::string Open();
  // The call, and the line's ringing row cleared, in one transaction.
  std::string AddCall(const CallRow& call);
  std::string AddEvent(const EventRow& event);
  std::string SetRinging(const Ringing& ringing);
  std::string ClearRinging();
  // The line's row, with this process's id.
  std::string SetLine(const LineRow& row);
  // The heartbeat: only the row's `updated`.
  std::string TouchLine(const std::string& updated);
  // Calls read from a DOS log, in one transaction; a call already imported
  // (same time, pattern, bursts, caller and line) is not added twice.
  // `added` counts the new rows.
  std::string ImportCalls(const std::vector<CallRow>& calls, int& added);

 private:
  std::string Fail(const std::string& what);
  std::string Transaction(const std::vector<std::pair<const char*, std::vector<Value>>>& steps);

  std::string file_;
  std::string line_;
  sqlite3* db_ = nullptr;
  int wal_frames_ = 0;  // in the write-ahead log since the last checkpoint
};

}  // namespace tv::store
