/*
 * Turns the text of a scenario into a Scenario value, line by line. Each line is cut into tokens,
 * its first word picks a reader from a table, and an "at" line picks a second reader by its
 * action. The readers fill one Scenario and share the line number, the time of the last event and
 * the current day, so the order of lines matters: start comes first unless the options supply it,
 * and event times may not go back within a session. What depends on the whole text, such as the
 * cadence a ring names, is settled after the last line. The first error ends the parse with a
 * ScenarioError.
 */
#include "platform/sim/scenario.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/input.h"
#include "platform/screen.h"
#include "platform/calendar.h"
#include "platform/sim/sim.h"

namespace tv::sim {

// Bursts and gaps are added alike, so the result is the time from one ring's start to the next:
// the built-in SS gives 0.8 + 0.4 + 0.8 + 4.0 = 6 seconds.
double Cadence::Cycle() const {
  double sum = 0;
  for (double d : pattern) sum += d;
  return sum;
}

// The comparison minds case; the parser stores cadence names in upper case, so the name asked for
// must be upper case too. The pointer leads into the cadences vector and holds only until that
// vector changes. An unknown name gives nullptr.
const Cadence* Scenario::FindCadence(const std::string& name) const {
  for (const Cadence& c : cadences) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// Expects an upper-case letter, as DriveLetter stores it. A drive named only by notready has an
// entry too, with the kind kNone, so a non-null result does not prove that there is a disk behind
// the letter.
const ScenarioDrive* Scenario::FindDrive(char letter) const {
  for (const ScenarioDrive& d : drives) {
    if (d.letter == letter) return &d;
  }
  return nullptr;
}

// These four kinds are the ones ModemLine takes in its event list. A lost port or a silent modem
// concerns the modem as well but does not count as a line event here.
bool Scenario::IsLineEvent(const ScenarioEvent& event) const {
  return event.kind == EventKind::kRing || event.kind == EventKind::kDialTone ||
         event.kind == EventKind::kCarrier || event.kind == EventKind::kBusy;
}

namespace {

// The cast to unsigned char is needed: where char is signed, the bytes of a UTF-8 character are
// negative, and toupper is undefined for such values.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The quoted flag keeps text apart from keywords: most readers refuse a quoted token where they
// expect a word or a number. Only a quoted token can be empty, so a reader that has ruled out
// quotes may look at text[0] without a length check.
struct Token {
  std::string text;
  bool quoted = false;
};

// One object serves one text: the line number, the start flag and the scenario are not reset
// between calls of Parse.
class Parser {
 public:
  Parser(const std::string& file, const ParseOptions& options) : file_(file), options_(options) {}

  // Reports the line in line_, so a check that runs after the last line must first set line_ back
  // to the statement at fault. As it never returns, functions with a result may end in it.
  [[noreturn]] void Fail(const std::string& message) const { throw ScenarioError(file_, line_, message); }

  Scenario Parse(const std::string& text) {
    scenario_.file = file_;
    // The built-in cadences go in before any line is read, so a cadence statement with the same
    // name replaces them. Patterns alternate burst and gap, beginning with a burst: SL is bursts
    // of 0.4, 0.8 and 0.4 seconds with 0.2 between them, then 4 seconds of silence.
    scenario_.cadences = {{"LL", {2.0, 4.0}}, {"SS", {0.8, 0.4, 0.8, 4.0}}, {"SL", {0.4, 0.2, 0.8, 0.2, 0.4, 4.0}}};
    // A line file gets its start from the caller and may leave out the start statement; setting
    // have_start_ here lets its other statements pass the check in Statement.
    if (options_.line_only) {
      scenario_.start_date = options_.start_date;
      scenario_.start_time = options_.start_time;
      have_start_ = true;
      previous_ = options_.start_time;
    }
    std::size_t pos = 0;
    // With <= the piece after a final newline is visited too, as an empty line without effect. The
    // last round sets pos to text.size() + 1, which ends the loop, also for an empty text.
    while (pos <= text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      ++line_;
      std::string raw = text.substr(pos, end - pos);
      // Text with CR LF line ends would otherwise keep the CR in its last word, since Tokenize
      // splits only at blanks and tabs, and that word would match no keyword.
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      Statement(Tokenize(raw));
      pos = end + 1;
    }
    if (!have_start_) {
      line_ = 1;
      Fail("expected start DATE TIME as the first statement");
    }
    Finish();
    return scenario_;
  }

 private:
  // A # begins a comment even right behind a word, so 90#x yields 90, but inside quotes it is
  // plain text. A quote also ends the word before it: ab"cd" gives two tokens. There is no escape,
  // so quoted text cannot contain a double quote.
  std::vector<Token> Tokenize(const std::string& raw) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < raw.size()) {
      const char c = raw[i];
      if (c == ' ' || c == '\t') {
        ++i;
      } else if (c == '#') {
        break;
      } else if (c == '"') {
        const std::size_t close = raw.find('"', i + 1);
        if (close == std::string::npos) Fail("expected a closing double quote");
        tokens.push_back({raw.substr(i + 1, close - i - 1), true});
        i = close + 1;
      } else {
        std::size_t j = i;
        while (j < raw.size() && raw[j] != ' ' && raw[j] != '\t' && raw[j] != '#' && raw[j] != '"') ++j;
        tokens.push_back({raw.substr(i, j - i), false});
        i = j;
      }
    }
    return tokens;
  }

  // The count in used includes the keyword, so it is also the index of the first token too many,
  // which the message quotes.
  void NoMore(const std::vector<Token>& t, std::size_t used) const {
    if (t.size() > used) Fail("expected the end of the line before \"" + t[used].text + "\"");
  }

  // The result refers into t and lives no longer than the token list. It has at least one
  // character, since an unquoted token is never empty.
  const std::string& Word(const std::vector<Token>& t, std::size_t i, const std::string& expected) const {
    if (i >= t.size() || t[i].quoted) Fail("expected " + expected);
    return t[i].text;
  }

  // Case does not matter, and the first of the two words means true. So "full" is true for a disk
  // and "on" for a line signal.
  bool YesNo(const std::vector<Token>& t, std::size_t i, const char* yes, const char* no) const {
    const std::string word = Upper(Word(t, i, std::string(yes) + " or " + no));
    if (word == Upper(yes)) return true;
    if (word == Upper(no)) return false;
    Fail(std::string("expected ") + yes + " or " + no);
  }

  // Digits with an optional decimal part ("90", "2.5"): strtod alone would
  // also take hexadecimal, exponents and a bare ".5".
  static bool ParseNumber(const std::string& s, double& value) {
    // Gives the index of the first character from there on that is not a digit; the same index as
    // it was given means that no digit was found.
    const auto digits = [&s](std::size_t from) {
      std::size_t to = from;
      while (to < s.size() && std::isdigit(static_cast<unsigned char>(s[to]))) ++to;
      return to;
    };
    std::size_t end_of_number = digits(0);
    if (end_of_number == 0) return false;
    if (end_of_number < s.size() && s[end_of_number] == '.') {
      const std::size_t fraction = digits(end_of_number + 1);
      // A point must be followed by a digit, so "2." is refused.
      if (fraction == end_of_number + 1) return false;
      end_of_number = fraction;
    }
    if (end_of_number != s.size()) return false;
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    // The form is already proven here; isfinite still matters, as a run of several hundred digits
    // passes the form but overflows to infinity.
    return end == s.c_str() + s.size() && std::isfinite(value);
  }

  // Six digits at most keep atoi far from overflow: 999999 is the largest value and 1000000 is
  // refused. A sign is no digit, so the value is never negative. On failure value stays untouched.
  static bool ParseInt(const std::string& s, int& value) {
    if (s.empty() || s.size() > 6) return false;
    for (char c : s) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    value = std::atoi(s.c_str());
    return true;
  }

  // Tests the shape only, to tell a date from a time; whether the rest are digits and the day
  // exists is left to DateWord.
  static bool LooksLikeDate(const std::string& s) { return s.size() == 10 && s[4] == '-' && s[7] == '-'; }

  Date DateWord(const std::string& s) const {
    int y = 0, m = 0, d = 0;
    // The order counts: the shape test guarantees ten characters, so the substr calls stay in
    // range, and ValidDate sees the numbers only once all three have been read.
    if (!LooksLikeDate(s) || !ParseInt(s.substr(0, 4), y) || !ParseInt(s.substr(5, 2), m) ||
        !ParseInt(s.substr(8, 2), d) || !calendar::ValidDate(y, m, d)) {
      Fail("expected a date YYYY-MM-DD");
    }
    Date date{y, m, d, WeekdayOf(y, m, d)};
    return date;
  }

  // "HH:MM", "HH:MM:SS" or "HH:MM:SS.fff" -> seconds after midnight.
  double TimeWord(const std::string& s) const {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    // Empty parts are kept, so "12:" becomes "12" and "" and fails the length test below instead
    // of passing as an hour alone.
    while (true) {
      const std::size_t colon = s.find(':', pos);
      parts.push_back(s.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos));
      if (colon == std::string::npos) break;
      pos = colon + 1;
    }
    int h = 0, m = 0;
    double sec = 0;
    // The hour may have one digit, the minute needs two: 9:05 is accepted, 9:5 is not.
    bool ok = (parts.size() == 2 || parts.size() == 3) && !parts[0].empty() && parts[0].size() <= 2 &&
              ParseInt(parts[0], h) && parts[1].size() == 2 && ParseInt(parts[1], m);
    // The second character must be a digit, which asks for two digits before a decimal point:
    // 05.25 passes, 5.25 does not. Without seconds, sec stays 0.
    if (ok && parts.size() == 3) ok = parts[2].size() >= 2 && std::isdigit(static_cast<unsigned char>(parts[2][1])) &&
                                      ParseNumber(parts[2], sec);
    if (!ok || h > 23 || m > 59 || sec >= 60) Fail("expected a time HH:MM:SS");
    // For example 09:30:15.5 gives 32400 + 1800 + 15.5 = 34215.5.
    return h * 3600.0 + m * 60.0 + sec;
  }

