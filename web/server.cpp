/*
 * Serves the history pages, the screening editor, a JSON API and a live event stream from one HTTP
 * server. Requests pass Admit before their handler, and a posted screening change must also carry
 * its session's form token. Serve starts a watcher thread that looks for history changes and
 * publishes them to the EventHub, from which each open stream takes what lies past its own cursor.
 * Sessions, kept in memory under sessions_mutex, hold the form token and a one-time message; in
 * token mode, having one means being logged in. The order of use is Bind, then Serve, which
 * blocks, then Stop from another thread.
 */
#include "web/server.h"

#include <arpa/inet.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include <httplib.h>

#include "web/api.h"
#include "web/assets.h"
#include "web/change_watch.h"
#include "web/history.h"
#include "web/pages.h"
#include "web/screening_file.h"

namespace tv::web {
namespace {

// Workers for the connections: each open event stream keeps one.
constexpr int kWorkers = 64;
// Kept below kWorkers because a stream holds its worker for as long as it is open: 40 streams
// leave 24 workers for pages and API calls.
constexpr int kMostStreams = 40;
constexpr std::size_t kMostSessions = 1000;
constexpr int kLatestOnNow = 10;
// The refusal texts in ApiCalls and Filter spell out 500, 64 and 100, so a change here needs a
// change there.
constexpr int kMostLimit = 500;
constexpr std::size_t kMostNumber = 64, kMostName = 100;
// A stream looks this often whether its reader is still there.
constexpr auto kStreamLook = std::chrono::seconds(1);

// With 'self' for scripts and styles, inline ones do not run and the pages depend on /app.js and
// /app.css. connect-src is what allows a page's script to open /api/events.
constexpr const char* kSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

// Two hex digits for each byte, so 32 bytes give 64 characters. getrandom may be interrupted or
// deliver fewer bytes than asked, hence the loop that goes on from done.
std::string RandomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = getrandom(raw.data() + done, bytes - done, 0);
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  static const char* kHex = "0123456789abcdef";
  std::string hex;
  // Read as unsigned char so that the shift gives an index from 0 to 15: the byte 0xa7 becomes
  // "a7".
  for (unsigned char c : raw) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  return hex;
}

// Walks "a=1; b=2" part by part and returns the first value whose name matches exactly. Only the
// first "=" divides a part, so a value may hold more of them.
std::string Cookie(const httplib::Request& req, const std::string& name) {
  const std::string header = req.get_header_value("Cookie");
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find(';', at);
    if (end == std::string::npos) end = header.size();
    std::string part = header.substr(at, end - at);
    at = end + 1;
    const std::size_t first = part.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    part = part.substr(first);
    const std::size_t equals = part.find('=');
    if (equals != std::string::npos && part.substr(0, equals) == name) return part.substr(equals + 1);
  }
  return "";
}

// The form fields of a posted body (application/x-www-form-urlencoded).
httplib::Params FormFields(const httplib::Request& req) {
  httplib::Params fields;
  httplib::detail::parse_query_text(req.body, fields);
  return fields;
}

// A missing field and an empty one both read as "". Where the difference matters, as for "was" and
// "index", the caller asks fields.count first.
std::string Field(const httplib::Params& fields, const std::string& name) {
  const auto found = fields.find(name);
  return found == fields.end() ? "" : found->second;
}

// Eighteen digits always fit a long long, so stoll cannot throw. "0" and "-5" are refused, while
// "007" is 7.
std::optional<long long> PositiveNumber(const std::string& text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const long long value = std::stoll(text);
  if (value <= 0) return std::nullopt;
  return value;
}

