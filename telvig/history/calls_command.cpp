#include "telvig/history/calls_command.h"

#include <cstdio>

#include "line/config.h"
#include "platform/failure.h"
#include "telvig/history/call_history.h"

namespace tv::history {
namespace {

constexpr int kExitUnreadable = 1;
constexpr int kExitUsage = 2;

int Usage(const std::string& why) {
  std::fprintf(stderr, "telvig: %s\ntelvig: usage: telvig --calls [FILE] [--json | --summary] [/C:file]\n",
               why.c_str());
  return kExitUsage;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

const std::vector<std::string>& CallsOptions() {
  static const std::vector<std::string> options = {"--calls", "--json", "--summary"};
  return options;
}

bool CallsRequested(const std::vector<std::string>& arguments) {
  // "--calls=x" too: the option check knows the name, and the command then
  // refuses the form.
  for (const std::string& argument : arguments) {
    const std::string name = argument.substr(0, argument.find('='));
    for (const std::string& option : CallsOptions()) {
      if (name == option) return true;
    }
  }
  return false;
}

int RunCallsCommand(Machine& m, const std::vector<std::string>& arguments) {
  bool calls = false, json = false, summary = false;
  std::string log_file, configuration_file = kDefaultConfigurationFileName;
  for (const std::string& argument : arguments) {
    if (argument == "--calls") {
      calls = true;
    } else if (argument == "--json") {
      json = true;
    } else if (argument == "--summary") {
      summary = true;
    } else if (StartsWithNoCase(argument, "/C:") && argument.size() > 3) {
      configuration_file = argument.substr(3);
    } else if (!argument.empty() && argument[0] != '-' && argument[0] != '/' && log_file.empty()) {
      log_file = argument;
    } else {
      return Usage("--calls does not take " + argument);
    }
  }
  if (!calls) return Usage("--json and --summary go with --calls");
  if (json && summary) return Usage("--json and --summary cannot go together");

  Configuration config;
  SetConfigurationDefaults(config);
  std::string text;
  try {
    ReadConfiguration(m.files, configuration_file, config);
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
  for (const std::string& problem : reading.problems) std::fprintf(stderr, "telvig: %s\n", problem.c_str());
  std::string out;
  if (summary) {
    out = WeekSummary(reading.calls, m.clock.Today(), config.answering_machine_answers_on_ring_count, log_file);
  } else if (json) {
    out = CallsAsJsonLines(reading.calls);
  } else {
    out = CallsAsCsv(reading.calls);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : kExitUnreadable;
}

}  // namespace tv::history