  // Continuing seconds of the last second a date can name (9999-12-31).
  double LatestTime() const {
    const long days = calendar::DaysFromCivil(9999, 12, 31) -
                      calendar::DaysFromCivil(scenario_.start_date.year, scenario_.start_date.month,
                                              scenario_.start_date.day);
    return days * kDaySeconds + kDaySeconds - 1;
  }

  // Continuing seconds of DATE TIME, days counted from the start date.
  double DateTime(const std::string& date_text, const std::string& time_text) const {
    // Zero is midnight of the start date, not the moment of the start: 01:00:00 on the day after
    // the start date is one day plus 3600 seconds. A date before the start gives a negative
    // number, which the callers refuse by comparing it with the start or the previous event.
    const Date date = DateWord(date_text);
    const double tod = TimeWord(time_text);
    const long days = calendar::DaysFromCivil(date.year, date.month, date.day) -
                      calendar::DaysFromCivil(scenario_.start_date.year, scenario_.start_date.month,
                                              scenario_.start_date.day);
    return days * kDaySeconds + tod;
  }

  using Tokens = std::vector<Token>;

  // One statement keyword and the member that reads the rest of its line.
  struct StatementHandler {
    const char* keyword;
    void (Parser::*read)(const Tokens&);
  };

  // Runs the reader whose keyword equals the first word; the reader must use up the whole line or
  // fail. Several keywords may share one reader, which then looks at t[0] again, as DriveStatement
  // does.
  void Statement(const Tokens& t) {
    static constexpr StatementHandler kStatements[] = {
        {"START", &Parser::Start},     {"LIMIT", &Parser::Limit},
        {"TRANSCRIPT", &Parser::Transcript}, {"MOUSE", &Parser::Mouse},
        {"FIRSTRUN", &Parser::FirstRun}, {"PORTS", &Parser::Ports},
        {"MODEM", &Parser::Modem},     {"STATUSLINES", &Parser::StatusLines},
        {"CHIPSET", &Parser::ChipsetStatement},
        {"CADENCE", &Parser::CadenceStatement},
        {"DRIVE", &Parser::DriveStatement}, {"NOTREADY", &Parser::DriveStatement},
        {"COMSPEC", &Parser::DriveStatement}, {"PRINTER", &Parser::PrinterStatement},
        {"MEMORY", &Parser::MemoryStatement},
        {"SESSION", &Parser::SessionStatement},
        {"AT", &Parser::At},
    };
    if (t.empty()) return;
    // A quoted first word becomes a lone quote character, which no keyword equals, so it ends in
    // the error below even if the quotes hold a valid keyword.
    const std::string keyword = t[0].quoted ? std::string("\"") : Upper(t[0].text);
    if (keyword != "START") {
      if (!have_start_) Fail("expected start DATE TIME as the first statement");
      // Start checks this count to make sure that nothing came before it. In a line file
      // have_start_ is set from the outset, so the count is what refuses a late start there.
      ++statements_;
    }
    for (const StatementHandler& handler : kStatements) {
      if (keyword == handler.keyword) return (this->*handler.read)(t);
    }
    Fail("expected a statement (start, limit, transcript, mouse, firstrun, ports, modem, statuslines, chipset, cadence, drive, "
         "notready, comspec, printer, memory, session, at)");
  }

