#pragma once
// telvigil-web's command line and the settings it reads: where to listen,
// the history, the screening file and the token, with the checks that
// refuse a start before anything listens.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tv::web {

inline constexpr int kExitFailure = 1;  // cannot listen, cannot start
inline constexpr int kExitUsage = 2;    // a bad command line or setting

struct Options {
  std::string host = "127.0.0.1";
  int port = 8460;
  std::string history;  // --history, else TELVIGIL_HISTORY
  std::string callers;  // --callers, else TELVIGIL_CALLERS; "" none
  std::string token_file;
  std::string token;  // the secret read from token_file; "" open mode
};

// What the command line settles: run with these options, or end at once
// with an exit code and texts for standard output and standard error.
struct Parsed {
  std::optional<Options> options;
  int exit_code = 0;
  std::string standard_output;
  std::string standard_error;
};

// `arguments` without the program name; `environment` looks a setting up
// ("" when unset). Reads the token file.
Parsed ParseOptions(const std::vector<std::string>& arguments,
                    const std::function<std::string(const char*)>& environment);

// An IPv4 or IPv6 address written out, not a name.
bool IsIpAddress(const std::string& host);

// Loopback: 127.0.0.0/8, ::1, localhost.
bool IsLoopback(const std::string& host);

// The secret in a token file (the trailing newline stripped), or why it
// cannot serve: missing, empty, readable or writable by others.
struct TokenFile {
  std::string token;
  std::string problem;
};
TokenFile ReadTokenFile(const std::string& path);

std::string HelpText();

}  // namespace tv::web
