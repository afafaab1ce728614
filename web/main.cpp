// telvigil-web: the page over TELVIG's call history and screening rules.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "web/options.h"
#include "web/server.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const tv::web::Parsed parsed = tv::web::ParseOptions(arguments, [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value == nullptr ? "" : value);
  });
  std::cout << parsed.standard_output << std::flush;
  std::cerr << parsed.standard_error << std::flush;
  if (!parsed.options) return parsed.exit_code;

  // The signals that end the program are taken by sigwait below, never by
  // a thread of the server; a client gone mid-answer is no signal.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  signal(SIGPIPE, SIG_IGN);

  tv::web::ServerSettings settings;
  settings.options = *parsed.options;
  tv::web::WebServer server(settings);
  if (const std::string failed = server.Bind(); !failed.empty()) {
    std::cerr << "telvigil-web: " << failed << "\n";
    return tv::web::kExitFailure;
  }
  const std::string& host = settings.options.host;
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  std::cout << "telvigil-web: listening on http://" << shown << ":" << server.port() << "/" << std::endl;
  if (!settings.options.token.empty()) {
    std::cout << "telvigil-web: token mode: log in at http://" << shown << ":" << server.port() << "/login"
              << std::endl;
  }

  std::thread serving([&server] { server.Serve(); });
  int signal_number = 0;
  sigwait(&ending, &signal_number);
  server.Stop();
  serving.join();
  return 0;
}