// "localhost:8080" gives "localhost" and "[::1]:8080" gives "::1". A bare "::1" has more than one
// colon, so nothing is cut from it.
std::string HostName(std::string host) {
  if (!host.empty() && host.front() == '[') return host.substr(1, host.find(']') - 1);
  const std::size_t colon = host.rfind(':');
  if (colon != std::string::npos && host.find(':') == colon) host = host.substr(0, colon);
  return host;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The events a stream sends, in order; the last few are kept for the
// streams still writing the ones before.
class EventHub {
 public:
  // Builds the finished event-stream text once for all streams. The blank line ends the event, so
  // data has to be a single line.
  void Publish(const std::string& name, const std::string& data) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back({++sequence_, "event: " + name + "\ndata: " + data + "\n\n"});
      while (events_.size() > 256) events_.pop_front();
    }
    wake_.notify_all();
  }
  // Lasting: stopped_ is not reset, so waiting and later calls of Next return false and their
  // streams end.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_all();
  }
  // A new stream takes this as its cursor and so gets only events published afterwards.
  long long sequence() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sequence_;
  }
  // The events after `cursor` (moved on), waiting up to `wait` for one;
  // false once stopped.
  bool Next(long long& cursor, std::chrono::steady_clock::duration wait, std::string& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before sleeping too, so an event published between two calls of Next
    // is picked up at once.
    wake_.wait_for(lock, wait, [&] { return stopped_ || sequence_ > cursor; });
    if (stopped_) return false;
    for (const auto& [sequence, text] : events_) {
      // Several waiting events are joined into one write.
      if (sequence > cursor) out += text;
    }
    // The cursor jumps to the newest number even if older events were already dropped; a stream
    // more than 256 behind goes on without them.
    cursor = sequence_;
    // True with out still empty means that the wait ran out, which gives the stream its turn to
    // look at the connection.
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<long long, std::string>> events_;
  long long sequence_ = 0;
  bool stopped_ = false;
};

struct Session {
  std::string csrf;
  std::string flash;  // said once on the next page
  // A steady clock, so setting the system time does not change which session counts as the oldest.
  std::chrono::steady_clock::time_point used;
};

}  // namespace

// The loop runs through all of a and gathers differences instead of stopping at the first, so the
// time taken does not tell how many leading characters were right. With unequal lengths a is
// compared with itself, which keeps the indexes in range, and differ is already 1.
bool SameSecret(const std::string& a, const std::string& b) {
  unsigned char differ = a.size() == b.size() ? 0 : 1;
  const std::string& other = a.size() == b.size() ? b : a;
  for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ other[i]);
  return differ == 0;
}

struct WebServer::Impl {
  // Stands before reader and watch because members are built in declaration order and both take
  // their arguments from it.
  ServerSettings settings;
  HistoryReader reader;
  httplib::Server http;
  EventHub hub;
  ChangeWatch watch;
  std::thread watcher;
  std::atomic<bool> stopping{false};
  // Together with stopping this settles a Stop that arrives while Serve is starting; see the order
  // in Serve.
  std::atomic<bool> serving{false};
  std::atomic<int> streams{0};
  int bound_port = -1;
  // Guards the map and the sessions in it. SessionOf and NewSession lock it themselves and it is
  // not recursive, so call them before taking it, as Csrf and FormTokenGood do.
  std::mutex sessions_mutex;
  std::map<std::string, Session> sessions;

  explicit Impl(ServerSettings s)
      : settings(std::move(s)),
        reader(settings.options.history, settings.clock),
        watch(settings.options.history, settings.poll_ms) {}

  bool token_mode() const { return !settings.options.token.empty(); }
  // The two modes use different cookie names, so a cookie from one mode is not looked up in the
  // other.
  const char* session_cookie() const { return token_mode() ? "telvigil_token" : "telvigil_session"; }
  PageFrame frame() const { return {settings.options.history}; }

  // --- sessions -----------------------------------------------------------

  // The session of the request's cookie; "" none.
  std::string SessionOf(const httplib::Request& req) {
    const std::string id = Cookie(req, session_cookie());
    if (id.empty()) return "";
    std::lock_guard<std::mutex> lock(sessions_mutex);
    // Goes through the sessions with SameSecret rather than looking the id up in the map, whose
    // ordinary comparison would stop at the first differing character.
    for (auto& [key, session] : sessions) {
      if (SameSecret(key, id)) {
        // Marks the session as in use, which keeps it from being the one NewSession drops when the
        // map is full.
        session.used = std::chrono::steady_clock::now();
        return key;
      }
    }
    return "";
  }

