#include "telvig/store/history_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <climits>

namespace tv::store {
namespace {

// Long enough for a reader's checkpoint, short enough that a ring is
// never missed while another program holds the file.
constexpr int kBusyTimeoutMs = 50;

// The schema, one step per version: step i takes user_version i to i + 1.
const char* const kMigrations[kSchemaVersion] = {
    // 1: the calls and the events.
    "CREATE TABLE calls (id INTEGER PRIMARY KEY, time TEXT NOT NULL, pattern TEXT NOT NULL,"
    " bursts INTEGER NOT NULL, rings INTEGER NOT NULL, answering_machine INTEGER NOT NULL,"
    " taken TEXT NOT NULL, number TEXT NOT NULL, name TEXT NOT NULL, source TEXT NOT NULL,"
    " line TEXT NOT NULL);"
    "CREATE TABLE events (id INTEGER PRIMARY KEY, time TEXT NOT NULL, event TEXT NOT NULL,"
    " line TEXT NOT NULL);"
    "CREATE TABLE event_facts (event_id INTEGER NOT NULL REFERENCES events(id), name TEXT NOT NULL,"
    " value TEXT NOT NULL);",
    // 2: the call ringing now, and the indexes a reader pages and filters by.
    "CREATE TABLE ringing (line TEXT PRIMARY KEY, since TEXT NOT NULL, number TEXT NOT NULL,"
    " name TEXT NOT NULL, source TEXT NOT NULL);"
    "CREATE INDEX calls_by_time ON calls(time);"
    "CREATE INDEX calls_by_number ON calls(number);"
    "CREATE INDEX events_by_time ON events(time);"
    "CREATE INDEX event_facts_by_event ON event_facts(event_id);",
    // 3: what each line's monitor is doing.
    "CREATE TABLE lines (line TEXT PRIMARY KEY, state TEXT NOT NULL, pid INTEGER NOT NULL,"
    " since TEXT NOT NULL, updated TEXT NOT NULL, forwarding TEXT NOT NULL,"
    " answer_beep_hangup TEXT NOT NULL, exit_code INTEGER);",
};

struct Statement {
  sqlite3_stmt* handle = nullptr;
  ~Statement() { sqlite3_finalize(handle); }
};

// Runs one statement with its values bound; SQLITE_DONE or SQLITE_ROW when
// it went well.
int Run(sqlite3* db, const char* sql, const std::vector<Value>& values, long long* first_column = nullptr) {
  Statement s;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s.handle, nullptr);
  if (rc != SQLITE_OK) return rc;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int at = static_cast<int>(i) + 1;
    if (const auto* text = std::get_if<std::string>(&values[i])) {
      rc = sqlite3_bind_text(s.handle, at, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    } else if (std::holds_alternative<std::monostate>(values[i])) {
      rc = sqlite3_bind_null(s.handle, at);
    } else {
      rc = sqlite3_bind_int64(s.handle, at, std::get<long long>(values[i]));
    }
    if (rc != SQLITE_OK) return rc;
  }
  rc = sqlite3_step(s.handle);
  if (rc == SQLITE_ROW && first_column != nullptr) *first_column = sqlite3_column_int64(s.handle, 0);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::vector<Value> CallValues(const CallRow& call, const std::string& line) {
  return {call.time, call.pattern, static_cast<long long>(call.bursts), static_cast<long long>(call.rings),
          static_cast<long long>(call.answering_machine ? 1 : 0), call.taken, call.number, call.name,
          call.source, line};
}

// Frames in the write-ahead log before it is copied back into the file.
constexpr int kCheckpointFrames = 1000;

int CountFrames(void* frames, sqlite3*, const char*, int count) {
  *static_cast<int*>(frames) = count;
  return SQLITE_OK;
}

constexpr const char* kInsertCall =
    "INSERT INTO calls (time, pattern, bursts, rings, answering_machine, taken, number, name, source, line)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";

}  // namespace

const char* SchemaStep(int version) {
  return version >= 1 && version <= kSchemaVersion ? kMigrations[version - 1] : "";
}

std::string LineName(const std::string& setting) {
  if (!setting.empty()) return setting;
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
  return host;
}

HistoryStore::HistoryStore(std::string file, std::string line) : file_(std::move(file)), line_(std::move(line)) {}

HistoryStore::~HistoryStore() { sqlite3_close_v2(db_); }

std::string HistoryStore::Fail(const std::string& what) {
  std::string text = file_ + ": " + what;
  if (db_ != nullptr) {
    text += std::string(": ") + sqlite3_errmsg(db_);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // Opened afresh next time: the file may have been mended or replaced.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  return text;
}

std::string HistoryStore::Open() {
  if (db_ != nullptr) return "";
  if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    return Fail("cannot open");
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // The write-ahead log and its index stay when TELVIG closes the file: a
  // reader without write access to the folder (the page's own user) cannot
  // make them, and without them cannot read the file at all.
  int persist = 1;
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  // The version is read before anything is written, so that a newer file
  // is left exactly as it is.
  long long version = 0;
  if (Run(db_, "PRAGMA user_version", {}, &version) != SQLITE_OK) return Fail("cannot read");
  if (version > kSchemaVersion) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return file_ + ": history schema version " + std::to_string(version) + " is newer than this TELVIG's (" +
           std::to_string(kSchemaVersion) + "); the file is left as it is";
  }
  if (Run(db_, "PRAGMA journal_mode=WAL", {}) != SQLITE_OK) return Fail("cannot switch to WAL");
  // A power cut may cost the last calls here; the DOS log has them.
  if (Run(db_, "PRAGMA synchronous=NORMAL", {}) != SQLITE_OK) return Fail("cannot set up");
  // The log is copied back after a call has ended (AddCall), never while
  // one rings: SetRinging writes between two bursts.
  if (Run(db_, "PRAGMA wal_autocheckpoint=0", {}) != SQLITE_OK) return Fail("cannot set up");
  sqlite3_wal_hook(db_, CountFrames, &wal_frames_);
  if (version == kSchemaVersion) return "";
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return Fail("cannot update");
  // Read again inside the transaction: another TELVIG may have updated it.
  if (Run(db_, "PRAGMA user_version", {}, &version) != SQLITE_OK) return Fail("cannot read");
  for (long long v = version; v < kSchemaVersion; ++v) {
    if (sqlite3_exec(db_, kMigrations[v], nullptr, nullptr, nullptr) != SQLITE_OK) return Fail("cannot update");
  }
  const std::string set_version = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
  if (sqlite3_exec(db_, set_version.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Fail("cannot update");
  }
  return "";
}

std::string HistoryStore::Transaction(const std::vector<std::pair<const char*, std::vector<Value>>>& steps) {
  if (std::string failed = Open(); !failed.empty()) return failed;
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return Fail("cannot write");
  for (const auto& [sql, values] : steps) {
    if (Run(db_, sql, values) != SQLITE_OK) return Fail("cannot write");
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return Fail("cannot write");
  return "";
}

std::string HistoryStore::AddCall(const CallRow& call) {
  std::string failed =
      Transaction({{kInsertCall, CallValues(call, line_)}, {"DELETE FROM ringing WHERE line = ?1", {line_}}});
  if (failed.empty() && wal_frames_ >= kCheckpointFrames) {
    // Passive: a reader in the way only puts it off to a later call.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }
  return failed;
}

std::string HistoryStore::AddEvent(const EventRow& event) {
  std::vector<std::pair<const char*, std::vector<Value>>> steps;
  steps.push_back({"INSERT INTO events (time, event, line) VALUES (?1, ?2, ?3)", {event.time, event.event, line_}});
  // Inside the transaction the newest event is this one.
  for (const auto& [name, value] : event.facts) {
    steps.push_back({"INSERT INTO event_facts (event_id, name, value) VALUES ((SELECT max(id) FROM events), ?1, ?2)",
                     {name, value}});
  }
  return Transaction(steps);
}

std::string HistoryStore::SetRinging(const Ringing& ringing) {
  return Transaction({{"INSERT OR REPLACE INTO ringing (line, since, number, name, source) VALUES (?1, ?2, ?3, ?4, ?5)",
                       {line_, ringing.since, ringing.number, ringing.name, ringing.source}}});
}

std::string HistoryStore::ClearRinging() {
  return Transaction({{"DELETE FROM ringing WHERE line = ?1", {line_}}});
}

std::string HistoryStore::SetLine(const LineRow& row) {
  std::vector<Value> values{line_,          row.state,  static_cast<long long>(getpid()), row.since,
                            row.updated,    row.forwarding, row.answer_beep_hangup,        std::monostate{}};
  if (row.exit_code) values.back() = static_cast<long long>(*row.exit_code);
  return Transaction({{"INSERT OR REPLACE INTO lines (line, state, pid, since, updated, forwarding, answer_beep_hangup,"
                       " exit_code) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                       values}});
}

std::string HistoryStore::TouchLine(const std::string& updated) {
  return Transaction({{"UPDATE lines SET updated = ?1 WHERE line = ?2", {updated, line_}}});
}

std::string HistoryStore::ImportCalls(const std::vector<CallRow>& calls, int& added) {
  added = 0;
  if (std::string failed = Open(); !failed.empty()) return failed;
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return Fail("cannot write");
  for (const CallRow& call : calls) {
    long long present = 0;
    const std::vector<Value> values = CallValues(call, line_);
    if (Run(db_,
            "SELECT count(*) FROM calls WHERE time = ?1 AND pattern = ?2 AND bursts = ?3 AND number = ?7"
            " AND name = ?8 AND source = ?9 AND line = ?10",
            values, &present) != SQLITE_OK) {
      return Fail("cannot read");
    }
    if (present > 0) continue;
    if (Run(db_, kInsertCall, values) != SQLITE_OK) return Fail("cannot write");
    ++added;
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return Fail("cannot write");
  return "";
}

}  // namespace tv::store