  // session: a line file's calls in parts, each played from its start by
  // one opening of the port; its "at +N" times count from that opening.
  void SessionStatement(const Tokens& t) {
    if (!options_.line_only) Fail("expected session only in a line file (TELVIGIL_COMn=sim:FILE)");
    NoMore(t, 1);
    // Events read before the first session carry session number 0 and would belong to no part, so
    // they may not be mixed with sessions, which count from 1.
    if (scenario_.sessions == 0 && !scenario_.events.empty()) Fail("expected session before the first at");
    ++scenario_.sessions;
    // Time returns to the start for each session, so events are in time order within a session but
    // not across the whole list. The day must go back with it.
    previous_ = options_.start_time;
    day_ = static_cast<long>(std::floor(previous_ / kDaySeconds));
  }

  // memory daily | memory none: the process's memory and open descriptors
  // into the transcript at each midnight.
  void MemoryStatement(const Tokens& t) {
    scenario_.memory_daily = YesNo(t, 1, "daily", "none");
    NoMore(t, 2);
  }

  // printer ready | printer notready JOBS: the first JOBS print jobs are refused.
  void PrinterStatement(const Tokens& t) {
    const std::string word = Upper(Word(t, 1, "printer ready or printer notready COUNT"));
    int count = 0;
    if (word == "NOTREADY") {
      if (t.size() < 3 || t[2].quoted || !ParseInt(t[2].text, count) || count < 1) {
        Fail("expected a count of refused print jobs (1 or more) after printer notready");
      }
      NoMore(t, 3);
    } else if (word == "READY") {
      NoMore(t, 2);
    } else {
      Fail("expected printer ready or printer notready COUNT");
    }
    // With printer ready the count is still 0, so a later statement can take back an earlier
    // printer notready.
    scenario_.printer_refusals = count;
  }

