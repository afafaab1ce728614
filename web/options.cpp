/*
 * Settles how the program starts, from its arguments and two environment settings: either a full
 * set of options, or an exit code with the text to print. ParseOptions walks the arguments once,
 * and only after the loop looks at the environment, the token file and the listening address,
 * since those checks need the whole command line. The helpers hand a refusal back as text, and
 * Refuse turns it into a usage error. Nothing here prints or exits; the caller acts on the Parsed
 * it gets.
 */
#include "web/options.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/program_info.h"

namespace tv::web {
namespace {

constexpr const char* kName = "telvigil-web";

// `options` stays unset, which is how the caller knows to stop. The program name and the newline
// are added here, so `why` carries neither.
Parsed Refuse(const std::string& why) {
  Parsed parsed;
  parsed.exit_code = kExitUsage;
  parsed.standard_error = std::string(kName) + ": " + why + "\n";
  return parsed;
}

// "ADDR:PORT", "[::1]:PORT"; false when it is neither.
bool SplitListen(const std::string& text, std::string& host, int& port, std::string& why) {
  // The last colon divides, because an IPv6 address has colons of its own: "[::1]:8460" gives
  // "[::1]" and "8460". A bare "::1" gives ":" and "1", and the address check refuses it.
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    why = "--listen " + text + ": expected ADDRESS:PORT, e.g. 127.0.0.1:8460";
    return false;
  }
  host = text.substr(0, colon);
  // Brackets come off only as a pair; "[::1" keeps its one and is then no IP address.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string digits = text.substr(colon + 1);
  // The order matters: std::stoi throws on text without digits, so it runs only on one to five
  // digits, at most 99999, which fits an int. "65536" fails just the last test.
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(digits) > 65535) {
    why = "--listen " + text + ": the port is a number from 0 to 65535";
    return false;
  }
  port = std::stoi(digits);
  if (host != "localhost" && !IsIpAddress(host)) {
    why = "--listen " + text + ": the address is an IP address (127.0.0.1, 0.0.0.0, ::1, ...) or localhost";
    return false;
  }
  // From here on the host is a written-out address, so localhost means IPv4 loopback and not ::1.
  if (host == "localhost") host = "127.0.0.1";
  return true;
}

}  // namespace

