// The ports closed, and the one way out of TELVIG with an exit code.

#include "telvig/telvig_state.h"

#include <cctype>

namespace tv {

void CloseAllFiles(Machine& machine) {
  for (int port = 1; port <= 4; ++port) {
    if (machine.ports.IsOpen(port)) machine.ports.Close(port);
  }
}

void EndWithCode(Machine& machine, TelvigState& state, int code) {
  // The code is recorded and the ports and screen are put in order before the throw, since nothing
  // after it runs.
  state.exit_code = code;
  CloseAllFiles(machine);
  machine.screen.RestoreDosScreen();
  throw TelvigExit{code};
}

LineSettings ReadLineSettings(const std::function<const char*(const char*)>& lookup,
                              std::vector<std::string>& problems) {
  LineSettings settings;
  // An unset variable reads as an empty string, because building a std::string from a null pointer
  // is undefined; unset and empty are therefore treated alike below.
  const auto value = [&](const char* name) {
    const char* text = lookup(name);
    return std::string(text != nullptr ? text : "");
  };
  const std::string source = value("TELVIGIL_RING_SOURCE");
  if (const auto parsed = line::ParseRingSourceSetting(source)) {
    settings.ring_source = *parsed;
  } else {
    problems.push_back("TELVIGIL_RING_SOURCE=" + source +
                       ": expected auto, line, report, distinctive or ring; auto is used");
  }
  const std::string distinctive = value("TELVIGIL_DISTINCTIVE");
  if (const auto parsed = line::ParseDistinctivePatterns(distinctive)) {
    settings.distinctive = *parsed;
  } else {
    problems.push_back("TELVIGIL_DISTINCTIVE=" + distinctive +
                       ": expected three of LL, SS, SL for A/1, B/2, C/3, e.g. LL,SS,SL; LL,SS,SL is used");
  }
  std::string caller_id;
  // The cast to unsigned char matters: tolower is undefined for negative char values other than
  // EOF.
  for (char c : value("TELVIGIL_CALLER_ID")) caller_id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (caller_id == "on" || caller_id == "log") {
    settings.caller_id = true;
    // "LOG" is lowered to "log" and sets both flags; "on" sets only caller_id. Empty or "off"
    // leaves both false without a problem entry.
    settings.caller_id_in_log = caller_id == "log";
  } else if (!caller_id.empty() && caller_id != "off") {
    // Looked up again so that the message quotes the value as typed, not lower-cased.
    problems.push_back("TELVIGIL_CALLER_ID=" + value("TELVIGIL_CALLER_ID") + ": expected on, log or off; off is used");
  }
  // These last four settings add nothing to problems.
  settings.on_event = SplitArguments(value("TELVIGIL_ON_EVENT"));
  settings.callers = value("TELVIGIL_CALLERS");
  settings.history_file = value("TELVIGIL_HISTORY");
  settings.line_name = value("TELVIGIL_LINE");
  return settings;
}

}  // namespace tv