  // ---- drives ----
  char DriveLetter(const std::vector<Token>& t, std::size_t i) const {
    // Accepts "a" and "a:" alike and gives 'A' for both; a second character other than a colon is
    // refused.
    const std::string word = Upper(Word(t, i, "a drive letter A-Z"));
    if (word.size() > 2 || word[0] < 'A' || word[0] > 'Z' || (word.size() == 2 && word[1] != ':')) {
      Fail("expected a drive letter A-Z");
    }
    return word[0];
  }

  // Finds the entry or adds an empty one, so a letter never has two. The reference is good only
  // until the next entry is added, as the vector may move.
  ScenarioDrive& DriveEntry(char letter) {
    for (ScenarioDrive& d : scenario_.drives) {
      if (d.letter == letter) return d;
    }
    scenario_.drives.push_back(ScenarioDrive{letter, DriveKind::kNone, "", 0});
    return scenario_.drives.back();
  }

  // drive LETTER folder PATH | image PATH | none; notready LETTER CHECKS;
  // comspec FILE.
  void DriveStatement(const Tokens& t) {
    const std::string keyword = Upper(t[0].text);
    if (keyword == "COMSPEC") {
      // The file name may be quoted, which is how one with blanks is written; empty quotes are
      // refused.
      if (t.size() < 2 || t[1].text.empty()) Fail("expected comspec FILE");
      scenario_.comspec = t[1].text;
      NoMore(t, 2);
      return;
    }
    const char letter = DriveLetter(t, 1);
    if (keyword == "NOTREADY") {
      int checks = 0;
      if (t.size() < 3 || t[2].quoted || !ParseInt(t[2].text, checks) || checks < 1) {
        Fail("expected notready LETTER CHECKS (1 or more)");
      }
      NoMore(t, 3);
      // Only the count is set, so drive and notready for the same letter may come in either order
      // without undoing each other.
      DriveEntry(letter).not_ready = checks;
      return;
    }
    // The words are read into a separate value and only kind and path are copied, since assigning
    // the whole entry would wipe a count set by notready.
    const ScenarioDrive given = DriveWords(t, 1);
    ScenarioDrive& drive = DriveEntry(letter);
    drive.kind = given.kind;
    drive.path = given.path;
  }

  // LETTER folder PATH | LETTER image PATH | LETTER none, from t[first] on.
  ScenarioDrive DriveWords(const std::vector<Token>& t, std::size_t first) const {
    ScenarioDrive drive;
    drive.letter = DriveLetter(t, first);
    const std::string kind = Upper(Word(t, first + 1, "folder PATH, image PATH or none"));
    if (kind == "NONE") {
      NoMore(t, first + 2);
      return drive;
    }
    if (kind != "FOLDER" && kind != "IMAGE") Fail("expected folder PATH, image PATH or none");
    if (t.size() < first + 3 || t[first + 2].text.empty()) {
      Fail(kind == "FOLDER" ? "expected a path after folder" : "expected a path after image");
    }
    NoMore(t, first + 3);
    drive.kind = kind == "FOLDER" ? DriveKind::kFolder : DriveKind::kImage;
    drive.path = t[first + 2].text;
    return drive;
  }

  void Start(const Tokens& t) {
    // Start itself is counted as well, so a second start is refused here.
    if (statements_ > 0) Fail("expected start only as the first statement");
    ++statements_;
    if (t.size() < 3) Fail("expected start DATE TIME");
    const Date date = DateWord(Word(t, 1, "a date YYYY-MM-DD"));
    const double tod = TimeWord(Word(t, 2, "a time HH:MM:SS"));
    NoMore(t, 3);
    // In a line file the date and time are still checked for form, but the values from the options
    // stay in force.
    if (!options_.line_only) {
      scenario_.start_date = date;
      scenario_.start_time = tod;
      previous_ = tod;
    }
    have_start_ = true;
  }

