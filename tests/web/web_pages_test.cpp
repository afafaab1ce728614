// The pages and the API through a real server on a free port: the calls
// and their filters as one table of requests, paging, what a name from the
// telephone line can hold (escaped as text), the history's versions, a
// missing or damaged history, and the plots.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <set>

#include "tests/support/scratch_directory.h"
#include "tests/web/web_fixture.h"

namespace tv::web::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

const char* const kEvil = "<img src=x onerror=alert(1)>";

// Ids 1-6; 6 was imported from an old log: a large id, an early time.
std::vector<StoreCall> FixtureCalls() {
  return {
      {"2026-12-12T08:00:00", "LL", 4, 4, true, "", "5551212", "Aunt Jo"},
      {"2026-12-13T09:30:00", "SS", 2, 1, false, "blocked", "5559999", kEvil},
      {"2026-12-13T21:15:00", "SL", 3, 1, false, "answer-beep-hangup", "4155550000", "Q \"uote\" & co", "ri", "study"},
      {"2026-12-14T07:45:00", "LL", 1, 1, false, "three-way", "private", "", "report"},
      {"2026-12-14T10:00:00", "LL", 6, 6, true, "", "5551212", "Aunt Jo"},
      {"2026-12-01T10:00:00", "  ", 2, 2, false, "", "", "", "log"},
  };
}

class Pages : public ::testing::Test {
 protected:
  Pages() : history_((dir_.path() / "history.db").string()) { MakeStore(history_, 2, FixtureCalls()); }
  tv::test::ScratchDirectory dir_{"telvigil-web-test"};
  std::string history_;
};

TEST_F(Pages, CallsFilteredAndPagedNewestFirst) {
  RunningServer server(TestOptions(history_));
  auto client = server.Client();
  struct Case {
    std::string path;
    std::vector<long long> ids;
  };
  const Case cases[] = {
      {"/calls", {5, 4, 3, 2, 1, 6}},
      {"/calls?day=2026-12-13", {3, 2}},
      {"/calls?pattern=LL", {5, 4, 1}},
      {"/calls?pattern=1", {5, 4, 1}},
      {"/calls?pattern=ss", {2}},
      {"/calls?number=5551212", {5, 1}},
      {"/calls?number=555", {}},  // a number is matched whole
      {"/calls?name=aunt", {5, 1}},
      {"/calls?name=%25", {}},  // "%" is a character, not a wildcard
      {"/calls?name=%22uote%22", {3}},
      {"/calls?kind=blocked", {2}},
      {"/calls?kind=taken", {4, 3}},
      {"/calls?day=2026-12-13&kind=blocked", {2}},
      {"/calls?before=3", {2, 1, 6}},
      {"/calls?pattern=LL&before=4", {1}},
      {"/calls?day=&pattern=&number=&name=&kind=", {5, 4, 3, 2, 1, 6}},  // the empty form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto res = client->Get(c.path.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_THAT(RowIds(res->body, "calls"), ElementsAreArray(c.ids));
  }
}

