// /api/events: the state of the lines at once, then each new call and each
// change of the lines within a second of another program's commit, a
// keepalive when nothing happens, and a server that stops at once with
// streams open.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "tests/support/scratch_directory.h"
#include "tests/web/web_fixture.h"

namespace tv::web::testing {
namespace {

using Clock = std::chrono::steady_clock;
using ::testing::HasSubstr;

// A client of the stream in a thread of its own, keeping what came.
class Listener {
 public:
  explicit Listener(int port) : client_("127.0.0.1", port) {
    client_.set_read_timeout(10, 0);
    thread_ = std::thread([this] {
      // Asks for gzip as a browser does: events must still come one by one.
      client_.Get("/api/events", {{"Accept-Encoding", "gzip, deflate, br"}},
                  [this](const httplib::Response& res) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    content_type_ = res.get_header_value("Content-Type");
                    encoding_ = res.get_header_value("Content-Encoding");
                    return true;
                  },
                  [this](const char* data, std::size_t length) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    text_.append(data, length);
                    changed_.notify_all();
                    return !stop_;
                  });
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
      changed_.notify_all();
    });
  }
  ~Listener() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    client_.stop();
    thread_.join();
  }
  // Waits until the text holds `what` after `from`; the place past it, or
  // npos after `timeout`.
  std::size_t WaitFor(const std::string& what, std::size_t from, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::size_t at = std::string::npos;
    changed_.wait_for(lock, timeout, [&] {
      at = text_.find(what, from);
      return at != std::string::npos || ended_;
    });
    return at == std::string::npos ? at : at + what.size();
  }
  // The data line that follows an "event:" line found by WaitFor.
  std::string DataAfter(std::size_t at) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t start = text_.find("data: ", at);
    return text_.substr(start + 6, text_.find('\n', start) - start - 6);
  }
  bool ended() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_;
  }
  std::string content_type() {
    std::lock_guard<std::mutex> lock(mutex_);
    return content_type_;
  }
  std::string encoding() {
    std::lock_guard<std::mutex> lock(mutex_);
    return encoding_;
  }

 private:
  httplib::Client client_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_, content_type_, encoding_;
  bool stop_ = false, ended_ = false;
};

class Events : public ::testing::Test {
 protected:
  Events() : history_((dir_.path() / "history.db").string()) {
    MakeStore(history_, 3, {{"2026-12-14T10:00:00", "LL", 4, 4, false, "", "5550000", "Bo"}},
              {{"kitchen", "monitoring", "2026-12-14T06:00:00", "2026-12-14T11:59:30", "", "", {}}});
  }
  tv::test::ScratchDirectory dir_{"telvigil-web-test"};
  std::string history_;
};

TEST_F(Events, TheLinesAtOnceThenEachCommitWithinASecond) {
  RunningServer server(TestOptions(history_));
  Listener listener(server.port());
  std::size_t at = listener.WaitFor("event: now\n", 0, std::chrono::seconds(2));
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(listener.content_type(), "text/event-stream");
  EXPECT_EQ(listener.encoding(), "");
  auto now = nlohmann::json::parse(listener.DataAfter(at));
  ASSERT_EQ(now["lines"].size(), 1u);
  EXPECT_EQ(now["lines"][0]["monitoring"], true);
  EXPECT_TRUE(now["lines"][0]["ringing"].is_null());

  // A call rings: its row written by TELVIG's connection, not this one.
  auto written = Clock::now();
  SetRinging(history_, {"kitchen", "2026-12-14T12:00:00", "5551212", "<b>Aunt</b>"});
  at = listener.WaitFor("event: now\n", at, std::chrono::seconds(2));
  ASSERT_NE(at, std::string::npos);
  EXPECT_LT(Clock::now() - written, std::chrono::seconds(1));
  now = nlohmann::json::parse(listener.DataAfter(at));
  EXPECT_EQ(now["lines"][0]["ringing"]["number"], "5551212");
  EXPECT_EQ(now["lines"][0]["ringing"]["name"], "<b>Aunt</b>");

  // It ends: the call comes, and the line rings no more.
  written = Clock::now();
  AddCall(history_, {"2026-12-14T12:00:20", "SS", 2, 2, false, "", "5551212", "<b>Aunt</b>"});
  const std::size_t call = listener.WaitFor("event: call\n", at, std::chrono::seconds(2));
  ASSERT_NE(call, std::string::npos);
  EXPECT_LT(Clock::now() - written, std::chrono::seconds(1));
  const auto row = nlohmann::json::parse(listener.DataAfter(call));
  EXPECT_EQ(row["id"], 2);
  EXPECT_EQ(row["pattern"], "SS");
  EXPECT_EQ(row["name"], "<b>Aunt</b>");
  at = listener.WaitFor("event: now\n", at, std::chrono::seconds(2));
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(nlohmann::json::parse(listener.DataAfter(at))["lines"][0]["ringing"].is_null());
}

