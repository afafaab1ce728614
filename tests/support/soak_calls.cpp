/*
 * Covers both ends of a soak call: random caller ID goes into a plan, the plan becomes a ring
 * statement and the caller text expected in the log, and the log's bytes are parsed back for
 * comparison.
 */
#include "tests/support/soak_calls.h"

#include <cstdio>

namespace tv::test {

void DrawCallerId(PlannedCall& call, std::mt19937_64& random) {
  static const char* const kNames[] = {"SMITH JOHN", "O'HARA MAUREEN", "WIRELESS CALLER", "DOE J", "MUELLER ANNA"};
  const auto integer = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); };
  // 0 gives number and name, 1 a number alone, 2 private or out of area; 3 to 9 leave the call's
  // fields as they were.
  const int id = integer(0, 9);
  if (id < 2) {
    call.number = "555" + std::to_string(integer(1000, 9999));
    if (id == 0) call.name = kNames[integer(0, 4)];
  } else if (id == 2) {
    call.number = integer(0, 1) == 0 ? "P" : "O";
  }
}

std::string RingStatement(const PlannedCall& call) {
  std::string line = std::string("ring ") + kRingPatterns[call.pattern].name + " " + std::to_string(call.rings);
  if (!call.number.empty()) line += " from " + call.number;
  if (!call.name.empty()) line += " \"" + call.name + "\"";
  return line;
}

std::string CallerLogText(const PlannedCall& call) {
  // Without a number nothing is written, even if a name is set.
  if (call.number.empty()) return "";
  std::string text = " from ";
  text += call.number == "P" ? "private" : call.number == "O" ? "out of area" : call.number;
  if (!call.name.empty()) text += " \"" + call.name + "\"";
  return text;
}

std::vector<CallLogLine> ReadCallLog(const std::string& bytes, std::vector<std::string>& bad) {
  std::vector<CallLogLine> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      bad.push_back("a line without its CR LF at the end: " + bytes.substr(at));
      break;
    }
    CallLogLine line;
    line.text = bytes.substr(at, end - at);
    // Moved on before parsing, so that a rejected line is passed over and the next one still read.
    at = end + 2;
    char pattern[3] = {};
    int used = 0;
    // %n isn't counted among the seven conversions. It stores where the minute ended: 47 for
    // "Incoming Call SS 2 rings on 07-04-1996 at 14:05 from private", which leaves " from private"
    // as the caller.
    if (std::sscanf(line.text.c_str(), "Incoming Call %2s %d rings on %2d-%2d-%4d at %2d:%2d%n", pattern, &line.rings,
                    &line.month, &line.day, &line.year, &line.hour, &line.minute, &used) != 7) {
      bad.push_back("not a call line: " + line.text);
      continue;
    }
    line.pattern = pattern;
    line.caller = line.text.substr(static_cast<std::size_t>(used));
    lines.push_back(line);
  }
  return lines;
}

}  // namespace tv::test
