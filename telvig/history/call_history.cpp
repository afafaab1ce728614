/*
 * Turns the text of a call log into records and writes these out as CSV, as JSON lines or as a
 * table of the last seven days. ReadCallLog splits the text and gives each line to
 * ReadCallLogLine, which picks the kind of call by its opening words and steps through the rest
 * with a Cursor. Lines that do not fit are reported as problems and do not stop the reading.
 * Numbers and names stay in code page 437 inside the records and become UTF-8 when they are
 * written out.
 */
#include "telvig/history/call_history.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <map>

#include "platform/calendar.h"
#include "platform/screen.h"

namespace tv::history {
namespace {

// Reads a line from left to right; every step fails once one has.
class Cursor {
 public:
  // Keeps a reference, not a copy: the string must outlive the cursor, so a temporary must not be
  // passed in.
  explicit Cursor(const std::string& text) : text_(text) {}

  bool Word(const std::string& word) {
    if (!ok_ || text_.compare(at_, word.size(), word) != 0) return ok_ = false;
    at_ += word.size();
    return true;
  }
  // Exactly `count` digits.
  int Digits(std::size_t count) {
    // With the cursor already failed the loop returns 0 at its first digit, so callers may chain
    // steps and test ok() once at the end.
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!ok_ || at_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[at_]))) {
        ok_ = false;
        return 0;
      }
      value = value * 10 + (text_[at_++] - '0');
    }
    return value;
  }
  // One or more digits.
  int Number() {
    std::size_t count = 0;
    // Six digits at most keep the value within an int. A seventh stays unread, and the Word that
    // follows the number then fails on it.
    while (at_ + count < text_.size() && count < 6 && std::isdigit(static_cast<unsigned char>(text_[at_ + count]))) {
      ++count;
    }
    if (count == 0) ok_ = false;
    return Digits(count);
  }
  std::string Pattern() {
    for (const char* name : {"LL", "SS", "SL"}) {
      if (ok_ && text_.compare(at_, 2, name) == 0) {
        at_ += 2;
        return name;
      }
    }
    ok_ = false;
    return "";
  }
  // Empty both at the end of a good line and after a failure, so ok() has to be checked as well.
  std::string Rest() const { return ok_ ? text_.substr(at_) : ""; }
  bool ok() const { return ok_; }

 private:
  const std::string& text_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// " from 5551212 \"SMITH JOHN\"", " from private", " from out of area",
// " from \"SMITH JOHN\"" (a name alone); a number may hold blanks, the
// name runs to the line's last quote (an old line's name may hold quotes).
bool ReadCaller(const std::string& rest, LoggedCall& call) {
  if (rest.empty()) return true;
  static const std::string kFrom = " from ";
  // The second test refuses a line that ends right after " from ", with no caller.
  if (rest.compare(0, kFrom.size(), kFrom) != 0 || rest.size() == kFrom.size()) return false;
  const std::string caller = rest.substr(kFrom.size());
  if (caller == "private" || caller == "out of area") {
    call.number = caller;
    return true;
  }
  const std::size_t quote = caller.find('"');
  if (quote == std::string::npos) {
    call.number = caller;
    return true;
  }
  if (quote > 0 && caller[quote - 1] != ' ') return false;
  // For 5551212 "SMITH JOHN" the quote is at 8, so the number is the first 7 characters, without
  // the blank. A quote at 0 means a name alone and leaves the number empty.
  call.number = caller.substr(0, quote > 0 ? quote - 1 : 0);
  const std::string quoted = caller.substr(quote);
  // The size test refuses a lone quote, which would otherwise pass as both the opening and the
  // closing one.
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
  call.name = quoted.substr(1, quoted.size() - 2);
  return true;
}

// "mm-dd-yyyy at hh:mm"
bool ReadWhen(Cursor& c, LoggedCall& call) {
  const int month = c.Digits(2);
  c.Word("-");
  const int day = c.Digits(2);
  c.Word("-");
  const int year = c.Digits(4);
  c.Word(" at ");
  call.hour = c.Digits(2);
  c.Word(":");
  call.minute = c.Digits(2);
  // Digits gives no negative values, so the upper limits are enough for hour and minute.
  if (!c.ok() || !calendar::ValidDate(year, month, day) || call.hour > 23 || call.minute > 59) return false;
  // The trip through the day number yields a complete Date, weekday included, from the three
  // numbers read.
  call.date = calendar::CivilFromDays(calendar::DaysFromCivil(year, month, day));
  return true;
}

