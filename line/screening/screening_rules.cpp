/*
 * Turns the text of a screening file into rules, kept in file order, and messages about the lines
 * it could not use. ParseScreenRules cuts the text into lines and hands each one that is neither
 * blank nor a comment to ParseRule, which fills in a rule or returns the reason it cannot; an
 * empty reason means success, so a bad line costs only itself. ScreenDigits strips a number with
 * the same helper as the patterns, so both compare in one form.
 */
#include "line/screening/screening_rules.h"

#include <cctype>
#include <optional>
#include <sstream>

namespace tv::line {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Blanks and "-" are how people write numbers, not part of them.
std::string DigitsOf(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '-') digits += c;
  }
  return digits;
}

bool NumberCharacters(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '*' && c != '#') return false;
  }
  return true;
}

std::optional<ScreenAction> ActionOf(const std::string& word) {
  const std::string w = Lower(word);
  if (w == "name") return ScreenAction::kName;
  if (w == "block") return ScreenAction::kBlock;
  if (w == "allow") return ScreenAction::kAllow;
  return std::nullopt;
}

// A name goes into log lines and environments: no control characters.
std::string CleanName(const std::string& text) {
  std::string name;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // The unsigned value keeps bytes from 0x80 up, so UTF-8 names survive; a tab is dropped, not
    // turned into a blank.
    if (u >= 0x20 && u != 0x7f) name += c;
  }
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// The rule of one line, or the reason it is none.
std::string ParseRule(const std::string& line, ScreenRule& rule) {
  std::istringstream words(line);
  std::vector<std::string> pattern;
  std::string word;
  std::optional<ScreenAction> action;
  // A number may be written with blanks, so words gather until the first action word: "555 12 34
  // block Spam" gives 555, 12, 34, then block. Later action words belong to the name.
  while (words >> word) {
    action = ActionOf(word);
    if (action) break;
    pattern.push_back(word);
  }
  if (!action) return "expected NUMBER-PATTERN name|block|allow [NAME]";
  std::string rest;
  std::getline(words, rest);
  rule.action = *action;
  rule.name = CleanName(rest);
  if (rule.action == ScreenAction::kName && rule.name.empty()) return "the action name needs a name after it";
  std::string joined;
  for (const std::string& w : pattern) joined += w;
  const std::string lower = Lower(joined);
  // The keywords count only as a single word: "pri vate" joins to the same text but is refused as
  // a number.
  if (pattern.size() == 1 && lower == "private") {
    rule.kind = ScreenRule::Kind::kPrivate;
  } else if (pattern.size() == 1 && lower == "out-of-area") {
    rule.kind = ScreenRule::Kind::kOutOfArea;
  } else if (pattern.size() == 1 && lower == "unknown") {
    rule.kind = ScreenRule::Kind::kUnknown;
  } else {
    std::string digits = DigitsOf(joined);
    // A final "*" always means a prefix: "555-12*" keeps 55512. A lone "*" is accepted and leaves
    // the prefix empty.
    if (!digits.empty() && digits.back() == '*') {
      rule.kind = ScreenRule::Kind::kPrefix;
      digits.pop_back();
      if (!digits.empty() && !NumberCharacters(digits)) return "not a number, prefix*, private, out-of-area or unknown: " + joined;
    } else if (!NumberCharacters(digits)) {
      // A line that starts with its action ends here too, since NumberCharacters refuses empty
      // text.
      return "not a number, prefix*, private, out-of-area or unknown: " + joined;
    }
    rule.digits = digits;
  }
  return "";
}

}  // namespace

ScreenRules ParseScreenRules(const std::string& text, const std::string& file_name) {
  ScreenRules result;
  std::size_t at = 0;
  int number = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // Counted before blank and comment lines are skipped, so messages give the line an editor
    // shows.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    ScreenRule rule;
    rule.line = number;
    const std::string problem = ParseRule(line, rule);
    if (problem.empty()) {
      result.rules.push_back(rule);
    } else {
      result.problems.push_back(file_name + ":" + std::to_string(number) + ": " + problem + "; line passed over");
    }
  }
  return result;
}

std::string ScreenDigits(const std::string& text) { return DigitsOf(text); }

}  // namespace tv::line
