/*
 * Turns the arguments into one run over the call log: the configuration supplies the default log
 * name and the answering machine's ring count, the whole log is read into records, and these are
 * either printed in one of three forms or handed to the history store. Arguments are checked
 * completely before a file is touched, so a usage error has no side effects. Complaints go to
 * standard error, which keeps standard output fit for a script to read.
 */
#include "telvig/history/calls_command.h"

#include <cstdio>
#include <cstdlib>

#include "line/config.h"
#include "line/measure.h"
#include "platform/failure.h"
#include "platform/screen.h"
#include "telvig/history/call_history.h"
#include "telvig/store/history_store.h"

namespace tv::history {
namespace {

constexpr int kExitUnreadable = 1;
constexpr int kExitUsage = 2;

// Hands back the exit code, so that a caller can report and leave in one return statement.
int Usage(const std::string& why) {
  std::fprintf(stderr,
               "telvig: %s\ntelvig: usage: telvig --calls [FILE] [--json | --summary] [/C:file]\n"
               "telvig:        telvig --calls --import LOGFILE [/C:file]\n",
               why.c_str());
  return kExitUsage;
}

// Only the text is upper-cased, so the prefix must be given in capitals: "/c:my.cfg" matches
// "/C:", but nothing with a letter there would match "/c:".
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The log's calls as history rows. The log keeps no seconds, no ring
// source and no three-way calls; an answering-machine call is one as
// WeekSummary counts it.
std::vector<store::CallRow> HistoryRows(const std::vector<LoggedCall>& calls, int answering_machine_rings) {
  std::vector<store::CallRow> rows;
  for (const LoggedCall& call : calls) {
    store::CallRow row;
    // IsoTime stops at the minute, so the row gets zero seconds: "1996-07-04T14:05:00".
    row.time = IsoTime(call) + ":00";
    row.pattern = call.pattern;
    row.bursts = call.rings;
    // The pattern's number doubles as its bursts per ring. A pattern text that matches none of the
    // three leaves 1, and rings then equal bursts.
    int per_ring = 1;
    for (int p = 1; p <= 3; ++p) {
      if (line::PatternName(p) == call.pattern) per_ring = p;
    }
    // Rounded up, so a ring cut short still counts: 3 bursts at 2 per ring give (3 + 2 - 1) / 2 =
    // 2 rings. A line without a ring count stays at 0.
    row.rings = (call.rings + per_ring - 1) / per_ring;
    // The setting is compared with the logged bursts, not with the rings worked out above. Below 1
    // it matches no incoming call, which keeps a count of 0 from being taken for the machine.
    row.answering_machine = call.kind == "answering-machine" ||
                            (call.kind == "incoming" && answering_machine_rings >= 1 &&
                             call.rings == answering_machine_rings);
    if (call.kind == "answer-beep-hangup") row.taken = "answer-beep-hangup";
    row.number = call.number;
    // The log holds code page 437, while the row carries UTF-8.
    row.name = Cp437ToUtf8(call.name);
    row.source = "log";
    rows.push_back(row);
  }
  return rows;
}

int Import(const std::vector<LoggedCall>& calls, int answering_machine_rings, const std::string& log_file) {
  const char* history = std::getenv("TELVIGIL_HISTORY");
  // Set but empty counts as not set. This ends with 1, not the usage code, because the arguments
  // themselves were right.
  if (history == nullptr || *history == '\0') {
    std::fprintf(stderr, "telvig: --import needs TELVIGIL_HISTORY, the history file to import into\n");
    return kExitUnreadable;
  }
  const char* line_name = std::getenv("TELVIGIL_LINE");
  store::HistoryStore store(history, store::LineName(line_name != nullptr ? line_name : ""));
  int added = 0;
  // The store answers with the text of its failure, empty on success, and puts the number of new
  // rows in added. That can be lower than the number of calls read, since calls imported earlier
  // are not added again.
  if (const std::string failed = store.ImportCalls(HistoryRows(calls, answering_machine_rings), added);
      !failed.empty()) {
    std::fprintf(stderr, "telvig: %s\n", failed.c_str());
    return kExitUnreadable;
  }
  std::printf("%s: %d of %zu calls imported into %s (line %s)\n", log_file.c_str(), added, calls.size(), history,
              store.line().c_str());
  // The rows are already stored here: a failed flush gives 1 for the lost message, not for a
  // failed import.
  return std::fflush(stdout) == 0 ? 0 : kExitUnreadable;
}

}  // namespace

const std::vector<std::string>& CallsOptions() {
  static const std::vector<std::string> options = {"--calls", "--json", "--summary", "--import"};
  return options;
}

bool CallsRequested(const std::vector<std::string>& arguments) {
  // "--calls=x" too: the option check knows the name, and the command then
  // refuses the form.
  for (const std::string& argument : arguments) {
    // Without an equals sign find gives npos, and substr then keeps the whole argument.
    const std::string name = argument.substr(0, argument.find('='));
    for (const std::string& option : CallsOptions()) {
      if (name == option) return true;
    }
  }
  return false;
}

int RunCallsCommand(Machine& m, const std::vector<std::string>& arguments) {
  bool calls = false, json = false, summary = false, import = false;
  std::string log_file, configuration_file = kDefaultConfigurationFileName;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--calls") {
      calls = true;
    } else if (argument == "--import") {
      // The size test guards the step to the next argument below. A FILE given earlier is refused
      // here, and one given later falls through to the last branch, because log_file is then
      // taken.
      if (import || i + 1 >= arguments.size() || !log_file.empty()) return Usage("--import takes one LOGFILE");
      import = true;
      log_file = arguments[++i];
    } else if (argument == "--json") {
      json = true;
    } else if (argument == "--summary") {
      // The form flags are only collected here and checked after the loop, so the options may come
      // in any order.
      summary = true;
    } else if (StartsWithNoCase(argument, "/C:") && argument.size() > 3) {
      // A bare "/C:" fails the length test and ends as a usage error instead of naming an empty
      // file.
      configuration_file = argument.substr(3);
    } else if (!argument.empty() && argument[0] != '-' && argument[0] != '/' && log_file.empty()) {
      log_file = argument;
    } else {
      return Usage("--calls does not take " + argument);
    }
  }
  if (!calls) return Usage("--json, --summary and --import go with --calls");
  if (static_cast<int>(json) + static_cast<int>(summary) + static_cast<int>(import) > 1) {
    return Usage("--json, --summary and --import cannot go together");
  }

  Configuration config;
  SetConfigurationDefaults(config);
  std::string text;
  try {
    // Read even when FILE is given, because the summary and the import need its ring count.
    ReadConfiguration(m.files, configuration_file, config);
    // A FILE from the arguments wins over the configured name.
    if (log_file.empty()) log_file = config.log_file_name;
    if (!m.files.Exists(log_file)) {
      std::fprintf(stderr, "telvig: no call log %s (%s)\n", log_file.c_str(), m.files.Resolve(log_file).c_str());
      return kExitUnreadable;
    }
    text = m.files.Read(log_file);
  } catch (const DosError& failure) {
    std::fprintf(stderr, "telvig: cannot read %s: %s\n",
                 log_file.empty() ? configuration_file.c_str() : log_file.c_str(), failure.what());
    return kExitUnreadable;
  }
  const CallLogReading reading = ReadCallLog(log_file, text);
  // Lines passed over are reported but leave the exit code alone; the remaining calls are still
  // printed or imported.
  for (const std::string& problem : reading.problems) std::fprintf(stderr, "telvig: %s\n", problem.c_str());
  if (import) return Import(reading.calls, config.answering_machine_answers_on_ring_count, log_file);
  std::string out;
  if (summary) {
    out = WeekSummary(reading.calls, m.clock.Today(), config.answering_machine_answers_on_ring_count, log_file);
  } else if (json) {
    out = CallsAsJsonLines(reading.calls);
  } else {
    out = CallsAsCsv(reading.calls);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Output may sit in the buffer until now, so a full disk or a closed pipe can first show in the
  // flush.
  return std::fflush(stdout) == 0 ? 0 : kExitUnreadable;
}

}  // namespace tv::history
