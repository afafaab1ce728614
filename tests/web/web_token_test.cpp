// Token mode: without the token, pages send the browser to /login and the
// API answers 401; the login page's cookie and the API's bearer header
// let a request in, a wrong or made-up one does not.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/scratch_directory.h"
#include "tests/web/web_fixture.h"
#include "web/server.h"

namespace tv::web::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kToken = "s3cret-token-of-the-line";

// The unequal pairs differ in the last character only, or one is a prefix of the other in either
// order, so a comparison that stopped at the shorter length would fail here. Two empty strings
// count as equal.
TEST(SameSecret, ComparesTheWholeOfBoth) {
  EXPECT_TRUE(SameSecret("abc", "abc"));
  EXPECT_FALSE(SameSecret("abc", "abd"));
  EXPECT_FALSE(SameSecret("abc", "ab"));
  EXPECT_FALSE(SameSecret("ab", "abc"));
  EXPECT_FALSE(SameSecret("", "a"));
  EXPECT_TRUE(SameSecret("", ""));
}

// Each test gets its own scratch directory, store, callers file and running server, so what one
// test writes is not seen by the next. The order of the members matters: dir_ comes first because
// the two paths are built from it, and server_ comes last so that it is destroyed before the
// directory its files live in.
class TokenMode : public ::testing::Test {
 protected:
  TokenMode() : history_((dir_.path() / "history.db").string()), callers_((dir_.path() / "callers.txt").string()) {
    MakeStore(history_, 2, {{"2026-12-14T10:00:00", "LL", 4, 4, false, "", "5550000", "Bo"}});
    // This one line is the starting content that the login test expects to find again, unchanged,
    // ahead of the lines it adds.
    tv::test::WriteFileBytes(callers_, "private block\n");
    Options options = TestOptions(history_, callers_);
    options.token = kToken;
    server_ = std::make_unique<RunningServer>(options);
  }
  tv::test::ScratchDirectory dir_{"telvigil-web-test"};
  std::string history_, callers_;
  std::unique_ptr<RunningServer> server_;
};

TEST_F(TokenMode, ARequestWithoutTheTokenIsRefused) {
  auto client = server_->Client();
  struct Case {
    std::string path;
    httplib::Headers headers;
    int status;
  };
  // Pages are refused with 303 and API paths with 401. The token with an "x" added rules out a
  // prefix match, and the right token under "Basic" shows that the scheme counts too. The last
  // four cases are let in: the bearer header works for a page as well as for the API, while /login
  // and its style sheet must open without a token, or the redirect would lead nowhere.
  const Case cases[] = {
      {"/", {}, 303},
      {"/calls?number=5550000", {}, 303},
      {"/screening", {}, 303},
      {"/api/now", {}, 401},
      {"/api/calls", {}, 401},
      {"/api/events", {}, 401},
      {"/api/now", {{"Authorization", "Bearer wrong"}}, 401},
      {"/api/now", {{"Authorization", std::string("Bearer ") + kToken + "x"}}, 401},
      {"/api/now", {{"Authorization", std::string("Basic ") + kToken}}, 401},
      {"/", {{"Cookie", "telvigil_token=0123456789abcdef"}}, 303},
      {"/", {{"Cookie", std::string("telvigil_token=") + kToken}}, 303},  // the cookie is a session, not the token
      {"/api/now", {{"Authorization", std::string("Bearer ") + kToken}}, 200},
      {"/calls", {{"Authorization", std::string("Bearer ") + kToken}}, 200},
      {"/login", {}, 200},
      {"/app.css", {}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto res = client->Get(c.path.c_str(), c.headers);
    // A request that got no response yields an empty result, and reading its status would be
    // undefined, so the test stops here.
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    if (c.status == 303) {
      EXPECT_EQ(res->get_header_value("Location"), "/login");
    }
    if (c.status == 401) {
      EXPECT_THAT(res->body, HasSubstr("the token is missing or wrong"));
    }
  }
}

TEST_F(TokenMode, TheLoginCookieLetsTheBrowserIn) {
  auto client = server_->Client();
  const auto login = client->Get("/login");
  EXPECT_THAT(login->body, HasSubstr("<form id=\"login\" method=\"post\" action=\"/login\">"));
  EXPECT_THAT(login->body, HasSubstr("<input type=\"password\" name=\"token\""));
  const auto wrong = client->Post("/login", httplib::Params{{"token", "guess"}});
  EXPECT_EQ(wrong->status, 401);
  EXPECT_THAT(wrong->body, HasSubstr("That is not the token."));
  // httplib gives an empty string for a header that is absent, so this checks that a failed login
  // sets no cookie.
  EXPECT_EQ(wrong->get_header_value("Set-Cookie"), "");

  const auto right = client->Post("/login", httplib::Params{{"token", kToken}});
  // Everything below depends on the cookie from this answer, so a failure ends the test.
  ASSERT_EQ(right->status, 303);
  EXPECT_EQ(right->get_header_value("Location"), "/");
  const std::string set_cookie = right->get_header_value("Set-Cookie");
  EXPECT_THAT(set_cookie, StartsWith("telvigil_token="));
  EXPECT_THAT(set_cookie, HasSubstr("; HttpOnly"));
  EXPECT_THAT(set_cookie, HasSubstr("; SameSite=Strict"));
  EXPECT_THAT(set_cookie, ::testing::Not(HasSubstr(kToken)));
  const httplib::Headers cookie{{"Cookie", CookieOf(right)}};
  for (const char* path : {"/", "/calls", "/plots", "/screening", "/api/now", "/api/calls"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(client->Get(path, cookie)->status, 200);
  }
  // A form still needs the session's form token; the bearer header alone
  // (no browser sends it by itself) does not.
  const httplib::Params add{{"op", "add"}, {"match", "5551234"}, {"action", "block"}};
  EXPECT_EQ(client->Post("/screening", cookie, add)->status, 403);
  // The fields are the same as in the refused post apart from csrf, so the change from 403 to 303
  // comes from that field alone.
  httplib::Params with_csrf = add;
  with_csrf.emplace("csrf", CsrfOf(client->Get("/screening", cookie)->body));
  EXPECT_EQ(client->Post("/screening", cookie, with_csrf)->status, 303);
  const httplib::Params allow{{"op", "add"}, {"match", "5551235"}, {"action", "allow"}};
  EXPECT_EQ(client->Post("/screening", {{"Authorization", std::string("Bearer ") + kToken}}, allow)->status, 303);
  // The whole file is compared: the fixture's line, then one line for each of the two accepted
  // posts, in the order they were sent.
  EXPECT_EQ(tv::test::FileBytes(callers_), "private block\n5551234  block\n5551235  allow\n");
  // An accepted post answers 303 as well, so the status alone does not show a refusal; the
  // Location checked next does.
  EXPECT_EQ(client->Post("/screening", httplib::Params(allow))->status, 303);  // to /login
  EXPECT_EQ(client->Post("/screening", httplib::Params(allow))->get_header_value("Location"), "/login");
}

}  // namespace
}  // namespace tv::web::testing