TEST_F(Pages, BadParametersAreRefusedWithTheReason) {
  RunningServer server(TestOptions(history_));
  auto client = server.Client();
  struct Case {
    std::string path;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"/calls?day=2026-02-30", 400, "day: a day as YYYY-MM-DD"},
      {"/calls?day=yesterday", 400, "day: a day as YYYY-MM-DD"},
      {"/calls?pattern=7", 400, "pattern: 1 (LL), 2 (SS) or 3 (SL)"},
      {"/calls?kind=answered", 400, "kind: taken or blocked"},
      {"/calls?before=abc", 400, "before: a call&#39;s id"},
      {"/calls?before=0", 400, "before: a call&#39;s id"},
      {"/calls?before=99", 400, "no call 99 in the history"},
      {"/calls?name=" + std::string(101, 'x'), 400, "name: at most 100 characters"},
      {"/plots?end=2026-13-01", 400, "end: a day as YYYY-MM-DD"},
      {"/api/calls?limit=0", 400, "limit: a number from 1 to 500"},
      {"/api/calls?limit=501", 400, "limit: a number from 1 to 500"},
      {"/api/calls?limit=ten", 400, "limit: a number from 1 to 500"},
      {"/api/calls?before=-1", 400, "before: a call's id"},
      {"/no-such-page", 404, "no page /no-such-page here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto res = client->Get(c.path.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_THAT(res->body, HasSubstr(c.says));
  }
  // The server is still there after them all.
  const auto res = client->Get("/calls");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST_F(Pages, OlderLinksAndNextBeforeWalkEveryCallOnce) {
  // 120 calls more, some at the same second: the order is time, then id.
  MakeStore(history_, 2, {});
  AddManyCalls(history_, 60, FixedNow(), 60);
  AddManyCalls(history_, 60, FixedNow(), 60);
  RunningServer server(TestOptions(history_));
  auto client = server.Client();
  std::vector<long long> seen;
  std::string path = "/calls?pattern=";  // a filter kept across pages
  int pages = 0;
  static const std::regex kOlder(R"(<a class="older" rel="next" href="([^"]+)\")");
  while (!path.empty()) {
    const auto res = client->Get(path.c_str());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    const std::vector<long long> ids = RowIds(res->body, "calls");
    EXPECT_LE(ids.size(), 50u);
    seen.insert(seen.end(), ids.begin(), ids.end());
    std::smatch match;
    path = std::regex_search(res->body, match, kOlder) ? std::regex_replace(match[1].str(), std::regex("&amp;"), "&") : "";
    ++pages;
  }
  EXPECT_EQ(pages, 3);
  ASSERT_EQ(seen.size(), 120u);
  EXPECT_EQ(std::set<long long>(seen.begin(), seen.end()).size(), 120u);
  // Twins of a second: the later id first.
  EXPECT_EQ(seen[0], 120);
  EXPECT_EQ(seen[1], 60);

  std::vector<long long> api;
  std::optional<long long> before;
  do {
    const std::string query = "/api/calls?limit=7" + (before ? "&before=" + std::to_string(*before) : "");
    const auto res = client->Get(query.c_str());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    const auto json = nlohmann::json::parse(res->body);
    for (const auto& call : json["calls"]) api.push_back(call["id"].get<long long>());
    before = json["next_before"].is_null() ? std::nullopt : std::optional<long long>(json["next_before"].get<long long>());
  } while (before);
  EXPECT_EQ(api, seen);
}

TEST_F(Pages, WhatTheLineSendsIsShownAsText) {
  MakeStore(history_, 3, FixtureCalls(),
            {{"kitchen", "monitoring", "2026-12-14T06:00:00", "2026-12-14T11:59:30", "on", "22:00-07:00", {}}},
            {{"kitchen", "2026-12-14T11:59:50", "5\"5<1>&'", kEvil}});
  RunningServer server(TestOptions(history_));
  auto client = server.Client();
  for (const char* path : {"/", "/calls", "/calls?number=5559999"}) {
    SCOPED_TRACE(path);
    const auto res = client->Get(path);
    ASSERT_TRUE(res);
    EXPECT_THAT(res->body, HasSubstr("&lt;img src=x onerror=alert(1)&gt;"));
    EXPECT_THAT(res->body, Not(HasSubstr("<img")));
    EXPECT_THAT(res->body, Not(HasSubstr("<script>")));
    EXPECT_THAT(res->body, HasSubstr("<script src=\"/app.js\" defer></script>"));
  }
  const auto calls = client->Get("/calls");
  EXPECT_THAT(calls->body, HasSubstr("Q &quot;uote&quot; &amp; co"));
  const auto now = client->Get("/");
  EXPECT_THAT(now->body, HasSubstr("Ringing now: <span class=\"caller\">5&quot;5&lt;1&gt;&amp;&#39; &lt;img"));
  // The JSON carries the text as it is; the script sets it as text.
  const auto api = client->Get("/api/calls?number=5559999");
  EXPECT_EQ(nlohmann::json::parse(api->body)["calls"][0]["name"], kEvil);
  const auto script = client->Get("/app.js");
  EXPECT_THAT(script->body, Not(HasSubstr("innerHTML")));
  // No inline script anywhere, and a policy that would not run one.
  EXPECT_THAT(now->get_header_value("Content-Security-Policy"), HasSubstr("default-src 'self'"));
  EXPECT_THAT(now->get_header_value("Content-Security-Policy"), HasSubstr("frame-ancestors 'none'"));
  EXPECT_THAT(now->get_header_value("Content-Security-Policy"), Not(HasSubstr("unsafe-inline")));
  EXPECT_EQ(now->get_header_value("X-Content-Type-Options"), "nosniff");
  std::smatch inline_script;
  EXPECT_FALSE(std::regex_search(now->body, inline_script, std::regex("<script>|<script [^s]| on[a-z]+=\"")))
      << inline_script.str();
}

TEST_F(Pages, TheLinesAsEitherVersionOfTheHistoryTellsThem) {
  struct Case {
    const char* what;
    int version;
    std::vector<StoreLine> lines;
    std::vector<StoreRinging> ringing;
    // line -> data-state, ringing shown
    std::vector<std::tuple<std::string, std::string, bool>> expected;
  };
  const Case cases[] = {
      {"version 2: the lines the calls name, state unknown",
       2, {}, {{"kitchen", "2026-12-14T11:59:00", "5551212", "Aunt Jo"}},
       {{"kitchen", "unknown", true}, {"study", "unknown", false}}},
      {"version 3: a fresh heartbeat, a stale one, a stopped line",
       3,
       {{"kitchen", "monitoring", "2026-12-14T06:00:00", "2026-12-14T11:59:00", "on", "22:00-07:00", {}},
        {"study", "monitoring", "2026-12-14T06:00:00", "2026-12-14T11:50:00", "", "", {}},
        {"garage", "stopped", "2026-12-14T06:00:00", "2026-12-14T09:00:00", "off", "", 0}},
       {{"kitchen", "2026-12-14T11:59:00", "5551212", "Aunt Jo"}, {"garage", "2026-12-14T08:59:00", "1", "left"}},
       {{"garage", "stopped", false}, {"kitchen", "monitoring", true}, {"study", "unknown", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeStore(history_, c.version, FixtureCalls(), c.lines, c.ringing);
    RunningServer server(TestOptions(history_));
    auto client = server.Client();
    const auto page = client->Get("/");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    const auto api = client->Get("/api/now");
    ASSERT_TRUE(api);
    const auto json = nlohmann::json::parse(api->body);
    EXPECT_EQ(json["history"], history_);
    ASSERT_EQ(json["lines"].size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const auto& [name, state, rings] = c.expected[i];
      SCOPED_TRACE(name);
      const auto& line = json["lines"][i];
      EXPECT_EQ(line["line"], name);
      EXPECT_EQ(line["monitoring"], state == "monitoring");
      EXPECT_EQ(line["ringing"].is_null(), !rings);
      const std::regex block("<div class=\"line\" data-line=\"" + name + "\" data-state=\"" + state +
                             "\">(.*?)</div>\n");
      std::smatch match;
      ASSERT_TRUE(std::regex_search(page->body, match, block)) << page->body;
      EXPECT_EQ(match[1].str().find("class=\"ringing\"") != std::string::npos, rings);
    }
    if (c.version == 3) {
      EXPECT_THAT(page->body, HasSubstr("Forwarding on"));
      EXPECT_THAT(page->body, HasSubstr("Answer-beep-hangup today 22:00-07:00"));
      EXPECT_THAT(page->body, HasSubstr("Stopped (exit code 0)"));
      EXPECT_EQ(json["lines"][1]["answer_beep_hangup"], "22:00-07:00");
    } else {
      EXPECT_TRUE(json["lines"][0]["since"].is_null());
    }
  }
}

TEST_F(Pages, AMissingHistoryIsAnEmptyPageUntilTelvigWritesIt) {
  const std::string later = (dir_.path() / "later.db").string();
  RunningServer server(TestOptions(later));
  auto client = server.Client();
  for (const char* path : {"/", "/calls", "/plots"}) {
    SCOPED_TRACE(path);
    const auto res = client->Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_THAT(res->body, HasSubstr("TELVIG has not written the history " + later + " yet"));
  }
  EXPECT_EQ(nlohmann::json::parse(client->Get("/api/calls")->body),
            nlohmann::json::parse(R"({"calls":[],"next_before":null})"));
  EXPECT_TRUE(nlohmann::json::parse(client->Get("/api/now")->body)["lines"].empty());
  // Made while the server runs: read from the next request on.
  MakeStore(later, 2, FixtureCalls());
  const auto res = client->Get("/calls");
  EXPECT_THAT(res->body, Not(HasSubstr("has not written")));
  EXPECT_EQ(RowIds(res->body, "calls").size(), 6u);
}

TEST_F(Pages, ADamagedHistoryIsSaidNotServedAsEmpty) {
  const std::string broken = (dir_.path() / "broken.db").string();
  ASSERT_TRUE(tv::test::WriteFileBytes(broken, std::string(8192, 'x')));
  RunningServer server(TestOptions(broken));
  auto client = server.Client();
  const auto page = client->Get("/calls");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_THAT(page->body, HasSubstr("The history cannot be read: " + broken));
  const auto api = client->Get("/api/now");
  EXPECT_EQ(api->status, 503);
  EXPECT_THAT(nlohmann::json::parse(api->body)["error"].get<std::string>(), HasSubstr("not a database"));
}

TEST_F(Pages, PlotsCountTheLastThirtyDays) {
  RunningServer server(TestOptions(history_));
  auto client = server.Client();
  for (const char* path : {"/plots", "/plots?end=2026-12-14"}) {
    SCOPED_TRACE(path);
    const auto res = client->Get(path);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    static const std::regex kDay(R"re(<g class="day" data-day="([0-9-]+)" data-calls="(\d+)">)re");
    std::vector<std::pair<std::string, int>> days;
    for (auto it = std::sregex_iterator(res->body.begin(), res->body.end(), kDay); it != std::sregex_iterator(); ++it) {
      days.emplace_back((*it)[1], std::stoi((*it)[2]));
    }
    ASSERT_EQ(days.size(), 30u);
    EXPECT_EQ(days.front().first, "2026-11-15");
    EXPECT_EQ(days.back(), std::make_pair(std::string("2026-12-14"), 2));
    EXPECT_EQ(days[28], std::make_pair(std::string("2026-12-13"), 2));
    EXPECT_EQ(days[27], std::make_pair(std::string("2026-12-12"), 1));
    EXPECT_EQ(days[16], std::make_pair(std::string("2026-12-01"), 1));
    // One bar a pattern on the day: 2026-12-13 had an SS and an SL call.
    const std::size_t at = res->body.find("data-day=\"2026-12-13\"");
    const std::string day = res->body.substr(at, res->body.find("</g>", at) - at);
    EXPECT_THAT(day, HasSubstr("class=\"p-SS\" data-pattern=\"SS\" data-calls=\"1\""));
    EXPECT_THAT(day, HasSubstr("class=\"p-SL\" data-pattern=\"SL\" data-calls=\"1\""));
    EXPECT_THAT(res->body, HasSubstr("<g class=\"hour\" data-hour=\"10\" data-calls=\"2\">"));
    EXPECT_THAT(res->body, HasSubstr("<g class=\"hour\" data-hour=\"0\" data-calls=\"0\">"));
    const std::regex hour("<g class=\"hour\"");
    EXPECT_EQ(std::distance(std::sregex_iterator(res->body.begin(), res->body.end(), hour), std::sregex_iterator()), 24);
    EXPECT_THAT(res->body, HasSubstr("<svg id=\"answering-machine\""));
    EXPECT_THAT(res->body, HasSubstr("data-share=\"0.33\""));  // 2 of 6
  }
  // Before the calls: every day empty.
  const auto early = client->Get("/plots?end=2026-10-01");
  EXPECT_THAT(early->body, Not(HasSubstr("data-calls=\"1\"")));
  EXPECT_THAT(early->body, HasSubstr("data-share=\"0.00\""));
}

}  // namespace
}  // namespace tv::web::testing
