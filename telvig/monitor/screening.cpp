/*
 * Picks the screening rule for a caller and keeps the rules in step with their file.
 * RefreshScreening replaces the parsed rules in Screening when the file's bytes differ;
 * MatchCaller walks them in file order and stops at the first match, so a narrow rule must stand
 * before a broader one.
 */
#include "telvig/monitor/screening.h"

#include "platform/failure.h"

namespace tv::monitor {

const ScreenRule* MatchCaller(const ScreenRules& rules, const line::CallerId& caller) {
  const std::string number = line::ScreenDigits(caller.number);
  for (const ScreenRule& rule : rules.rules) {
    bool match = false;
    switch (rule.kind) {
      case ScreenRule::Kind::kUnknown: match = !caller.known(); break;
      case ScreenRule::Kind::kPrivate: match = number == "P"; break;
      case ScreenRule::Kind::kOutOfArea: match = number == "O"; break;
      case ScreenRule::Kind::kNumber: match = caller.known() && number == rule.digits; break;
      case ScreenRule::Kind::kPrefix:
        // The marks "P" and "O" are no digits, so even an empty prefix must not match them. A
        // number shorter than the prefix fails the comparison: 555 matches 5551234 but not 55.
        match = caller.known() && number != "P" && number != "O" && number.compare(0, rule.digits.size(), rule.digits) == 0;
        break;
    }
    // Points into the rule list, so it must not be kept across a RefreshScreening.
    if (match) return &rule;
  }
  return nullptr;
}

void RefreshScreening(Files& files, Screening& screening, std::vector<std::string>& told) {
  if (screening.file_name.empty()) return;
  std::string bytes;
  try {
    bytes = files.ReadAtMost(screening.file_name, line::kScreeningMostBytes);
  } catch (const DosError& e) {
    // Told once until it can be read again; the rules read last stay.
    if (!screening.unreadable) {
      told.push_back("TELVIGIL_CALLERS=" + screening.file_name + ": cannot be read (error " +
                     std::to_string(e.number()) + ")" + (screening.read ? "; the rules read last stay" : ""));
    }
    screening.unreadable = true;
    return;
  }
  screening.unreadable = false;
  // The read flag lets an empty file be parsed the first time, when the stored bytes are empty
  // too.
  if (screening.read && bytes == screening.bytes) return;
  screening.read = true;
  screening.bytes = bytes;
  screening.rules = ParseScreenRules(bytes, screening.file_name);
  told.insert(told.end(), screening.rules.problems.begin(), screening.rules.problems.end());
}

}  // namespace tv::monitor
