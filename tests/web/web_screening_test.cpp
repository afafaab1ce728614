// The screening page edits TELVIGIL_CALLERS: each change is read back with
// TELVIG's own parser, comments and other lines stay byte for byte, a bad
// rule is refused naming why, a post without the session's form token or
// from another site changes nothing, and a file that cannot be written
// says so.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "line/screening/screening_rules.h"
#include "tests/support/scratch_directory.h"
#include "tests/web/web_fixture.h"
#include "web/screening_file.h"

namespace tv::web::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kRules =
    "# callers\r\n"
    "555-1212   block\r\n"
    "  # kept as it is\r\n"
    "415*       allow  Work\r\n"
    "hello      block\r\n"
    "private    block\r\n";

class Screening : public ::testing::Test {
 protected:
  Screening()
      : history_((dir_.path() / "history.db").string()), callers_((dir_.path() / "callers.txt").string()) {
    MakeStore(history_, 2, {{"2026-12-14T10:00:00", "LL", 4, 4, false, "", "5550000", "Bo"}});
    tv::test::WriteFileBytes(callers_, kRules);
  }

  // A session and its form token, as a browser gets them.
  void Open(httplib::Client& client) {
    const auto res = client.Get("/screening");
    ASSERT_TRUE(res);
    cookie_ = CookieOf(res);
    csrf_ = CsrfOf(res->body);
    ASSERT_FALSE(cookie_.empty());
    ASSERT_FALSE(csrf_.empty());
  }

  httplib::Result Post(httplib::Client& client, httplib::Params fields, bool with_csrf = true,
                       httplib::Headers headers = {}) {
    if (with_csrf) fields.emplace("csrf", csrf_);
    headers.emplace("Cookie", cookie_);
    return client.Post("/screening", headers, fields);
  }

  tv::test::ScratchDirectory dir_{"telvigil-web-test"};
  std::string history_, callers_, cookie_, csrf_;
};

