#pragma once
// The rules of a screening file (TELVIGIL_CALLERS), read as TELVIG reads
// them: a plain text file, one rule a line, "#" starting a comment line:
//   NUMBER-PATTERN  ACTION  [NAME]
// The pattern is a number (blanks and "-" ignored), a prefix ending in "*",
// or one of the words private, out-of-area, unknown (no caller ID); the
// action is name (this name for the caller), block (cut the call off) or
// allow (answer-beep-hangup lets it ring). The first matching rule wins.
// The file is outside input: a name is only ever passed on as data.
//
// Pure text in, rules out: TELVIG, which matches callers against them, and
// telvigil-web, which edits the file, read it with the same parser.

#include <cstddef>
#include <string>
#include <vector>

namespace tv::line {

// A screening file is a list of numbers: more than this is not one.
inline constexpr std::size_t kScreeningMostBytes = 1 << 20;

enum class ScreenAction { kNone, kName, kBlock, kAllow };

struct ScreenRule {
  enum class Kind { kNumber, kPrefix, kPrivate, kOutOfArea, kUnknown };
  Kind kind = Kind::kNumber;
  std::string digits;  // the number or the prefix, without blanks and "-"
  ScreenAction action = ScreenAction::kNone;
  std::string name;    // "" none
  int line = 0;        // in the file (1 first), for messages
};

struct ScreenRules {
  std::vector<ScreenRule> rules;
  // One text for each line passed over: "FILE:3: ...".
  std::vector<std::string> problems;
};

ScreenRules ParseScreenRules(const std::string& text, const std::string& file_name);

// A number as the rules compare it: without blanks and "-".
std::string ScreenDigits(const std::string& text);

}  // namespace tv::line