  std::string NewSession(httplib::Response& res) {
    std::lock_guard<std::mutex> lock(sessions_mutex);
    // At 1000 sessions the one unused for longest makes room; its browser needs a new session,
    // which in token mode means logging in again.
    if (sessions.size() >= kMostSessions) {
      auto oldest = std::min_element(sessions.begin(), sessions.end(),
                                     [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
      sessions.erase(oldest);
    }
    const std::string id = RandomHex(32);
    // The form token is drawn separately from the id, so the token written into a page does not
    // give away the cookie.
    sessions[id] = Session{RandomHex(32), "", std::chrono::steady_clock::now()};
    // HttpOnly keeps the id from scripts, and SameSite=Strict keeps browsers from sending it with
    // requests that other sites start. The header must be set before the answer goes out, so
    // handlers call this while still preparing it.
    res.set_header("Set-Cookie", std::string(session_cookie()) + "=" + id + "; Path=/; HttpOnly; SameSite=Strict");
    return id;
  }

  // The session's form token, a session made first for a browser that has
  // none (not in token mode: there only /login makes one).
  std::string Csrf(const httplib::Request& req, httplib::Response& res, std::string* flash = nullptr) {
    std::string id = SessionOf(req);
    if (id.empty()) {
      // Reached in token mode by a request that came in with the bearer token and no cookie; it
      // gets a page without a form token.
      if (token_mode()) return "";
      id = NewSession(res);
    }
    std::lock_guard<std::mutex> lock(sessions_mutex);
    Session& session = sessions[id];
    // Reading the message also clears it. Only ScreeningPageOf asks for it, so a visit to another
    // page in between does not use it up.
    if (flash != nullptr) *flash = std::exchange(session.flash, "");
    return session.csrf;
  }

  // Always false in open mode, where the configured token is empty and the text after "Bearer "
  // must have at least one character.
  bool Bearer(const httplib::Request& req) const {
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    return header.size() > prefix.size() && header.compare(0, prefix.size(), prefix) == 0 &&
           SameSecret(header.substr(prefix.size()), settings.options.token);
  }

  // --- answers ------------------------------------------------------------

  void Html(httplib::Response& res, int status, const std::string& html) {
    res.status = status;
    // Answers can hold calls and form tokens, so browsers and proxies are told to keep no copy.
    res.set_header("Cache-Control", "no-store");
    res.set_content(html, "text/html; charset=utf-8");
  }
  void Json(httplib::Response& res, int status, const std::string& json) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(json, "application/json");
  }
  // The path decides the form: JSON for programs under /api/, an HTML page for the rest.
  void Refuse(const httplib::Request& req, httplib::Response& res, int status, const std::string& why) {
    if (req.path.rfind("/api/", 0) == 0) {
      Json(res, status, ErrorJson(why));
    } else {
      Html(res, status, ErrorPage(status, why));
    }
  }
  void SeeOther(httplib::Response& res, const std::string& where) {
    // 303 makes the browser fetch the target with GET, so reloading after a posted change does not
    // post it again.
    res.status = 303;
    res.set_header("Location", where);
    res.set_header("Cache-Control", "no-store");
  }

  // What every request passes before its page: the Host (open mode), the
  // token (token mode), the Origin of a post. False: answered already.
  bool Admit(const httplib::Request& req, httplib::Response& res) {
    const std::string host = req.get_header_value("Host");
    if (!token_mode() && !host.empty()) {
      // A name that is not this machine's may be a site of the attacker's
      // that resolves to 127.0.0.1 (DNS rebinding).
      const std::string name = Lower(HostName(host));
      // Zeroed and filled to one less than its size, so the name is terminated even if gethostname
      // cuts it short.
      char own[HOST_NAME_MAX + 1] = {};
      gethostname(own, sizeof own - 1);
      const std::string own_name = Lower(own);
      // An address typed as such passes because no name lookup was involved. On a machine called
      // "pc.home.lan", "pc.home.lan" and "pc" pass as well; without a dot both tests compare the
      // same name.
      if (!IsIpAddress(name) && name != "localhost" && name != own_name &&
          name != own_name.substr(0, own_name.find('.'))) {
        Refuse(req, res, 403,
               "the page was asked for as " + host + ", which is not this machine's name; use http://127.0.0.1:" +
                   std::to_string(bound_port) + "/ (or start telvigil-web with --token FILE)");
        return false;
      }
    }
    // These three stay open because a browser needs them to show the login page before it has a
    // session.
    if (token_mode() && req.path != "/login" && req.path != "/app.css" && req.path != "/favicon.ico") {
      if (!Bearer(req) && SessionOf(req).empty()) {
        // A program gets a 401 it can read; a browser asking for a page is sent to the login form.
        if (req.path.rfind("/api/", 0) == 0) {
          res.set_header("WWW-Authenticate", "Bearer");
          Json(res, 401, ErrorJson("the token is missing or wrong: send 'Authorization: Bearer TOKEN'"));
        } else {
          SeeOther(res, "/login");
        }
        return false;
      }
    }
    if (req.method == "POST") {
      const std::string origin = req.get_header_value("Origin");
      // "null" comes from a page without an origin of its own; the form
      // token still has to match.
      if (!origin.empty() && origin != "null" && origin != "http://" + host) {
        Refuse(req, res, 403, "a form from " + origin + " cannot change anything here");
        return false;
      }
    }
    return true;
  }

  // A posted form's session token; a program with the bearer token needs
  // none (no browser sends that header by itself).
  bool FormTokenGood(const httplib::Request& req, const httplib::Params& fields) {
    if (token_mode() && Bearer(req)) return true;
    const std::string id = SessionOf(req);
    if (id.empty()) return false;
    std::lock_guard<std::mutex> lock(sessions_mutex);
    const std::string given = Field(fields, "csrf");
    // An empty token is refused before the comparison: sessions[id] makes a new entry with an
    // empty csrf if the session was dropped since SessionOf, and two empty strings would match.
    return !given.empty() && SameSecret(given, sessions[id].csrf);
  }

  // --- pages --------------------------------------------------------------

  void NowPageOf(const httplib::Request& req, httplib::Response& res) {
    // Called for the session cookie it may set; the form token itself is not used on this page.
    Csrf(req, res);
    std::vector<LineNow> lines;
    HistoryReader::Outcome outcome = reader.Now(lines);
    CallFilter latest;
    latest.limit = kLatestOnNow;
    CallPage page;
    // The second read runs only after a good first one, so outcome holds the first failure. The
    // page goes out with 200 either way and is given the outcome.
    if (outcome.ok) outcome = reader.Calls(latest, page);
    Html(res, 200, NowPage(frame(), outcome, lines, page.calls));
  }

  // The filters of /calls and /api/calls; "" when good, else why not.
  std::string Filter(const httplib::Request& req, CallFilter& filter, std::string& pattern_text, std::string& kind_text) {
    filter.day = req.get_param_value("day");
    if (!filter.day.empty() && !ValidDay(filter.day)) return "day: a day as YYYY-MM-DD, not \"" + filter.day + "\"";
    pattern_text = req.get_param_value("pattern");
    if (!pattern_text.empty()) {
      // "2", "ss" and "SS" all become "SS" in the filter, while pattern_text keeps what was typed.
      const std::string p = Lower(pattern_text);
      if (p == "1" || p == "ll") {
        filter.pattern = "LL";
      } else if (p == "2" || p == "ss") {
        filter.pattern = "SS";
      } else if (p == "3" || p == "sl") {
        filter.pattern = "SL";
      } else {
        return "pattern: 1 (LL), 2 (SS) or 3 (SL), not \"" + pattern_text + "\"";
      }
    }
    filter.number = req.get_param_value("number");
    if (filter.number.size() > kMostNumber) return "number: at most 64 characters";
    filter.name = req.get_param_value("name");
    if (filter.name.size() > kMostName) return "name: at most 100 characters";
    kind_text = req.get_param_value("kind");
    if (!kind_text.empty() && kind_text != "taken" && kind_text != "blocked") {
      return "kind: taken or blocked, not \"" + kind_text + "\"";
    }
    filter.kind = kind_text;
    // Presence is asked separately, so "before=" with nothing after it is refused rather than
    // taken as no limit.
    if (req.has_param("before")) {
      filter.before = PositiveNumber(req.get_param_value("before"));
      if (!filter.before) return "before: a call's id (a number above 0), not \"" + req.get_param_value("before") + "\"";
    }
    return "";
  }

  void CallsPageOf(const httplib::Request& req, httplib::Response& res) {
    CallsView view;
    if (std::string why = Filter(req, view.filter, view.pattern_text, view.kind_text); !why.empty()) {
      Refuse(req, res, 400, why);
      return;
    }
    // Only after the filter is accepted, so a refused request makes no session.
    view.csrf = Csrf(req, res);
    const HistoryReader::Outcome outcome = reader.Calls(view.filter, view.page);
    // With before given, a failed read is answered as a bad request; without it the page is shown
    // together with its outcome.
    if (!outcome.ok && view.filter.before) {
      Refuse(req, res, 400, outcome.error);
      return;
    }
    // Declared outside the if because view.screening points to it until CallsPage has built the
    // page.
    ScreeningView screening;
    if (!view.filter.number.empty()) {
      screening = ReadScreening(settings.options.callers);
      view.number_panel = true;
      view.screening = &screening;
    }
    Html(res, 200, CallsPage(frame(), outcome, view));
  }

  void PlotsPageOf(const httplib::Request& req, httplib::Response& res) {
    const std::string end = req.get_param_value("end");
    if (!end.empty() && !ValidDay(end)) {
      Refuse(req, res, 400, "end: a day as YYYY-MM-DD, not \"" + end + "\"");
      return;
    }
    PlotData data;
    // Without an end the plots run to today, taken from the reader's clock and not directly from
    // the system, so a clock passed in the settings counts here too.
    const HistoryReader::Outcome outcome = reader.Plots(end.empty() ? LocalDay(reader.now()) : end, data);
    Html(res, 200, PlotsPage(frame(), outcome, data));
  }

  void ScreeningPageOf(const httplib::Request& req, httplib::Response& res) {
    std::string flash;
    const std::string csrf = Csrf(req, res, &flash);
    Html(res, 200, ScreeningPage(ReadScreening(settings.options.callers), csrf, flash, false));
  }

  void ScreeningPost(const httplib::Request& req, httplib::Response& res) {
    const httplib::Params fields = FormFields(req);
    // Comes before any field is used, so a form without the right token reaches neither the checks
    // nor the file.
    if (!FormTokenGood(req, fields)) {
      Refuse(req, res, 403, "the form's session token is missing or stale: load the page again and repeat the change");
      return;
    }
    ScreeningEdit edit;
    edit.op = Field(fields, "op");
    edit.match = Field(fields, "match");
    edit.action = Field(fields, "action");
    edit.label = Field(fields, "label");
    // Set only when sent: an absent value means "do not compare", while an empty one would be
    // compared with the line.
    if (fields.count("was") != 0) edit.was = Field(fields, "was");
    if (fields.count("index") != 0) {
      const std::string index = Field(fields, "index");
      // Nine digits are at most 999999999, which fits an int, so stoi below cannot throw.
      if (index.empty() || index.size() > 9 || index.find_first_not_of("0123456789") != std::string::npos) {
        Html(res, 400, ScreeningPage(ReadScreening(settings.options.callers), Csrf(req, res),
                                     "index: a rule's line in the file (0 first), not \"" + index + "\"", true));
        return;
      }
      edit.index = std::stoi(index);
    }
    const EditOutcome outcome = ApplyScreeningEdit(settings.options.callers, edit);
    if (outcome.status != 0) {
      // A refused edit is answered directly with its own status, and the file is read again so
      // that the page shows its present lines.
      Html(res, outcome.status,
           ScreeningPage(ReadScreening(settings.options.callers), Csrf(req, res), outcome.message, true));
      return;
    }
    // The message waits in the session for the page after the redirect. A program using the bearer
    // token without a cookie has no session, and its message is dropped.
    if (const std::string id = SessionOf(req); !id.empty()) {
      std::lock_guard<std::mutex> lock(sessions_mutex);
      sessions[id].flash = outcome.message;
    }
    // "/calls?number=5551212" is followed as it stands. A backslash in second place is refused
    // like a slash because browsers treat the two alike, and CR or LF because they would end the
    // Location header early.
    std::string back = Field(fields, "back");
    // Only a page of this server: "/..." but not "//host".
    if (back.empty() || back[0] != '/' || (back.size() > 1 && (back[1] == '/' || back[1] == '\\')) ||
        back.find_first_of("\r\n") != std::string::npos) {
      back = "/screening";
    }
    SeeOther(res, back);
  }

  void LoginPost(const httplib::Request& req, httplib::Response& res) {
    // Open mode has no login, so the form's contents are not looked at.
    if (!token_mode()) {
      SeeOther(res, "/");
      return;
    }
    const httplib::Params fields = FormFields(req);
    if (!SameSecret(Field(fields, "token"), settings.options.token)) {
      Html(res, 401, LoginPage("That is not the token."));
      return;
    }
    // Having this session is what Admit accepts from the browser in place of the bearer header.
    NewSession(res);
    SeeOther(res, "/");
  }

  // --- the API ------------------------------------------------------------

  void ApiCalls(const httplib::Request& req, httplib::Response& res) {
    CallFilter filter;
    std::string pattern_text, kind_text;
    if (std::string why = Filter(req, filter, pattern_text, kind_text); !why.empty()) {
      Json(res, 400, ErrorJson(why));
      return;
    }
    // Without the parameter the filter keeps its own default. The upper bound of 500 also means
    // that the cast to int loses nothing.
    if (req.has_param("limit")) {
      const std::optional<long long> limit = PositiveNumber(req.get_param_value("limit"));
      if (!limit || *limit > kMostLimit) {
        Json(res, 400, ErrorJson("limit: a number from 1 to 500, not \"" + req.get_param_value("limit") + "\""));
        return;
      }
      filter.limit = static_cast<int>(*limit);
    }
    CallPage page;
    const HistoryReader::Outcome outcome = reader.Calls(filter, page);
    if (!outcome.ok) {
      // A failed read counts as the caller's mistake when a before id was given, and otherwise as
      // the history being unavailable.
      Json(res, filter.before ? 400 : 503, ErrorJson(outcome.error));
      return;
    }
    Json(res, 200, CallsJson(page));
  }

  // Shared by /api/now, the greeting of a stream and the watcher. On failure the text is the error
  // as JSON, so a stream's "now" event can carry an error; only ApiNow asks for ok, to choose its
  // status.
  std::string NowText(bool* ok = nullptr) {
    std::vector<LineNow> lines;
    const HistoryReader::Outcome outcome = reader.Now(lines);
    if (ok != nullptr) *ok = outcome.ok;
    if (!outcome.ok) return ErrorJson(outcome.error);
    return NowJson(lines, settings.options.history);
  }

  void ApiNow(httplib::Response& res) {
    bool ok = true;
    const std::string text = NowText(&ok);
    Json(res, ok ? 200 : 503, text);
  }

  void ApiEvents(httplib::Response& res) {
    // Counts first and checks afterwards, so two requests at once cannot both take the last place.
    // fetch_add returns the count before it: the 40th stream sees 39 and stays, the 41st sees 40
    // and gives its place back.
    if (streams.fetch_add(1) >= kMostStreams) {
      streams.fetch_sub(1);
      Json(res, 503, ErrorJson("too many event streams open"));
      return;
    }
    struct Stream {
      long long cursor;
      bool greeted = false;
      std::chrono::steady_clock::time_point last_write = std::chrono::steady_clock::now();
    };
    // Shared because the state has to outlive this method and stay the same between calls of the
    // provider. The cursor is taken before the greeting is read, so a change in between arrives as
    // an event instead of being lost.
    auto stream = std::make_shared<Stream>(Stream{hub.sequence()});
    res.set_header("Cache-Control", "no-store");
    // Asks a buffering proxy in front to pass events on as they come.
    res.set_header("X-Accel-Buffering", "no");
    // The library calls the first function again and again until it returns false. The second
    // gives the stream's place back once the response is over, however it ended.
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, stream](std::size_t, httplib::DataSink& sink) {
          if (stopping) return false;
          if (!stream->greeted) {
            stream->greeted = true;
            // The first write carries the whole present state, so a reader that reconnects needs
            // no history of events. "retry: 2000" tells the browser to wait 2 seconds before
            // connecting again.
            const std::string hello = "retry: 2000\nevent: now\ndata: " + NowText() + "\n\n";
            return sink.write(hello.data(), hello.size());
          }
          std::string out;
          if (!hub.Next(stream->cursor, kStreamLook, out)) return false;
          const auto now = std::chrono::steady_clock::now();
          // A line that starts with a colon is a comment which event readers ignore; it only keeps
          // a quiet connection from being taken for dead.
          if (out.empty() && now - stream->last_write >= std::chrono::seconds(settings.keepalive_s)) out = ": keepalive\n\n";
          // Nothing to send this second, so only the connection is checked; false ends the stream
          // and frees its worker.
          if (out.empty()) return sink.is_writable();
          stream->last_write = now;
          return sink.write(out.data(), out.size());
        },
        [this](bool) { streams.fetch_sub(1); });
  }

  // --- the watcher --------------------------------------------------------

  void WatchHistory() {
    // Counting starts from the newest stored call, so calls from before the start are not sent as
    // new.
    long long last_id = 0;
    reader.LastCallId(last_id);
    std::string last_now = NowText();
    watch.Changed();
    // After a word from the folder, one more look a little later: the
    // file is written before the commit that makes it count.
    std::optional<std::chrono::steady_clock::time_point> again;
    while (!stopping) {
      int timeout = watch.IdleTimeout();
      if (again) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*again - std::chrono::steady_clock::now());
        // The shorter of the two waits, and not below 0: with an idle timeout of 1000 ms and 150
        // ms left to the second look it waits 150, and 0 if that look is overdue.
        timeout = static_cast<int>(std::max<long long>(0, std::min<long long>(timeout, left.count())));
      }
      const bool spoke = watch.Wait(timeout);
      if (stopping) break;
      if (spoke) {
        // Each further word moves the second look on, to 200 ms after the latest one.
        again = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      } else if (again && std::chrono::steady_clock::now() >= *again) {
        again.reset();
      }
      const bool changed = watch.Changed();
      bool new_calls = false;
      if (changed) {
        std::vector<Call> calls;
        long long top = 0;
        reader.LastCallId(top);
        // With last_id at 500 and a new file whose highest id is 20, counting goes on from 20;
        // left at 500, its calls would go unsent until they passed that id.
        if (top < last_id) last_id = top;  // another file: nothing old is new
        // Takes calls in batches of 100 until none is left. last_id moves on after each batch, so
        // if a read fails, the calls not yet sent are tried at the next change.
        for (;;) {
          if (!reader.CallsAfter(last_id, 100, calls).ok || calls.empty()) break;
          for (const Call& call : calls) hub.Publish("call", CallJson(call));
          last_id = calls.back().id;
          new_calls = true;
        }
      }
      // A commit that changed nothing the page shows (a checkpoint, an
      // event row) sends nothing.
      const std::string now = NowText();
      // Sent after the calls themselves, and after new calls even when the text is the same.
      if (new_calls || now != last_now) {
        last_now = now;
        hub.Publish("now", now);
      }
    }
  }

  // --- routes -------------------------------------------------------------

  void Routes() {
    http.set_default_headers({{"Content-Security-Policy", kSecurityPolicy},
                              {"X-Content-Type-Options", "nosniff"},
                              {"X-Frame-Options", "DENY"},
                              // Not no-referrer: with it a browser sends "Origin: null" on a form.
                              {"Referrer-Policy", "same-origin"},
                              {"Cross-Origin-Opener-Policy", "same-origin"}});
    // The library takes over the pool and deletes it.
    http.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // The limit is 64 KiB, far above a screening form whose pattern and name may have 200
    // characters each.
    http.set_payload_max_length(64 * 1024);
    // A page goes out as headers and body: without this the body waits
    // for the client's delayed acknowledgement of the headers.
    http.set_tcp_nodelay(true);
    // The library would add SO_REUSEPORT: a second server on the same
    // port would then share it silently instead of being told it is taken.
    http.set_socket_options([](socket_t sock) {
      // SO_REUSEADDR alone lets a restarted server take its port again while old connections are
      // still closing.
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      // Handled means that the answer is already filled in, so no route runs after a refusal.
      return Admit(req, res) ? httplib::Server::HandlerResponse::Unhandled : httplib::Server::HandlerResponse::Handled;
    });
    // A handler that throws costs only its own request, which is answered with 500 in the form its
    // path calls for.
    http.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
      std::string what = "unknown failure";
      try {
        std::rethrow_exception(ep);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      Refuse(req, res, 500, "the request failed: " + what);
    });
    http.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
      // The library also calls this for error answers the handlers made themselves; one that has a
      // body is left as it is. What remains are unknown paths and the library's own refusals, such
      // as a body that is too large.
      if (!res.body.empty() || res.status == 303) return;
      if (res.status == 404) {
        Refuse(req, res, 404, "no page " + req.path + " here");
      } else if (res.status >= 400) {
        Refuse(req, res, res.status, "the request cannot be served (" + std::to_string(res.status) + ")");
      }
    });
    http.Get("/", [this](const httplib::Request& req, httplib::Response& res) { NowPageOf(req, res); });
    http.Get("/calls", [this](const httplib::Request& req, httplib::Response& res) { CallsPageOf(req, res); });
    http.Get("/plots", [this](const httplib::Request& req, httplib::Response& res) { PlotsPageOf(req, res); });
    http.Get("/screening", [this](const httplib::Request& req, httplib::Response& res) { ScreeningPageOf(req, res); });
    http.Post("/screening", [this](const httplib::Request& req, httplib::Response& res) { ScreeningPost(req, res); });
    http.Get("/login", [this](const httplib::Request&, httplib::Response& res) {
      if (!token_mode()) {
        SeeOther(res, "/");
        return;
      }
      Html(res, 200, LoginPage(""));
    });
    http.Post("/login", [this](const httplib::Request& req, httplib::Response& res) { LoginPost(req, res); });
    http.Get("/app.js", [](const httplib::Request&, httplib::Response& res) {
      // no-cache lets a browser keep a copy but makes it ask before using it again, so a newer
      // script is picked up.
      res.set_header("Cache-Control", "no-cache");
      res.set_content(kAppScript, "text/javascript; charset=utf-8");
    });
    http.Get("/app.css", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Cache-Control", "no-cache");
      res.set_content(kAppStyle, "text/css; charset=utf-8");
    });
    // An empty answer, so that the icon browsers ask for by themselves does not end in a 404 page.
    http.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    http.Get("/api/calls", [this](const httplib::Request& req, httplib::Response& res) { ApiCalls(req, res); });
    http.Get("/api/now", [this](const httplib::Request&, httplib::Response& res) { ApiNow(res); });
    http.Get("/api/events", [this](const httplib::Request&, httplib::Response& res) { ApiEvents(res); });
  }
};