TEST_F(Events, AHistoryMadeAfterTheStartIsFollowedToo) {
  const std::string later = (dir_.path() / "later.db").string();
  RunningServer server(TestOptions(later));
  Listener listener(server.port());
  std::size_t at = listener.WaitFor("event: now\n", 0, std::chrono::seconds(2));
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(nlohmann::json::parse(listener.DataAfter(at))["lines"].empty());
  MakeStore(later, 2, {{"2026-12-14T10:00:00", "LL", 4, 4, false, "", "5550000", "Bo"}});
  const auto made = Clock::now();
  const std::size_t call = listener.WaitFor("event: call\n", at, std::chrono::seconds(2));
  ASSERT_NE(call, std::string::npos);
  EXPECT_LT(Clock::now() - made, std::chrono::seconds(1));
  EXPECT_EQ(nlohmann::json::parse(listener.DataAfter(call))["number"], "5550000");
}

TEST_F(Events, AFolderMadeAfterTheStartIsLookedAtUntilItCanBeWatched) {
  // No folder to watch at first: the server looks every 500 ms instead.
  const std::filesystem::path folder = dir_.path() / "not-yet";
  const std::string later = (folder / "history.db").string();
  RunningServer server(TestOptions(later));
  Listener listener(server.port());
  const std::size_t at = listener.WaitFor("event: now\n", 0, std::chrono::seconds(2));
  ASSERT_NE(at, std::string::npos);
  std::filesystem::create_directory(folder);
  MakeStore(later, 2, {{"2026-12-14T10:00:00", "LL", 4, 4, false, "", "5550000", "Bo"}});
  const auto made = Clock::now();
  ASSERT_NE(listener.WaitFor("event: call\n", at, std::chrono::seconds(2)), std::string::npos);
  EXPECT_LT(Clock::now() - made, std::chrono::seconds(1));
  // Watched from then on: the next call comes as quickly.
  const auto written = Clock::now();
  AddCall(later, {"2026-12-14T10:05:00", "SS", 2, 2, false, "", "5550001", "Cy"});
  ASSERT_NE(listener.WaitFor("\"number\":\"5550001\"", at, std::chrono::seconds(2)), std::string::npos);
  EXPECT_LT(Clock::now() - written, std::chrono::seconds(1));
}

TEST_F(Events, AQuietStreamKeepsAliveAndNeverHoldsTheServerBack) {
  auto server = std::make_unique<RunningServer>(TestOptions(history_), FixedNow, 1);
  Listener first(server->port());
  Listener second(server->port());
  ASSERT_NE(first.WaitFor(": keepalive\n\n", 0, std::chrono::seconds(3)), std::string::npos);
  ASSERT_NE(second.WaitFor("event: now\n", 0, std::chrono::seconds(2)), std::string::npos);
  const auto stopping = Clock::now();
  server.reset();
  EXPECT_LT(Clock::now() - stopping, std::chrono::milliseconds(500));
  for (int i = 0; i < 100 && !(first.ended() && second.ended()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(first.ended());
  EXPECT_TRUE(second.ended());
}

}  // namespace
}  // namespace tv::web::testing
