// The program as a user starts it: the command line (a table of what is
// refused and why), --help and --version, the address it prints for port
// 0, a non-loopback address without a token refused with exit 2, and
// SIGTERM ending it with exit 0 while a stream is open.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <regex>

#include <httplib.h>

#include "tests/support/scratch_directory.h"
#include "tests/web/web_fixture.h"
#include "web/options.h"

extern char** environ;

namespace tv::web::testing {
namespace {

using ::testing::HasSubstr;

// A run of the built program: its output read as it comes.
class Program {
 public:
  explicit Program(const std::vector<std::string>& arguments) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> all{TELVIGIL_WEB_PROGRAM};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, TELVIGIL_WEB_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot start " TELVIGIL_WEB_PROGRAM);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }
  // Standard output up to its first line end (at most `timeout`).
  std::string FirstLine(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (out_text_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buffer[512];
        const ssize_t n = read(out_, buffer, sizeof buffer);
        if (n <= 0) break;
        out_text_.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return out_text_.substr(0, out_text_.find('\n'));
  }
  // Waits for the end (at most `timeout`): the exit code, -1 still running.
  int Wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string Rest(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }
  std::string Output() { return out_text_ + Rest(out_); }
  std::string Errors() { return Rest(err_); }
  void Signal(int number) { kill(pid_, number); }

 private:
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  std::string out_text_;
};

class ProgramRuns : public ::testing::Test {
 protected:
  ProgramRuns() : history_((dir_.path() / "history.db").string()) {
    MakeStore(history_, 2, {{"2026-12-14T10:00:00", "LL", 4, 4, false, "", "5550000", "Bo"}});
  }
  std::string Token(const std::string& name, const std::string& bytes, mode_t mode) {
    const std::string path = (dir_.path() / name).string();
    tv::test::WriteFileBytes(path, bytes);
    chmod(path.c_str(), mode);
    return path;
  }
  tv::test::ScratchDirectory dir_{"telvigil-web-test"};
  std::string history_;
};

TEST_F(ProgramRuns, TheCommandLineAndItsRefusals) {
  const std::string good = Token("good", "abc\n", 0600);
  const std::string crlf = Token("crlf", "abc\r\n", 0640);
  const std::string open = Token("open", "abc\n", 0644);
  const std::string empty = Token("empty", "\n", 0600);
  const std::string two = Token("two", "abc\ndef\n", 0600);
  std::map<std::string, std::string> environment{{"TELVIGIL_HISTORY", history_}, {"TELVIGIL_CALLERS", "/c.txt"}};
  auto env = [&](const char* name) { return environment[name]; };
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;  // -1: runs
    std::string says;
  };
  const Case cases[] = {
      {{}, -1, ""},
      {{"--listen", "0.0.0.0:8460"}, 2, "refusing to listen on 0.0.0.0 without --token FILE"},
      {{"--listen=[::]:8460"}, 2, "refusing to listen on :: without --token FILE"},
      {{"--listen", "192.168.1.5:80", "--token", good}, -1, ""},
      {{"--listen", "[::1]:8460"}, -1, ""},
      {{"--listen", "127.0.0.2:0"}, -1, ""},
      {{"--listen", "localhost:8460"}, -1, ""},
      {{"--listen", "8460"}, 2, "--listen 8460: expected ADDRESS:PORT"},
      {{"--listen", "127.0.0.1:65536"}, 2, "the port is a number from 0 to 65535"},
      {{"--listen", "example.org:80"}, 2, "the address is an IP address"},
      {{"--listen"}, 2, "option --listen needs a value"},
      {{"--token", open}, 2, "other users can read or write it; chmod o-rw"},
      {{"--token", empty}, 2, "the file is empty"},
      {{"--token", two}, 2, "the secret is one line"},
      {{"--token", (dir_.path() / "none").string()}, 2, "No such file or directory"},
      {{"--colour"}, 2, "unknown option --colour (see telvigil-web --help)"},
      {{"extra"}, 2, "unexpected argument extra"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
    const Parsed parsed = ParseOptions(c.arguments, env);
    if (c.exit_code < 0) {
      ASSERT_TRUE(parsed.options.has_value()) << parsed.standard_error;
      EXPECT_EQ(parsed.options->history, history_);
      EXPECT_EQ(parsed.options->callers, "/c.txt");
    } else {
      EXPECT_FALSE(parsed.options.has_value());
      EXPECT_EQ(parsed.exit_code, c.exit_code);
      EXPECT_THAT(parsed.standard_error, ::testing::StartsWith("telvigil-web: "));
      EXPECT_THAT(parsed.standard_error, HasSubstr(c.says));
    }
  }
  // The token without its line end; the options before the settings.
  EXPECT_EQ(ParseOptions({"--token", good}, env).options->token, "abc");
  EXPECT_EQ(ParseOptions({"--token", crlf}, env).options->token, "abc");
  const Parsed given = ParseOptions({"--history", "/h.db", "--callers=/k.txt", "--listen", "[::1]:9"}, env);
  EXPECT_EQ(given.options->history, "/h.db");
  EXPECT_EQ(given.options->callers, "/k.txt");
  EXPECT_EQ(given.options->host, "::1");
  EXPECT_EQ(given.options->port, 9);
  environment.clear();
  EXPECT_THAT(ParseOptions({}, env).standard_error, HasSubstr("no call history named: give --history FILE or set TELVIGIL_HISTORY"));
}

TEST_F(ProgramRuns, HelpAndVersion) {
  Program help({"--help"});
  EXPECT_EQ(help.Wait(std::chrono::seconds(5)), 0);
  const std::string text = help.Output();
  for (const char* word : {"--listen ADDRESS:PORT", "--history FILE", "--callers FILE", "--token FILE", "--help",
                           "--version", "TELVIGIL_HISTORY", "TELVIGIL_CALLERS", "Exit codes", "0  ended by SIGTERM",
                           "1  cannot listen", "2  a bad command line", "chmod 600"}) {
    EXPECT_THAT(text, HasSubstr(word));
  }
  Program version({"--version"});
  EXPECT_EQ(version.Wait(std::chrono::seconds(5)), 0);
  EXPECT_TRUE(std::regex_search(version.Output(), std::regex("^telvigil-web \\(Telvigil\\) [0-9]+\\.[0-9]+\\.[0-9]+\n")));
}

TEST_F(ProgramRuns, NonLoopbackWithoutATokenIsRefusedBeforeListening) {
  Program run({"--listen", "0.0.0.0:0", "--history", history_});
  EXPECT_EQ(run.Wait(std::chrono::seconds(5)), 2);
  EXPECT_EQ(run.Output(), "");
  EXPECT_THAT(run.Errors(), HasSubstr("telvigil-web: refusing to listen on 0.0.0.0 without --token FILE"));
}

TEST_F(ProgramRuns, ServesOnAFreePortAndEndsCleanlyOnSigterm) {
  for (int number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(number);
    Program run({"--listen", "127.0.0.1:0", "--history", history_});
    const std::string line = run.FirstLine(std::chrono::seconds(5));
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, std::regex("telvigil-web: listening on http://127\\.0\\.0\\.1:([0-9]+)/")))
        << line << run.Errors();
    const int port = std::stoi(match[1]);
    httplib::Client client("127.0.0.1", port);
    const auto res = client.Get("/calls");
    ASSERT_TRUE(res);
    EXPECT_EQ(RowIds(res->body, "calls").size(), 1u);
    // An open stream does not hold the end back.
    std::thread stream([port] {
      httplib::Client events("127.0.0.1", port);
      events.set_read_timeout(10, 0);
      events.Get("/api/events", [](const char*, std::size_t) { return true; });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto signalled = std::chrono::steady_clock::now();
    run.Signal(number);
    EXPECT_EQ(run.Wait(std::chrono::seconds(5)), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(1));
    stream.join();
    EXPECT_EQ(run.Errors(), "");
  }
}

TEST_F(ProgramRuns, ATokenLetsItListenBeyondLoopbackAndIsAskedFor) {
  const std::string token = Token("token", "line-secret\n", 0600);
  Program run({"--listen", "0.0.0.0:0", "--history", history_, "--token", token});
  const std::string line = run.FirstLine(std::chrono::seconds(5));
  std::smatch match;
  ASSERT_TRUE(std::regex_match(line, match, std::regex("telvigil-web: listening on http://0\\.0\\.0\\.0:([0-9]+)/")))
      << line << run.Errors();
  httplib::Client client("127.0.0.1", std::stoi(match[1]));
  EXPECT_EQ(client.Get("/api/calls")->status, 401);
  EXPECT_EQ(client.Get("/")->status, 303);
  EXPECT_EQ(client.Get("/api/calls", {{"Authorization", "Bearer line-secret"}})->status, 200);
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(std::chrono::seconds(5)), 0);
}

TEST_F(ProgramRuns, AnAddressInUseIsExitOne) {
  Program first({"--listen", "127.0.0.1:0", "--history", history_});
  const std::string line = first.FirstLine(std::chrono::seconds(5));
  const std::string port = line.substr(line.rfind(':') + 1, line.size() - line.rfind(':') - 2);
  Program second({"--listen", "127.0.0.1:" + port, "--history", history_});
  ASSERT_EQ(second.Wait(std::chrono::seconds(5)), 1);
  EXPECT_THAT(second.Errors(), HasSubstr("telvigil-web: cannot listen on 127.0.0.1:" + port));
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(std::chrono::seconds(5)), 0);
}

}  // namespace
}  // namespace tv::web::testing