TEST_F(Screening, EditsAreWrittenAsTelvigReadsThem) {
  RunningServer server(TestOptions(history_, callers_));
  auto client = server.Client();
  Open(*client);
  const auto page = client->Get("/screening", {{"Cookie", cookie_}});
  // The rules with their line in the file; the bad line named.
  EXPECT_THAT(page->body, HasSubstr("<tr class=\"rule\" data-index=\"1\"><td class=\"match\">5551212</td>"));
  EXPECT_THAT(page->body, HasSubstr("<tr class=\"rule\" data-index=\"3\"><td class=\"match\">415*</td>"));
  EXPECT_THAT(page->body, HasSubstr(callers_ + ":5: not a number, prefix*, private, out-of-area or unknown: hello"));
  EXPECT_THAT(page->body, HasSubstr("<form id=\"add-rule\" method=\"post\" action=\"/screening\">"));

  struct Case {
    const char* what;
    httplib::Params fields;
    std::string file;  // after the edit
  };
  const Case cases[] = {
      {"add: a rule no other hides goes last",
       {{"op", "add"}, {"match", "212 555 0000"}, {"action", "name"}, {"label", "Aunt \"Jo\" & <co>"}},
       std::string(kRules) + "212 555 0000  name  Aunt \"Jo\" & <co>\r\n"},
      {"add: a rule a prefix would hide goes before it",
       {{"op", "add"}, {"match", "4155551234"}, {"action", "block"}, {"label", ""}},
       "# callers\r\n555-1212   block\r\n  # kept as it is\r\n4155551234  block\r\n415*       allow  Work\r\n"
       "hello      block\r\nprivate    block\r\n212 555 0000  name  Aunt \"Jo\" & <co>\r\n"},
      {"add: the same pattern again takes the old rule's place",
       {{"op", "add"}, {"match", "5551212"}, {"action", "allow"}, {"label", "Mum"}},
       "# callers\r\n5551212  allow  Mum\r\n  # kept as it is\r\n4155551234  block\r\n415*       allow  Work\r\n"
       "hello      block\r\nprivate    block\r\n212 555 0000  name  Aunt \"Jo\" & <co>\r\n"},
      {"change: the rule on line 4",
       {{"op", "change"}, {"index", "4"}, {"match", "416*"}, {"action", "allow"}, {"label", "Office"},
        {"was", "415*       allow  Work"}},
       "# callers\r\n5551212  allow  Mum\r\n  # kept as it is\r\n4155551234  block\r\n416*  allow  Office\r\n"
       "hello      block\r\nprivate    block\r\n212 555 0000  name  Aunt \"Jo\" & <co>\r\n"},
      {"remove: the rule on line 6",
       {{"op", "remove"}, {"index", "6"}},
       "# callers\r\n5551212  allow  Mum\r\n  # kept as it is\r\n4155551234  block\r\n416*  allow  Office\r\n"
       "hello      block\r\n212 555 0000  name  Aunt \"Jo\" & <co>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto res = Post(*client, c.fields);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 303);
    EXPECT_EQ(res->get_header_value("Location"), "/screening");
    EXPECT_EQ(tv::test::FileBytes(callers_), c.file);
  }
  // TELVIG's parser reads the result as the page meant it.
  const line::ScreenRules rules = line::ParseScreenRules(tv::test::FileBytes(callers_), callers_);
  ASSERT_EQ(rules.rules.size(), 4u);
  EXPECT_EQ(rules.rules[3].name, "Aunt \"Jo\" & <co>");
  EXPECT_EQ(rules.rules[3].action, line::ScreenAction::kName);
  EXPECT_EQ(rules.problems.size(), 1u);  // "hello" as before
  // No temporary left beside it.
  EXPECT_THAT(tv::test::FileNames(dir_.path()), ElementsAre("callers.txt", "history.db", "history.db-shm",
                                                            "history.db-wal"));
  // What was done is said once on the next page; the name shown as text.
  const auto after = client->Get("/screening", {{"Cookie", cookie_}});
  EXPECT_THAT(after->body, HasSubstr("<p class=\"done\">removed: private    block</p>"));
  EXPECT_THAT(after->body, HasSubstr("<td class=\"label\">Aunt &quot;Jo&quot; &amp; &lt;co&gt;</td>"));
  EXPECT_THAT(client->Get("/screening", {{"Cookie", cookie_}})->body, ::testing::Not(HasSubstr("class=\"done\"")));
}

TEST_F(Screening, BadEditsChangeNothingAndSayWhy) {
  RunningServer server(TestOptions(history_, callers_));
  auto client = server.Client();
  Open(*client);
  struct Case {
    const char* what;
    httplib::Params fields;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"name without a name", {{"op", "add"}, {"match", "5551234"}, {"action", "name"}}, 400,
       "not a rule: the action name needs a name after it"},
      {"not a pattern", {{"op", "add"}, {"match", "hello"}, {"action", "block"}}, 400,
       "not a rule: not a number, prefix*, private, out-of-area or unknown: hello"},
      {"no pattern", {{"op", "add"}, {"match", "  "}, {"action", "block"}}, 400, "a rule needs a number pattern"},
      {"an action hidden in the pattern", {{"op", "add"}, {"match", "555 allow"}, {"action", "block"}}, 400,
       "the pattern cannot hold the word allow"},
      {"a comment", {{"op", "add"}, {"match", "# 555"}, {"action", "block"}}, 400, "is a comment, not a rule"},
      {"a second line smuggled in", {{"op", "add"}, {"match", "555"}, {"action", "name"}, {"label", "x\n* block"}},
       400, "without control characters"},
      {"no such action", {{"op", "add"}, {"match", "555"}, {"action", "ring"}}, 400,
       "the action is name, block or allow"},
      {"no such op", {{"op", "rename"}}, 400, "the operation is add, remove or change"},
      {"remove without index", {{"op", "remove"}}, 400, "which rule?"},
      {"index not a number", {{"op", "remove"}, {"index", "x1"}}, 400, "index: a rule&#39;s line in the file"},
      {"index of a comment", {{"op", "remove"}, {"index", "2"}}, 409, "line 2 of " + std::string(callers_) + " holds no rule"},
      {"index past the end", {{"op", "remove"}, {"index", "99"}}, 409, "holds no rule"},
      {"the line changed meanwhile", {{"op", "remove"}, {"index", "1"}, {"was", "555-1212 allow"}}, 409,
       "the file changed since the page showed it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto res = Post(*client, c.fields);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_THAT(res->body, HasSubstr(c.says));
    EXPECT_EQ(tv::test::FileBytes(callers_), kRules);
  }
}

TEST_F(Screening, PostsWithoutTheSessionsTokenOrFromAnotherSiteAreRefused) {
  RunningServer server(TestOptions(history_, callers_));
  auto client = server.Client();
  Open(*client);
  const httplib::Params add{{"op", "add"}, {"match", "5551234"}, {"action", "block"}};
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  struct Case {
    const char* what;
    bool with_csrf;
    std::string csrf, cookie;
    httplib::Headers headers;
    std::string says;
  };
  const Case cases[] = {
      {"no form token", false, "", "", {}, "the form&#39;s session token is missing or stale"},
      {"another session's token", true, std::string(64, 'a'), "", {}, "session token is missing or stale"},
      {"no session cookie", true, "", "none", {}, "session token is missing or stale"},
      {"a form of another site", true, "", "", {{"Origin", "http://evil.example"}},
       "a form from http://evil.example cannot change anything here"},
      {"a page asked for by another name", true, "", "", {{"Host", "evil.example:80"}},
       "which is not this machine&#39;s name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    httplib::Params fields = add;
    if (c.with_csrf) fields.emplace("csrf", c.csrf.empty() ? csrf_ : c.csrf);
    httplib::Headers headers = c.headers;
    if (c.cookie != "none") headers.emplace("Cookie", c.cookie.empty() ? cookie_ : c.cookie);
    const auto res = client->Post("/screening", headers, fields);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    EXPECT_THAT(res->body, HasSubstr(c.says));
    EXPECT_EQ(tv::test::FileBytes(callers_), kRules);
  }
  // "Origin: null" (a page without an origin) still needs the form token.
  httplib::Params without = add;
  without.emplace("csrf", std::string(64, 'b'));
  EXPECT_EQ(client->Post("/screening", {{"Cookie", cookie_}, {"Origin", "null"}}, without)->status, 403);
  EXPECT_EQ(tv::test::FileBytes(callers_), kRules);
  // The same post from this site, with all it needs, goes through; the
  // page's referrer policy lets a browser say where its form comes from
  // (with no-referrer it sends "Origin: null").
  EXPECT_EQ(client->Get("/screening")->get_header_value("Referrer-Policy"), "same-origin");
  const auto res = Post(*client, add, true, {{"Origin", "http://" + host}});
  EXPECT_EQ(res->status, 303);
  EXPECT_NE(tv::test::FileBytes(callers_), kRules);
}

TEST_F(Screening, TheNumberPanelNamesBlocksOrAllowsTheCaller) {
  RunningServer server(TestOptions(history_, callers_));
  auto client = server.Client();
  const auto page = client->Get("/calls?number=5550000");
  ASSERT_TRUE(page);
  cookie_ = CookieOf(page);
  csrf_ = CsrfOf(page->body);
  EXPECT_THAT(page->body, HasSubstr("<form id=\"number-rule\" method=\"post\" action=\"/screening\">"));
  EXPECT_THAT(page->body, HasSubstr("<input type=\"hidden\" name=\"match\" value=\"5550000\">"));
  EXPECT_THAT(page->body, HasSubstr("<input type=\"hidden\" name=\"back\" value=\"/calls?number=5550000\">"));
  EXPECT_THAT(page->body, HasSubstr("<input type=\"text\" name=\"label\" value=\"Bo\">"));  // the caller's name
  EXPECT_THAT(page->body, HasSubstr("<button type=\"submit\" name=\"action\" value=\"block\">"));
  EXPECT_THAT(page->body, HasSubstr("no rule meets this caller"));
  const auto res = Post(*client, {{"op", "add"}, {"match", "5550000"}, {"action", "block"}, {"label", "Bo"},
                                  {"back", "/calls?number=5550000"}});
  EXPECT_EQ(res->status, 303);
  EXPECT_EQ(res->get_header_value("Location"), "/calls?number=5550000");
  EXPECT_THAT(client->Get("/calls?number=5550000", {{"Cookie", cookie_}})->body,
              HasSubstr("the rule <code>5550000 block Bo</code> (line 7) meets this caller first"));
  // A "back" to another site is not followed.
  const auto away = Post(*client, {{"op", "add"}, {"match", "5550001"}, {"action", "block"}, {"back", "//evil.example/"}});
  EXPECT_EQ(away->get_header_value("Location"), "/screening");
}

TEST_F(Screening, AFileThatCannotBeWrittenSaysWhy) {
  // A folder this user may not write to (root may: then only sysfs,
  // which makes no files for anyone, stands in).
  const std::filesystem::path locked = dir_.path() / "locked";
  std::filesystem::create_directory(locked);
  tv::test::WriteFileBytes((locked / "callers.txt").string(), kRules);
  chmod(locked.c_str(), 0555);
  struct Case {
    std::string file;
    bool root_sees_it_first;  // the page can tell before a post
  };
  std::vector<Case> cases = {{"/sys/telvigil-callers.txt", false}};
  if (geteuid() != 0) cases.push_back({(locked / "callers.txt").string(), true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string before = tv::test::FileBytes(c.file);
    RunningServer server(TestOptions(history_, c.file));
    auto client = server.Client();
    const auto page = client->Get("/screening");
    cookie_ = CookieOf(page);
    csrf_ = CsrfOf(page->body);
    if (geteuid() != 0 || c.root_sees_it_first) {
      EXPECT_THAT(page->body, HasSubstr("The file cannot be changed here: the folder "));
      EXPECT_THAT(page->body, HasSubstr(" cannot be written: Permission denied"));
    }
    const auto res = Post(*client, {{"op", "add"}, {"match", "5551234"}, {"action", "block"}});
    EXPECT_EQ(res->status, 500);
    EXPECT_THAT(res->body, HasSubstr("Permission denied"));
    EXPECT_EQ(tv::test::FileBytes(c.file), before);
  }
  chmod(locked.c_str(), 0755);
}

TEST_F(Screening, NoFileNamedAndAFileNotMadeYet) {
  {
    RunningServer server(TestOptions(history_, ""));
    auto client = server.Client();
    const std::string page = client->Get("/screening")->body;
    EXPECT_THAT(page, HasSubstr("No screening file is named"));
    EXPECT_THAT(page, ::testing::Not(HasSubstr("add-rule")));
  }
  const std::string fresh = (dir_.path() / "new-callers.txt").string();
  RunningServer server(TestOptions(history_, fresh));
  auto client = server.Client();
  Open(*client);
  EXPECT_THAT(client->Get("/screening")->body, HasSubstr("the first rule added makes it"));
  EXPECT_EQ(Post(*client, {{"op", "add"}, {"match", "private"}, {"action", "block"}})->status, 303);
  EXPECT_EQ(tv::test::FileBytes(fresh), "private  block\n");
}

}  // namespace
}  // namespace tv::web::testing
