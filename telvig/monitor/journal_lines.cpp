/*
 * Puts monitoring's messages into the machine's journal, one Report call for each. Event lines are
 * built from the fact list in its own order, while start, end and a missing port have fixed
 * wording. FactKey also names the facts in the history store's event rows, so changing it changes
 * both.
 */
#include "telvig/monitor/journal_lines.h"

namespace tv::monitor {

std::string FactKey(const std::string& name) {
  constexpr const char* kPrefix = "TELVIGIL_";
  // rfind from position 0 can match only at the very start; a name without the prefix is kept
  // whole.
  std::string key = name.rfind(kPrefix, 0) == 0 ? name.substr(std::string(kPrefix).size()) : name;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

std::string JournalEventText(const std::string& event, const EventFacts& facts) {
  std::string text = event;
  for (const auto& [name, value] : facts) {
    const std::string key = FactKey(name);
    // A value that could be read as more than itself goes in quotes.
    const bool quoted = value.empty() || value.find_first_of(" \"\\=") != std::string::npos;
    // A value of 4 stays bare, while one with a blank, such as "out of area", is quoted; an empty
    // value is quoted too, so its key never ends in a bare "=".
    text += " " + key + "=" + (quoted ? QuotedValue(value) : value);
  }
  return text;
}

void JournalEvent(Machine& m, const std::string& event, const EventFacts& facts) {
  m.journal.Report(JournalEventText(event, facts));
}

void JournalStart(Machine& m, int port, const std::string& configuration_file) {
  m.journal.Report("monitoring COM" + std::to_string(port) + ", configuration " + configuration_file);
}

void JournalEnd(Machine& m, bool stop_requested) {
  m.journal.Report(stop_requested ? "monitoring ended: asked to stop (exit code 0)"
                                  : "monitoring ended: back to the main menu");
}

void JournalPortMissing(Machine& m, int port) {
  m.journal.Report("COM" + std::to_string(port) + " not found: unattended monitoring cannot start (exit code 3)");
}

}  // namespace tv::monitor