// Quotes a field just when a comma, quote or line break requires it, and doubles inner quotes: A
// "B" becomes "A ""B""".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char ch : text) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  return quoted + "\"";
}

// A caller's name comes from the telephone network: one that begins like a
// formula stays text in a spreadsheet.
std::string CsvName(const std::string& name) {
  if (!name.empty() && std::string("=+-@\t\r").find(name.front()) != std::string::npos) {
    return CsvField("'" + name);
  }
  return CsvField(name);
}

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  // The unsigned type matters: as plain char, UTF-8 bytes from 0x80 up could be negative and be
  // escaped as control characters.
  for (unsigned char ch : utf8) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
      out += escaped;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out + "\"";
}

std::string JsonOrNull(const std::string& cp437) {
  return cp437.empty() ? "null" : JsonString(Cp437TextToUtf8(cp437));
}

// An incoming call counts too when it rang exactly as often as the machine is set to answer on:
// with a setting of 4, a call of 4 rings counts and one of 3 or 5 does not. A setting below 1
// turns this rule off.
bool AnsweringMachineTook(const LoggedCall& call, int answering_machine_rings) {
  return call.kind == "answering-machine" ||
         (call.kind == "incoming" && answering_machine_rings >= 1 && call.rings == answering_machine_rings);
}

}  // namespace

std::optional<LoggedCall> ReadCallLogLine(const std::string& raw) {
  const std::string line = !raw.empty() && raw.back() == '\r' ? raw.substr(0, raw.size() - 1) : raw;
  LoggedCall call;
  Cursor c(line);
  if (line.rfind("A-B-H Call ", 0) == 0) {
    c.Word("A-B-H Call ");
    call.kind = "answer-beep-hangup";
    call.pattern = c.Pattern();
    call.rings = 1;  // only a one-ring call is one
    c.Word(" on ");
  } else if (line.rfind("Blocked Call ", 0) == 0) {
    c.Word("Blocked Call ");
    call.kind = "blocked";
    call.pattern = c.Pattern();
    call.rings = 0;  // cut off, mostly before it had rung once: the line counts none
    c.Word(" on ");
  } else {
    if (line.rfind("Incoming Call ", 0) == 0) {
      c.Word("Incoming Call ");
      call.kind = "incoming";
    } else {
      // Also the path for unknown lines: this Word fails on them, and the failure lasts until
      // ReadWhen reports it.
      c.Word("Answering Machine Call ");
      call.kind = "answering-machine";
    }
    call.pattern = c.Pattern();
    c.Word(" ");
    call.rings = c.Number();
    c.Word(" rings on ");
  }
  // ReadWhen must come first. It checks the cursor, whereas ReadCaller would accept the empty Rest
  // of a failed one as a call without a caller.
  if (!ReadWhen(c, call) || !ReadCaller(c.Rest(), call)) return std::nullopt;
  return call;
}

CallLogReading ReadCallLog(const std::string& file_name, const std::string& text) {
  CallLogReading reading;
  std::size_t start = 0;
  // The number goes up for blank lines as well, so a reported problem carries the line's true
  // place in the file, counted from 1.
  for (int number = 1; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line == "\r") continue;
    if (const auto call = ReadCallLogLine(line)) {
      reading.calls.push_back(*call);
    } else {
      std::string shown = Cp437TextToUtf8(line.back() == '\r' ? line.substr(0, line.size() - 1) : line);
      if (shown.size() > 60) shown = shown.substr(0, 60) + "...";
      reading.problems.push_back(file_name + ":" + std::to_string(number) + ": not a call log line: " + shown);
    }
  }
  return reading;
}

std::string IsoTime(const LoggedCall& call) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d", call.date.year, call.date.month, call.date.day,
                call.hour, call.minute);
  return text;
}