  // A bare time means the start day: with a start at 23:00, limit 01:00 is 3600 against 82800 and
  // is refused, so a limit past midnight needs its date.
  void Limit(const Tokens& t) {
    const std::string& first = Word(t, 1, "a limit DATE TIME");
    double limit = 0;
    if (LooksLikeDate(first)) {
      limit = DateTime(first, Word(t, 2, "a time HH:MM:SS"));
      NoMore(t, 3);
    } else {
      limit = TimeWord(first);
      NoMore(t, 2);
    }
    if (limit <= scenario_.start_time) Fail("expected a limit after the start");
    scenario_.has_limit = true;
    scenario_.limit = limit;
  }

  void Transcript(const Tokens& t) {
    if (t.size() < 2) Fail("expected a transcript file name");
    scenario_.transcript = t[1].text;
    scenario_.transcript_line = line_;
    NoMore(t, 2);
  }

  void Mouse(const Tokens& t) {
    scenario_.mouse = YesNo(t, 1, "yes", "no");
    NoMore(t, 2);
  }

  void FirstRun(const Tokens& t) {
    scenario_.firstrun = YesNo(t, 1, "yes", "no");
    NoMore(t, 2);
  }

  void StatusLines(const Tokens& t) {
    scenario_.status_lines = YesNo(t, 1, "yes", "no");
    NoMore(t, 2);
  }

  // chipset ideal|conexant|usrobotics|lucent|multitech [usb]
  void ChipsetStatement(const Tokens& t) {
    struct Family {
      const char* name;
      ModemFamily family;
    };
    // Several names may lead to the same family; the scenario keeps the family only, not the name
    // that was written.
    static constexpr Family kFamilies[] = {
        {"IDEAL", ModemFamily::kIdeal},       {"CONEXANT", ModemFamily::kConexant},
        {"ROCKWELL", ModemFamily::kConexant}, {"USROBOTICS", ModemFamily::kUsRobotics},
        {"3COM", ModemFamily::kUsRobotics},   {"TI", ModemFamily::kUsRobotics},
        {"LUCENT", ModemFamily::kLucent},     {"AGERE", ModemFamily::kLucent},
        {"MULTITECH", ModemFamily::kMultiTech},
    };
    constexpr const char* kExpected =
        "expected chipset ideal, conexant, usrobotics, lucent or multitech, then usb or nothing";
    // A missing or quoted name becomes an empty string, which matches no entry, so both cases end
    // in the same message.
    const std::string name = t.size() > 1 && !t[1].quoted ? Upper(t[1].text) : std::string();
    const Family* found = nullptr;
    for (const Family& family : kFamilies) {
      if (name == family.name) found = &family;
    }
    if (found == nullptr) Fail(kExpected);
    // Any third word must be usb, and NoMore then refuses a fourth.
    const bool usb = t.size() > 2;
    if (usb && (t[2].quoted || Upper(t[2].text) != "USB")) Fail(kExpected);
    NoMore(t, usb ? 3 : 2);
    scenario_.chipset = {found->family, usb};
  }

  void Ports(const Tokens& t) {
    // A later ports statement replaces the list instead of adding to it; one without numbers fails
    // below.
    scenario_.ports.clear();
    for (std::size_t i = 1; i < t.size(); ++i) {
      int port = 0;
      if (t[i].quoted || !ParseInt(t[i].text, port) || port < 1 || port > 4) Fail("expected port numbers 1-4");
      scenario_.ports.push_back(port);
    }
    if (scenario_.ports.empty()) Fail("expected port numbers 1-4");
    ports_line_ = line_;
  }

  // Port 0 stands for no modem. Whether the port is among the ports is checked in Finish, because
  // the ports statement may come after this one.
  void Modem(const Tokens& t) {
    const std::string word = Upper(Word(t, 1, "a port number 1-4 or none"));
    int port = 0;
    if (word == "NONE") {
      port = 0;
    } else if (!ParseInt(word, port) || port < 1 || port > 4) {
      Fail("expected a port number 1-4 or none");
    }
    NoMore(t, 2);
    scenario_.modem_port = port;
    modem_line_ = line_;
  }

  void CadenceStatement(const Tokens& t) {
    const std::string name = Upper(Word(t, 1, "a cadence name"));
    Cadence cadence{name, {}};
    for (std::size_t i = 2; i < t.size(); ++i) {
      double d = 0;
      if (t[i].quoted || !ParseNumber(t[i].text, d) || d <= 0 || d > 3600) Fail("expected a duration in seconds");
      cadence.pattern.push_back(d);
    }
    // An even count makes the pattern end in a gap, so it can be repeated and Cycle covers the
    // whole period: 1 2 3 is refused, 1 2 3 4 is two bursts and two gaps.
    if (cadence.pattern.empty() || cadence.pattern.size() % 2 != 0) {
      Fail("expected a cadence name and pairs of burst and gap seconds");
    }
    // Replacing in place keeps names unique, which FindCadence relies on when it takes the first
    // match. Rings written earlier in the text get the new pattern too, as they are given theirs
    // only in Finish.
    bool replaced = false;
    for (Cadence& c : scenario_.cadences) {
      if (c.name == name) {
        c = cadence;
        replaced = true;
      }
    }
    if (!replaced) scenario_.cadences.push_back(cadence);
  }