WebServer::WebServer(ServerSettings settings) {
  // Must come before Impl is built, since the reader takes its clock in the constructor.
  if (!settings.clock) settings.clock = [] { return std::time(nullptr); };
  impl_ = std::make_unique<Impl>(std::move(settings));
  impl_->Routes();
}

WebServer::~WebServer() {
  // Stop has to come before the join, as the watcher's loop ends only when stopping is set.
  // Without the join, destroying a running thread would end the program.
  Stop();
  if (impl_->watcher.joinable()) impl_->watcher.join();
}

std::string WebServer::Bind() {
  const Options& o = impl_->settings.options;
  // A colon in the host can only be an IPv6 address here, as the port is a separate setting.
  if (o.host.find(':') != std::string::npos) impl_->http.set_address_family(AF_INET6);
  // Port 0 lets the system choose a free one; port() then tells which.
  if (o.port == 0) {
    impl_->bound_port = impl_->http.bind_to_any_port(o.host);
  } else if (impl_->http.bind_to_port(o.host, o.port)) {
    impl_->bound_port = o.port;
  }
  // Still -1 when the bind failed, since bound_port is set to the wanted port only after success.
  if (impl_->bound_port <= 0) {
    return "cannot listen on " + o.host + ":" + std::to_string(o.port) + ": " + std::strerror(errno);
  }
  return "";
}

int WebServer::port() const { return impl_->bound_port; }

void WebServer::Serve() {
  // Set before stopping is read, while Stop sets stopping before it reads serving. So at least one
  // sees the other: either Serve does not listen at all, or Stop waits until the server runs and
  // can be stopped.
  impl_->serving = true;
  if (!impl_->stopping) {
    // Started here but joined in the destructor, so it may still be finishing when Serve returns.
    impl_->watcher = std::thread([this] { impl_->WatchHistory(); });
    impl_->http.listen_after_bind();
  }
  impl_->serving = false;
}

void WebServer::Stop() {
  // The flag comes first, so that a thread woken by the next two calls finds it set. They wake the
  // watcher from its wait and the streams from theirs, which frees their workers.
  impl_->stopping = true;
  impl_->watch.Stop();
  impl_->hub.Stop();
  // A stop that comes while Serve is only starting would be lost: the
  // library stops only a server that runs.
  for (int i = 0; i < 2000 && impl_->serving && !impl_->http.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Makes listen_after_bind return, and with it Serve. The wait above lasts about 2 seconds at
  // most, 2000 steps of 1 ms.
  impl_->http.stop();
}

}  // namespace tv::web
