#pragma once
// telvigil-web's HTTP server: the pages, the API, the server-sent events,
// and what keeps them safe: the token (token mode), a session with its
// own form token against cross-site posts, the Origin and Host checks,
// and the security headers on every answer.

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "web/options.h"

namespace tv::web {

struct ServerSettings {
  Options options;
  // The time now: heartbeats, today. Tests give a fixed one.
  std::function<std::time_t()> clock;
  // How often the history is looked at when its folder cannot be
  // watched, and how long a quiet stream waits between keepalives.
  int poll_ms = 500;
  int keepalive_s = 15;
};

class WebServer {
 public:
  explicit WebServer(ServerSettings settings);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds the address; "" when it did, else why not. Port 0 takes any
  // free port: port() says which.
  std::string Bind();
  int port() const;
  // Serves until Stop() (from any thread); the change watcher runs
  // meanwhile.
  void Serve();
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Equal without telling by its time how much of it was equal.
bool SameSecret(const std::string& a, const std::string& b);

}  // namespace tv::web
