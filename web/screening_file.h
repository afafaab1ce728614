#pragma once
// The screening file (TELVIGIL_CALLERS) as the page shows and edits it:
// its lines as they are, the rules TELVIG reads from them (the same
// parser, line/screening), and edits checked as TELVIG would read them
// and written atomically (a temporary file in the same folder, renamed
// over it), every other line kept byte for byte. TELVIG sees a changed
// file at its next call.

#include <optional>
#include <string>
#include <vector>

#include "line/screening/screening_rules.h"

namespace tv::web {

struct ScreeningView {
  std::string path;          // "" no screening file named
  bool exists = false;
  std::vector<std::string> lines;  // without their "\n" (a "\r" kept)
  line::ScreenRules rules;
  std::string read_error;   // "" read (or missing)
  std::string write_problem;  // why an edit cannot be written; "" it can
};

ScreeningView ReadScreening(const std::string& path);

// The rule's pattern as a user writes it: "5551212", "415*", "private".
std::string PatternText(const line::ScreenRule& rule);
std::string ActionText(line::ScreenAction action);

// The rule a caller with this number (as the history keeps it:
// "private", "out of area" or the digits) meets first; nullptr none.
const line::ScreenRule* RuleForNumber(const line::ScreenRules& rules, const std::string& number);
// The pattern that names exactly this number in a rule.
std::string PatternForNumber(const std::string& number);

struct ScreeningEdit {
  std::string op;  // "add", "remove", "change"
  std::optional<int> index;  // the rule's line in the file, 0 first (remove, change)
  std::string match, action, label;
  std::optional<std::string> was;  // the line as the page showed it
};

struct EditOutcome {
  int status = 0;  // 0 written; else the HTTP status: 400 bad edit, 409 file changed, 500 cannot write
  std::string message;  // what was done, or why not
};

EditOutcome ApplyScreeningEdit(const std::string& path, const ScreeningEdit& edit);

}  // namespace tv::web