  // "at" statements: the time, then one action and its words from `next`.
  struct ActionHandler {
    const char* action;
    void (Parser::*read)(const Tokens&, std::size_t next, const std::string& action,
                         ScenarioEvent& event);
  };

  // Works out the time in one of three forms, then lets the action's reader fill the event and
  // check the rest of the line. The event joins the list only after its reader has accepted it.
  void At(const Tokens& t) {
    static constexpr ActionHandler kActions[] = {
        {"RING", &Parser::Ring},          {"KEY", &Parser::Key},
        {"TYPE", &Parser::Type},          {"CLICK", &Parser::ClickOrMove},
        {"MOVE", &Parser::ClickOrMove},   {"SCREEN", &Parser::ScreenDump},
        {"DIALTONE", &Parser::LineSignal}, {"CARRIER", &Parser::LineSignal},
        {"BUSY", &Parser::Busy},          {"SIGNAL", &Parser::Signal},
        {"DRIVE", &Parser::DriveAction},
        {"PORT", &Parser::PortFault},     {"DISK", &Parser::DiskFault},
        {"MODEM", &Parser::ModemFault},
    };
    const std::string& first = Word(t, 1, "a time, +SECONDS or DATE TIME after at");
    if (scenario_.sessions > 0 && first[0] != '+') {
      Fail("expected at +SECONDS in a session (its times count from the port's opening)");
    }
    std::size_t next = 2;
    double time = 0;
    // The offset counts from the previous at, or from the start for the first one: +5 followed by
    // +3 falls 5 and 8 seconds after the start.
    if (first[0] == '+') {
      double offset = 0;
      if (!ParseNumber(first.substr(1), offset)) Fail("expected +SECONDS");
      time = previous_ + offset;
      // The same reach as a written date (years up to 9999); beyond it the
      // day count would not fit.
      if (time > LatestTime()) Fail("expected +SECONDS that stay before the year 10000");
      // A later bare time belongs to the day reached here. From a start at 10:00, +90000 leads to
      // 36000 + 90000 = 126000, which is in day 1, so a following 12:00 means noon of that day.
      day_ = static_cast<long>(std::floor(time / kDaySeconds));
    } else if (LooksLikeDate(first)) {
      time = DateTime(first, Word(t, 2, "a time HH:MM:SS after the date"));
      day_ = static_cast<long>(std::floor(time / kDaySeconds));
      next = 3;
    } else {
      // A bare time does not pass into the next day by itself: 00:01 after 23:59 gives an earlier
      // time and is refused below, so the new day needs a date or an offset.
      time = day_ * kDaySeconds + TimeWord(first);
    }
    // Equal times are allowed, and such events keep the order of their lines. The check provides
    // the time order that ModemLine requires of its events.
    if (time < previous_) {
      Fail(scenario_.events.empty() ? "expected a time at or after the start"
                                    : "expected a time at or after the previous one");
    }
    previous_ = time;

    ScenarioEvent event;
    event.time = time;
    event.line = line_;
    event.session = scenario_.sessions;
    const char* const kExpectedAction =
        "an action (ring, key, type, click, move, screen, dialtone, carrier, busy, signal, drive, port, disk, modem)";
    const std::string action = Upper(Word(t, next, kExpectedAction));
    for (const ActionHandler& handler : kActions) {
      if (action == handler.action) {
        (this->*handler.read)(t, next + 1, action, event);
        scenario_.events.push_back(event);
        return;
      }
    }
    Fail(std::string("expected ") + kExpectedAction);
  }

  // Stores the cadence by its upper-case name only; Finish looks it up, so the cadence may be
  // defined further down in the text.
  void Ring(const Tokens& t, std::size_t next, const std::string&, ScenarioEvent& event) {
    event.kind = EventKind::kRing;
    event.text = Upper(Word(t, next, "a cadence name and a ring count"));
    if (next + 1 >= t.size() || t[next + 1].quoted || !ParseInt(t[next + 1].text, event.count) ||
        event.count < 1) {
      Fail("expected a ring count of 1 or more");
    }
    CallerId(t, next + 2, event);
  }