std::string CallsAsCsv(const std::vector<LoggedCall>& calls) {
  std::string out = "time,kind,pattern,rings,number,name\r\n";
  for (const LoggedCall& call : calls) {
    out += IsoTime(call) + "," + call.kind + "," + call.pattern + "," + std::to_string(call.rings) + "," +
           CsvField(Cp437TextToUtf8(call.number)) + "," + CsvName(Cp437TextToUtf8(call.name)) + "\r\n";
  }
  // Empty input still gives the heading line.
  return out;
}

std::string CallsAsJsonLines(const std::vector<LoggedCall>& calls) {
  std::string out;
  for (const LoggedCall& call : calls) {
    out += "{\"time\":" + JsonString(IsoTime(call)) + ",\"kind\":" + JsonString(call.kind) +
           ",\"pattern\":" + JsonString(call.pattern) + ",\"rings\":" + std::to_string(call.rings) +
           ",\"number\":" + JsonOrNull(call.number) + ",\"name\":" + JsonOrNull(call.name) + "}\n";
  }
  return out;
}

std::string WeekSummary(const std::vector<LoggedCall>& calls, const Date& today, int answering_machine_rings,
                        const std::string& file_name) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const std::array<std::string, 3> kPatterns = {"LL", "SS", "SL"};
  struct Row {
    std::array<int, 3> per_pattern{};
    int all = 0, answering_machine = 0;
  };
  const long last = calendar::DaysFromCivil(today.year, today.month, today.day);
  // Both ends count, so 6 days back makes 7 days with today. Calls dated after today are left out
  // too.
  const long first = last - 6;
  std::map<long, Row> days;
  Row total;
  for (const LoggedCall& call : calls) {
    const long day = calendar::DaysFromCivil(call.date.year, call.date.month, call.date.day);
    if (day < first || day > last) continue;
    Row& row = days[day];
    for (std::size_t p = 0; p < kPatterns.size(); ++p) {
      if (call.pattern == kPatterns[p]) {
        ++row.per_pattern[p];
        ++total.per_pattern[p];
      }
    }
    // Counted outside the pattern loop, so a call whose pattern is none of the three would still
    // appear under All.
    ++row.all;
    ++total.all;
    if (AnsweringMachineTook(call, answering_machine_rings)) {
      ++row.answering_machine;
      ++total.answering_machine;
    }
  }
  char line[128];
  const Date from = calendar::CivilFromDays(first);
  std::snprintf(line, sizeof line, "Calls of the 7 days %04d-%02d-%02d to %04d-%02d-%02d in %s\n\n", from.year,
                from.month, from.day, today.year, today.month, today.day, file_name.c_str());
  std::string out = line;
  out += "Day              LL    SS    SL   All   Answering machine\n";
  // The label arrives as a std::string made from `line` before the call, so the row can be
  // formatted into that same buffer without overwriting its own label.
  const auto add_row = [&out, &line](const std::string& label, const Row& row) {
    std::snprintf(line, sizeof line, "%-14s %4d  %4d  %4d  %4d   %4d\n", label.c_str(), row.per_pattern[0],
                  row.per_pattern[1], row.per_pattern[2], row.all, row.answering_machine);
    out += line;
  };
  for (long day = first; day <= last; ++day) {
    const Date d = calendar::CivilFromDays(day);
    // Weekdays run from 1 for Sunday, hence the - 1. The label is 14 characters long, the width of
    // the first column.
    std::snprintf(line, sizeof line, "%s %04d-%02d-%02d", kDays[d.weekday - 1], d.year, d.month, d.day);
    const auto found = days.find(day);
    // The map holds just the days that had calls; the others print as rows of zeros.
    add_row(line, found == days.end() ? Row{} : found->second);
  }
  add_row("All", total);
  if (total.all > 0) {
    // Adding half the total rounds to the nearest percent: 2 of 3 gives (200 + 1) / 3 = 67. The
    // test above keeps the division from meeting a total of 0.
    std::snprintf(line, sizeof line, "\nThe answering machine took %d of %d calls (%d %%).\n",
                  total.answering_machine, total.all, (total.answering_machine * 100 + total.all / 2) / total.all);
  } else {
    std::snprintf(line, sizeof line, "\nNo calls in these 7 days.\n");
  }
  out += line;
  return out;
}

}  // namespace tv::history
