/*
 * Builds call histories in SQLite files and runs a web server over them inside the test process.
 * The writers each open a connection of their own, commit and close it, so a running server sees
 * their changes as those of another program. RunningServer binds, serves on its own thread, and
 * stops when destroyed. The last functions pick row ids, the form token and the cookie out of what
 * the server answered.
 */
#include "tests/web/web_fixture.h"

#include "telvig/store/history_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <regex>
#include <stdexcept>

namespace tv::web::testing {
namespace {

struct Db {
  sqlite3* db = nullptr;
  explicit Db(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    // Waits up to 2 s for a lock held by another connection, such as the server's, before giving
    // up.
    sqlite3_busy_timeout(db, 2000);
  }
  ~Db() { sqlite3_close(db); }
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // The message belongs to SQLite, so it is copied before being freed.
      const std::string text = error == nullptr ? "?" : error;
      sqlite3_free(error);
      throw std::runtime_error(sql + ": " + text);
    }
  }
  // Binds every value as text, texts[0] to ?1 and so on. SQLite converts it where a column's
  // declared type asks for a number.
  void Insert(const char* sql, const std::vector<std::string>& texts) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    for (std::size_t i = 0; i < texts.size(); ++i) {
      sqlite3_bind_text(s, static_cast<int>(i) + 1, texts[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    const int rc = sqlite3_step(s);
    // Finalised before the check, so that the throw leaves no open statement, which would keep
    // sqlite3_close from closing the connection.
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  }
  void Call(const StoreCall& c) {
    Insert("INSERT INTO calls (time, pattern, bursts, rings, answering_machine, taken, number, name, source, line)"
           " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
           {c.time, c.pattern, std::to_string(c.bursts), std::to_string(c.rings), c.machine ? "1" : "0", c.taken,
            c.number, c.name, c.source, c.line});
  }
};

std::string Iso(std::time_t time) {
  std::tm tm{};
  localtime_r(&time, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return text;
}

}  // namespace

void MakeStore(const std::string& path, int version, const std::vector<StoreCall>& calls,
               const std::vector<StoreLine>& lines, const std::vector<StoreRinging>& ringing) {
  // The side files go too, so that no log of an earlier database is left beside the new one.
  for (const char* end : {"", "-wal", "-shm", "-journal"}) unlink((path + end).c_str());
  Db db(path);
  // Must come before BEGIN: SQLite cannot switch to WAL inside a transaction.
  db.Exec("PRAGMA journal_mode=WAL");
  db.Exec("BEGIN");
  // The schema steps build on each other, so they run in order from 1. Being in the same
  // transaction as the rows, they reach a watching server all at once.
  for (int v = 1; v <= version; ++v) db.Exec(store::SchemaStep(v));
  db.Exec("PRAGMA user_version=" + std::to_string(version));
  for (const StoreCall& call : calls) db.Call(call);
  for (const StoreLine& l : lines) {
    // The exit code is bound as text like the rest: CAST makes it an integer again, and NULLIF
    // stores NULL for a line that has none.
    db.Insert("INSERT INTO lines (line, state, pid, since, updated, forwarding, answer_beep_hangup, exit_code)"
              " VALUES (?1, ?2, 4242, ?3, ?4, ?5, ?6, CAST(NULLIF(?7, '') AS INTEGER))",
              {l.line, l.state, l.since, l.updated, l.forwarding, l.answer_beep_hangup,
               l.exit_code ? std::to_string(*l.exit_code) : ""});
  }
  for (const StoreRinging& r : ringing) {
    db.Insert("INSERT INTO ringing (line, since, number, name, source) VALUES (?1, ?2, ?3, ?4, ?5)",
              {r.line, r.since, r.number, r.name, r.source});
  }
  db.Exec("COMMIT");
}

void AddCall(const std::string& path, const StoreCall& call) {
  Db db(path);
  // Takes the write lock at the start, so any waiting happens here. The new call and the cleared
  // ringing row then become visible together; if a statement throws, closing the connection rolls
  // both back.
  db.Exec("BEGIN IMMEDIATE");
  db.Call(call);
  db.Insert("DELETE FROM ringing WHERE line = ?1", {call.line});
  db.Exec("COMMIT");
}

void SetRinging(const std::string& path, const StoreRinging& r) {
  Db db(path);
  db.Insert("INSERT OR REPLACE INTO ringing (line, since, number, name, source) VALUES (?1, ?2, ?3, ?4, ?5)",
            {r.line, r.since, r.number, r.name, r.source});
}

void AddManyCalls(const std::string& path, int count, std::time_t last, int step) {
  Db db(path);
  db.Exec("BEGIN");
  static const char* kPatterns[] = {"LL", "SS", "SL"};
  for (int i = 0; i < count; ++i) {
    StoreCall call;
    // Counts back from the last call: with 1,000 calls 900 s apart, the first is 999 * 900 s
    // before `last` and the final one exactly at it, so calls are inserted oldest first.
    call.time = Iso(last - static_cast<std::time_t>(count - 1 - i) * step);
    call.pattern = kPatterns[i % 3];
    call.bursts = 1 + i % 6;
    call.rings = call.bursts;
    call.machine = i % 4 == 0;
    call.taken = i % 10 == 0 ? "blocked" : "";
    // Everything follows from i, so runs are repeatable. Call 7 is "SS" with 2 bursts from
    // 5551007, and call 507 has the same number and name, since 500 callers take turns.
    call.number = "555" + std::to_string(1000 + i % 500);
    call.name = "Caller " + std::to_string(i % 500);
    db.Call(call);
  }
  db.Exec("COMMIT");
}

std::time_t FixedNow() { return *ParseLocalTime("2026-12-14T12:00:00"); }

Options TestOptions(const std::string& history, const std::string& callers) {
  Options options;
  options.host = "127.0.0.1";
  // Port 0 lets the system choose a free one; RunningServer::port() tells which.
  options.port = 0;
  options.history = history;
  options.callers = callers;
  return options;
}

RunningServer::RunningServer(Options options, std::function<std::time_t()> clock, int keepalive_s) {
  ServerSettings settings;
  settings.keepalive_s = keepalive_s;
  settings.options = std::move(options);
  settings.clock = std::move(clock);
  server_ = std::make_unique<WebServer>(settings);
  // Binding comes before the thread starts, so the port is known once the constructor returns and
  // a failure is thrown to the test itself.
  const std::string failed = server_->Bind();
  if (!failed.empty()) throw std::runtime_error(failed);
  thread_ = std::thread([this] { server_->Serve(); });
}

RunningServer::~RunningServer() {
  // Stop first, or the join would wait on a server still serving; the join must end before server_
  // is destroyed, because the thread uses it.
  server_->Stop();
  thread_.join();
}

std::unique_ptr<httplib::Client> RunningServer::Client() const {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port());
  client->set_read_timeout(5, 0);
  return client;
}

std::vector<long long> RowIds(const std::string& html, const std::string& table_id) {
  std::vector<long long> ids;
  const std::size_t start = html.find("<table id=\"" + table_id + "\"");
  if (start == std::string::npos) return ids;
  // Cuts the page down to this one table, so that call rows of other tables are not counted.
  const std::size_t end = html.find("</table>", start);
  const std::string table = html.substr(start, end - start);
  static const std::regex kRow(R"re(<tr class="call" data-id="(\d+)")re");
  for (auto it = std::sregex_iterator(table.begin(), table.end(), kRow); it != std::sregex_iterator(); ++it) {
    ids.push_back(std::stoll((*it)[1]));
  }
  return ids;
}

std::string CsrfOf(const std::string& html) {
  static const std::regex kCsrf(R"re(name="csrf" value="([0-9a-f]*)")re");
  std::smatch match;
  return std::regex_search(html, match, kCsrf) ? match[1].str() : "";
}

std::string CookieOf(const httplib::Result& result) {
  if (!result) return "";
  const std::string header = result->get_header_value("Set-Cookie");
  // Drops the attributes: "a=b; Path=/" gives "a=b". Without a semicolon, find returns npos and
  // the whole header is kept.
  return header.substr(0, header.find(';'));
}

}  // namespace tv::web::testing