  // After a ring count: [from NUMBER ["NAME"]] [broken] [before [SECONDS]] [raw].
  // NUMBER is digits (blanks not allowed, "-" allowed), or P (private) or
  // O (out of area).
  void CallerId(const Tokens& t, std::size_t i, ScenarioEvent& event) const {
    // Moves i over the words it understands, and whatever is left at the end is an error. The
    // number must come first, as the options after it all describe the caller ID.
    if (i < t.size() && !t[i].quoted && Upper(t[i].text) == "FROM") {
      if (i + 1 >= t.size() || t[i + 1].quoted) Fail("expected a caller's number (digits, P or O) after from");
      const std::string number = Upper(t[i + 1].text);
      bool digits = number != "-";
      for (char c : number) digits = digits && (std::isdigit(static_cast<unsigned char>(c)) || c == '-');
      if (!digits && number != "P" && number != "O") {
        Fail("expected a caller's number (digits, P or O) after from");
      }
      event.number = number;
      i += 2;
      if (i < t.size() && t[i].quoted) {
        // Kept as written: the modem sends it in Latin-1, as exchanges do.
        event.name = t[i].text;
        std::size_t characters = 0;
        // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
        // skipped. "José" is five bytes but four characters.
        for (char c : event.name) characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
        if (characters < 1 || characters > 15) Fail("expected a caller's name of 1-15 characters");
        ++i;
      }
    }
    for (; i < t.size() && !t[i].quoted; ++i) {
      const std::string word = Upper(t[i].text);
      // Picks the flag to set, so the options may stand in any order. An unknown word gives
      // nullptr, leaves the loop and is reported after it.
      bool* option = word == "BROKEN" ? &event.broken
                     : word == "BEFORE" ? &event.caller_id_before
                     : word == "RAW"    ? &event.caller_id_raw
                                        : nullptr;
      if (option == nullptr) break;
      if (event.number.empty()) Fail("expected from NUMBER before " + Lower(word));
      *option = true;
      // before SECONDS: the first ring that long after the packet.
      if (option == &event.caller_id_before && i + 1 < t.size() && !t[i + 1].quoted &&
          std::isdigit(static_cast<unsigned char>(t[i + 1].text[0]))) {
        // Only a word that begins with a digit is taken as the seconds, so "before raw" still
        // reads raw as an option, while "before 2.5 raw" sets a lead of 2.5 seconds first.
        if (!ParseNumber(t[i + 1].text, event.caller_id_lead) || event.caller_id_lead > 60) {
          Fail("expected the seconds from the packet to the first ring (at most 60) after before");
        }
        ++i;
      }
    }
    if (i < t.size()) Fail("expected from NUMBER [\"NAME\"] [broken] [before [SECONDS]] [raw] after the ring count");
  }

  void Key(const Tokens& t, std::size_t next, const std::string&, ScenarioEvent& event) {
    // Quotes are allowed here, and a key named by a blank or by # needs them, because Tokenize
    // would drop the one and start a comment at the other.
    if (next >= t.size()) Fail("expected a key name");
    event.kind = EventKind::kKey;
    event.text = t[next].text;
    event.key = KeyCodeOfName(t[next].text);
    if (event.key < 0) Fail("expected a key name (a character, ENTER, ESC, F1, ALT-Q, CTRL-LEFT ...)");
    NoMore(t, next + 1);
  }

  void Type(const Tokens& t, std::size_t next, const std::string&, ScenarioEvent& event) {
    if (next >= t.size() || !t[next].quoted) Fail("expected text in double quotes");
    event.kind = EventKind::kType;
    // The text is converted once, here, so the event holds code page 437 bytes and not the UTF-8
    // of the scenario.
    event.text = Utf8ToCp437(t[next].text);
    NoMore(t, next + 1);
  }

  void ClickOrMove(const Tokens& t, std::size_t next, const std::string& action,
                   ScenarioEvent& event) {
    event.kind = action == "CLICK" ? EventKind::kClick : EventKind::kMove;
    if (next >= t.size() || t[next].quoted || !ParseInt(t[next].text, event.row) || event.row < 1 ||
        event.row > 25) {
      Fail("expected a row 1-25");
    }
    if (next + 1 >= t.size() || t[next + 1].quoted || !ParseInt(t[next + 1].text, event.column) ||
        event.column < 1 || event.column > 80) {
      Fail("expected a column 1-80");
    }
    std::size_t used = next + 2;
    // Only a click takes a button; after a move the extra word is left for NoMore to refuse.
    // Without a button word the event keeps its default.
    if (event.kind == EventKind::kClick && used < t.size()) {
      const std::string button = Upper(t[used].text);
      if (button == "LEFT") event.button = 0;
      else if (button == "RIGHT") event.button = 1;
      else if (button == "MIDDLE") event.button = 2;
      else Fail("expected left, right or middle");
      ++used;
    }
    NoMore(t, used);
  }

  void ScreenDump(const Tokens& t, std::size_t next, const std::string&, ScenarioEvent& event) {
    event.kind = EventKind::kScreen;
    NoMore(t, next);
  }

  void LineSignal(const Tokens& t, std::size_t next, const std::string& action,
                  ScenarioEvent& event) {
    event.kind = action == "DIALTONE" ? EventKind::kDialTone : EventKind::kCarrier;
    event.on = YesNo(t, next, "on", "off");
    NoMore(t, next + 1);
  }

