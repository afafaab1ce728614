#pragma once
// The call history (TELVIGIL_HISTORY): an SQLite database in WAL mode
// beside the DOS log, for programs that look back over many calls. One
// row per call, the events with their facts, and a row per line while a
// call rings.
//
// A write never waits long (a short busy timeout) and never throws: it
// answers with what went wrong, and the next write opens the file afresh
// and tries again. Every value goes in as a bound parameter.

#include <string>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;

namespace tv::store {

// PRAGMA user_version of the schema this program writes.
inline constexpr int kSchemaVersion = 2;

// A bound parameter.
using Value = std::variant<std::string, long long>;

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