bool IsIpAddress(const std::string& host) {
  in_addr v4{};
  in6_addr v6{};
  return inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

bool IsLoopback(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  // An IPv4 address mapped into IPv6 keeps its octets in bytes 12 to 15, so byte 12 is the one to
  // compare with 127.
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // ::ffff:127.x.x.x
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

// Fills either `token` or `problem`, never both. A problem already names the option and the path,
// so ParseOptions passes it to Refuse unchanged.
TokenFile ReadTokenFile(const std::string& path) {
  TokenFile result;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    result.problem = "--token " + path + ": " + std::strerror(errno);
    return result;
  }
  // Tested before the open, as opening a named pipe for reading can wait for a writer.
  if (!S_ISREG(info.st_mode)) {
    result.problem = "--token " + path + ": not a file";
    return result;
  }
  // A secret every local user can read is no secret.
  if ((info.st_mode & (S_IROTH | S_IWOTH)) != 0) {
    // Only the bits for others count: mode 0640 passes, 0644 does not.
    result.problem = "--token " + path + ": other users can read or write it; chmod o-rw " + path;
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.problem = "--token " + path + ": " + std::strerror(errno);
    return result;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string token = bytes.str();
  // Takes off one line ending, LF before CR, so "abc\r\n" gives "abc". From "abc\n\n" one newline
  // is left and the one-line test refuses it. Blanks stay part of the secret.
  if (!token.empty() && token.back() == '\n') token.pop_back();
  if (!token.empty() && token.back() == '\r') token.pop_back();
  if (token.empty()) {
    result.problem = "--token " + path + ": the file is empty; put the secret in it";
    return result;
  }
  if (token.find_first_of("\r\n") != std::string::npos) {
    result.problem = "--token " + path + ": the secret is one line";
    return result;
  }
  result.token = token;
  return result;
}

// The default address and the exit codes are written out in this text, so a change to Options or
// to the kExit constants has to be made here too.
std::string HelpText() {
  return std::string("Usage: ") + kName +
         " [--listen ADDRESS:PORT] [--history FILE] [--callers FILE] [--token FILE]\n"
         "The page over TELVIG's call history: the lines now (live), the calls, plots of them,\n"
         "and the screening rules, edited there. The history is only read, never written.\n"
         "\n"
         "  --listen ADDRESS:PORT  where to listen (default 127.0.0.1:8460); ADDRESS is an IP\n"
         "                         address or localhost; port 0 takes any free port. The address\n"
         "                         and port listened on are printed on standard output:\n"
         "                           telvigil-web: listening on http://127.0.0.1:8460/\n"
         "  --history FILE         the call history TELVIG keeps (default $TELVIGIL_HISTORY);\n"
         "                         a file not made yet shows an empty page until TELVIG makes it\n"
         "  --callers FILE         the screening rules to list and edit (default\n"
         "                         $TELVIGIL_CALLERS; without either the Screening page says none\n"
         "                         is named)\n"
         "  --token FILE           every request must carry the secret in FILE (one line; its\n"
         "                         trailing newline is not part of it): a browser logs in at\n"
         "                         /login and keeps a cookie, a program sends the header\n"
         "                         'Authorization: Bearer SECRET'. Needed to listen on anything\n"
         "                         but a loopback address. FILE must not be readable or writable\n"
         "                         by other users (chmod 600 FILE, or 640 with the service's group)\n"
         "  -h, --help             this text\n"
         "  --version              the version\n"
         "\n"
         "Settings (environment):\n"
         "  TELVIGIL_HISTORY=FILE   the call history, when --history is not given\n"
         "  TELVIGIL_CALLERS=FILE   the screening rules, when --callers is not given\n"
         "\n"
         "Exit codes:\n"
         "  0  ended by SIGTERM or SIGINT (or --help, --version)\n"
         "  1  cannot listen (address in use, no permission) or cannot start\n"
         "  2  a bad command line: an unknown option, a bad address, no history named, a\n"
         "     non-loopback address without --token, a token file that cannot serve\n"
         "\n"
         "The manual page: man telvigil-web\n";
}

// The first argument that settles the outcome wins: "--help --bad" prints the help, "--bad --help"
// is refused. An option given twice keeps its last value.
Parsed ParseOptions(const std::vector<std::string>& arguments,
                    const std::function<std::string(const char*)>& environment) {
  Options options;
  bool history_given = false, callers_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      Parsed parsed;
      parsed.standard_output = HelpText();
      return parsed;
    }
    if (argument == "--version") {
      Parsed parsed;
      parsed.standard_output = GnuOptions(CommandLineProgram(kName, ""), {"--version"})->standard_output;
      return parsed;
    }
    if (argument.rfind("--", 0) != 0 || argument == "--") {
      return Refuse("unexpected argument " + argument + " (see " + kName + " --help)");
    }
    // Only the first '=' divides, so "--history=a=b" names the file "a=b". Without one, find gives
    // npos and substr returns the whole argument.
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    if (name != "--listen" && name != "--history" && name != "--callers" && name != "--token") {
      return Refuse("unknown option " + name + " (see " + kName + " --help)");
    }
    std::string value;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // Moving `i` on keeps the loop from reading the value as an option of its own.
      value = arguments[++i];
    } else {
      return Refuse("option " + name + " needs a value (see " + kName + " --help)");
    }
    if (value.empty()) return Refuse("option " + name + " needs a value (see " + kName + " --help)");
    if (name == "--listen") {
      std::string why;
      if (!SplitListen(value, options.host, options.port, why)) return Refuse(why);
    } else if (name == "--history") {
      options.history = value;
      history_given = true;
    } else if (name == "--callers") {
      options.callers = value;
      callers_given = true;
    } else {
      options.token_file = value;
    }
  }
  // Empty values were refused in the loop, so an empty history after this line means that neither
  // the option nor the environment named one.
  if (!history_given) options.history = environment("TELVIGIL_HISTORY");
  if (!callers_given) options.callers = environment("TELVIGIL_CALLERS");
  if (options.history.empty()) {
    return Refuse("no call history named: give --history FILE or set TELVIGIL_HISTORY");
  }
  if (!options.token_file.empty()) {
    TokenFile token = ReadTokenFile(options.token_file);
    if (!token.problem.empty()) return Refuse(token.problem);
    options.token = token.token;
  } else if (!IsLoopback(options.host)) {
    return Refuse("refusing to listen on " + options.host +
                  " without --token FILE: anyone who reaches it would read the calls and edit the "
                  "screening rules");
  }
  Parsed parsed;
  parsed.options = options;
  return parsed;
}

}  // namespace tv::web