  void Busy(const Tokens& t, std::size_t next, const std::string&, ScenarioEvent& event) {
    event.kind = EventKind::kBusy;
    // Unlike a ring count, 0 is accepted here.
    if (next >= t.size() || t[next].quoted || !ParseInt(t[next].text, event.count)) {
      Fail("expected a count of calls");
    }
    NoMore(t, next + 1);
  }

  void Signal(const Tokens& t, std::size_t next, const std::string&, ScenarioEvent& event) {
    event.kind = EventKind::kSignal;
    std::string name = Upper(Word(t, next, "a signal name (TERM, HUP, INT, WINCH)"));
    // SIGTERM and TERM are both accepted; the event holds the name without the prefix.
    if (name.rfind("SIG", 0) == 0) name = name.substr(3);
    if (name != "TERM" && name != "HUP" && name != "INT" && name != "WINCH") {
      Fail("expected a signal name (TERM, HUP, INT, WINCH)");
    }
    event.text = name;
    NoMore(t, next + 1);
  }
  // "at TIME drive LETTER ...": the disk in the drive changes.
  void DriveAction(const Tokens& t, std::size_t next, const std::string&, ScenarioEvent& event) {
    event.kind = EventKind::kDrive;
    // The new disk travels in the event and the scenario's own drive list is left as it was, so
    // that list keeps describing the drives at the start.
    event.drive = DriveWords(t, next);
  }

  // The seconds a fault lasts, after its words.
  double FaultSeconds(const Tokens& t, std::size_t i, const char* what) const {
    double seconds = 0;
    if (i >= t.size() || t[i].quoted || !ParseNumber(t[i].text, seconds) || seconds <= 0 ||
        seconds > 30 * kDaySeconds) {
      Fail(std::string("expected the seconds (more than 0, at most 30 days) after ") + what);
    }
    NoMore(t, i + 1);
    return seconds;
  }

  // "at TIME port lost SECONDS": the modem's device goes away and comes back.
  void PortFault(const Tokens& t, std::size_t next, const std::string&, ScenarioEvent& event) {
    if (Upper(Word(t, next, "port lost SECONDS")) != "LOST") Fail("expected port lost SECONDS");
    event.kind = EventKind::kPortLost;
    event.seconds = FaultSeconds(t, next + 1, "port lost");
  }

  // "at TIME disk full" / "at TIME disk free".
  void DiskFault(const Tokens& t, std::size_t next, const std::string&, ScenarioEvent& event) {
    event.kind = EventKind::kDisk;
    // Here on means that the disk is full.
    event.on = YesNo(t, next, "full", "free");
    NoMore(t, next + 1);
  }

  // "at TIME modem silent SECONDS": the modem takes no command and says nothing.
  void ModemFault(const Tokens& t, std::size_t next, const std::string&, ScenarioEvent& event) {
    if (Upper(Word(t, next, "modem silent SECONDS")) != "SILENT") Fail("expected modem silent SECONDS");
    event.kind = EventKind::kModemSilent;
    event.seconds = FaultSeconds(t, next + 1, "modem silent");
  }


  // Checks what needs the whole text, so cadences may follow the rings that use them and ports may
  // follow modem.
  void Finish() {
    for (ScenarioEvent& event : scenario_.events) {
      if (event.kind != EventKind::kRing) continue;
      const Cadence* cadence = scenario_.FindCadence(event.text);
      if (cadence == nullptr) {
        // The parser stands at the last line by now; going back to the event's line makes the
        // message point to the ring at fault.
        line_ = event.line;
        Fail("expected a known cadence (LL, SS, SL or one defined by cadence)");
      }
      // Each ring gets its own copy of the pattern, so it can be played without the list of
      // cadences.
      event.pattern = cadence->pattern;
    }
    if (scenario_.modem_port != 0) {
      bool found = false;
      for (int p : scenario_.ports) found = found || p == scenario_.modem_port;
      if (!found) {
        // Without a modem statement the port is the scenario's default, and then it is the ports
        // statement that left it out, so its line is named.
        line_ = modem_line_ != 0 ? modem_line_ : ports_line_;
        Fail("expected the modem port among the ports");
      }
    }
  }

  std::string file_;
  ParseOptions options_;
  Scenario scenario_;
  int line_ = 0;
  int statements_ = 0;
  bool have_start_ = false;
  // Time of the last at, or the start before the first one: the base for +SECONDS and the lower
  // bound for the next event.
  double previous_ = 0;
  // Day of the last at, counted from the start date as 0; bare times are placed in it.
  long day_ = 0;
  // 0 means that the statement did not occur, since lines count from 1.
  int modem_line_ = 0;
  int ports_line_ = 0;
};

}  // namespace

// Each call makes a new Parser, so nothing carries over from one text to the next. The file name
// serves only the messages and the scenario's file field; nothing is opened here.
Scenario ParseScenario(const std::string& text, const std::string& file, const ParseOptions& options) {
  return Parser(file, options).Parse(text);
}

}  // namespace tv::sim
