#pragma once
// What the tests of telvigil-web share: a history made directly with
// SQLite in TELVIG's schema (version 2, or 3 with the lines table), a
// server listening on a free port in the test's process, and readers of
// what the pages say (the ids of the call rows, a form's session token).

#include <httplib.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "web/history.h"
#include "web/server.h"

namespace tv::web::testing {

struct StoreCall {
  std::string time, pattern;
  int bursts = 1, rings = 1;
  bool machine = false;
  std::string taken, number, name, source = "ri", line = "kitchen";
};

struct StoreLine {
  std::string line, state, since, updated, forwarding, answer_beep_hangup;
  std::optional<long long> exit_code;
};

struct StoreRinging {
  std::string line, since, number, name, source = "ri";
};

// Makes the file anew: version 2 without lines, 3 with them.
void MakeStore(const std::string& path, int version, const std::vector<StoreCall>& calls,
               const std::vector<StoreLine>& lines = {}, const std::vector<StoreRinging>& ringing = {});
// One more call, written as TELVIG writes it (its own connection, one
// transaction, the line's ringing row cleared).
void AddCall(const std::string& path, const StoreCall& call);
void SetRinging(const std::string& path, const StoreRinging& ringing);
// Many calls in one transaction, `step` seconds apart, the last at `last`.
void AddManyCalls(const std::string& path, int count, std::time_t last, int step);

// The fixed time the tests' server takes for now.
std::time_t FixedNow();  // 2026-12-14T12:00:00 local

class RunningServer {
 public:
  explicit RunningServer(Options options, std::function<std::time_t()> clock = FixedNow, int keepalive_s = 15);
  ~RunningServer();
  int port() const { return server_->port(); }
  std::unique_ptr<httplib::Client> Client() const;

 private:
  std::unique_ptr<WebServer> server_;
  std::thread thread_;
};

Options TestOptions(const std::string& history, const std::string& callers = "");

// The data-id of each row of the table with this id, in order.
std::vector<long long> RowIds(const std::string& html, const std::string& table_id);
// The value of the first hidden csrf field; "" none.
std::string CsrfOf(const std::string& html);
// "name=value" of the Set-Cookie header; "" none.
std::string CookieOf(const httplib::Result& result);

}  // namespace tv::web::testing
