/*
 * Reads the screening file as raw lines plus parsed rules, and turns one form edit into a complete
 * new file. An edit goes from RuleOf, which builds the rule's line and lets the rule parser judge
 * it, to a fresh read under edit_mutex, a change of one entry in the vector of lines, and
 * WriteAtomically. A parsed rule carries its line number from 1, while a form's index counts from
 * 0, so the code converts between them. Problems travel as strings, "" for none, until
 * ApplyScreeningEdit gives them an HTTP status.
 */
#include "web/screening_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/posix_files.h"

namespace tv::web {
namespace {

using line::ScreenAction;
using line::ScreenRule;

// Longest pattern and name taken from a form.
constexpr std::size_t kMostField = 200;

// Covers edits within this process only. A page's ReadScreening takes no lock and relies on the
// rename to find a whole file.
std::mutex edit_mutex;  // one edit at a time: read, change, write

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// "callers" gives ".", "/callers" gives "/", "/etc/callers" gives "/etc". The temporary goes there
// because rename works only within one file system.
std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a link points to is the one to replace.
std::string RealTarget(const std::string& path) {
  struct stat info {};
  // lstat looks at the link itself, where stat would follow it. If realpath fails, as for a link
  // to nothing, the path is used as given.
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) return resolved;
  }
  return path;
}

// "a\nb\n" and "a\nb" both give two lines, and an empty text gives none. Whether the last line had
// its "\n" is not kept, so a rewritten file ends with one.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// For comparing a line with the page's copy and for quoting it in messages; the lines written back
// keep their "\r".
std::string Unstamped(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string WriteProblem(const std::string& path) {
  const std::string target = RealTarget(path);
  const std::string folder = Folder(target);
  // Creating the temporary and renaming it need write and search permission on the folder.
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    return "the folder " + folder + " cannot be written: " + std::strerror(errno);
  }
  // A rename would replace even a read-only file, as it asks only for rights on the folder. This
  // check keeps such a file from being edited; a missing one passes.
  if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0) {
    return target + " cannot be written: " + std::strerror(errno);
  }
  return "";
}

// The umask, without changing it for the other threads.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The value is octal after a tab: "Umask:\t0027" gives 027, strtol skipping the tab.
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// Writes the bytes as the file: a temporary beside it, flushed, then
// renamed over it, so a reader sees the old file or the new one whole.
std::string WriteAtomically(const std::string& path, const std::string& bytes) {
  const std::string target = RealTarget(path);
  const std::string folder = Folder(target);
  const std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  // mkstemp fills in the six X in place, so temp afterwards holds the real name that rename and
  // unlink need.
  std::string temp = folder + "/." + base + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return "cannot write " + target + ": " + std::strerror(errno);
  // The message is built first, because close and unlink may overwrite errno.
  auto fail = [&](const char* what) {
    const std::string text = std::string("cannot write ") + target + ": " + what + ": " + std::strerror(errno);
    close(fd);
    unlink(temp.c_str());
    return text;
  };
  struct stat info {};
  // mkstemp creates the file with mode 0600, so the mode is set by hand: the old file's bits, or
  // for a new file 0644 less the umask, which is 0640 under 027.
  if (stat(target.c_str(), &info) == 0) {
    if (fchmod(fd, info.st_mode & 07777) != 0) return fail("cannot keep its mode");
    // Keeps the group TELVIG may read it by, where this user may.
    if (fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0 && errno != EPERM) return fail("cannot keep its group");
  } else if (fchmod(fd, 0644 & ~CurrentUmask()) != 0) {
    return fail("cannot set its mode");
  }
  if (!WriteAllToFd(fd, bytes)) return fail("write");
  // The bytes must be on disk before the rename; otherwise a crash could leave the file's name on
  // missing data.
  if (fsync(fd) != 0) return fail("fsync");
  // fail is not used from here on, since it would close the descriptor a second time.
  if (close(fd) != 0) {
    const std::string text = "cannot write " + target + ": close: " + std::strerror(errno);
    unlink(temp.c_str());
    return text;
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    const std::string text = "cannot write " + target + ": rename: " + std::strerror(errno);
    unlink(temp.c_str());
    return text;
  }
  // Flushing the folder makes the rename itself last through a crash. Failure is ignored: the new
  // file is already in place.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return "";
}

// Action and name do not count, so adding a known pattern with another action replaces the old
// rule.
bool SamePattern(const ScreenRule& a, const ScreenRule& b) { return a.kind == b.kind && a.digits == b.digits; }

// Does `earlier` catch every caller `rule` would? Then `rule` placed after
// it would never be met.
bool Covers(const ScreenRule& earlier, const ScreenRule& rule) {
  using Kind = ScreenRule::Kind;
  // 415* covers 4155551212 and 41555*, but not 41*, whose digits are shorter than the prefix.
  if (earlier.kind == Kind::kPrefix && (rule.kind == Kind::kNumber || rule.kind == Kind::kPrefix)) {
    return rule.digits.compare(0, earlier.digits.size(), earlier.digits) == 0;
  }
  return SamePattern(earlier, rule);
}

// The rule of a form's fields, or why there is none.
std::string RuleOf(const ScreeningEdit& edit, const std::string& path, std::string& text, ScreenRule& rule) {
  // A newline in a field would put a second line into the file. Bytes from 0x80 up pass, so names
  // in UTF-8 do too.
  auto clean = [](const std::string& field) {
    for (char c : field) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7f) return false;
    }
    return true;
  };
  const std::string action = Lower(edit.action);
  if (action != "name" && action != "block" && action != "allow") {
    return "the action is name, block or allow, not \"" + edit.action + "\"";
  }
  std::string match = edit.match;
  const std::size_t first = match.find_first_not_of(' ');
  match = first == std::string::npos ? "" : match.substr(first, match.find_last_not_of(' ') - first + 1);
  if (match.empty()) return "a rule needs a number pattern: a number, a prefix ending in *, private, out-of-area or unknown";
  if (match.size() > kMostField || edit.label.size() > kMostField) return "the pattern and the name are at most 200 characters each";
  if (!clean(match) || !clean(edit.label)) return "the pattern and the name are one line of text, without control characters";
  if (match[0] == '#') return "a line starting with # is a comment, not a rule";
  // The pattern "415 block" with the action name would be written as "415 block  name", a line
  // with two action words, so such a pattern is refused.
  std::istringstream words(match);
  std::string word;
  while (words >> word) {
    const std::string w = Lower(word);
    if (w == "name" || w == "block" || w == "allow") return "the pattern cannot hold the word " + word;
  }
  // This is the very line the file will get, without its ending, for example "415*  block  Sales".
  text = match + "  " + action;
  if (!edit.label.empty()) text += "  " + edit.label;
  const line::ScreenRules parsed = line::ParseScreenRules(text, path);
  if (!parsed.problems.empty()) {
    // "FILE:1: why; line passed over" -> "why"
    std::string why = parsed.problems.front();
    const std::string head = path + ":1: ", tail = "; line passed over";
    if (why.rfind(head, 0) == 0) why = why.substr(head.size());
    if (why.size() > tail.size() && why.compare(why.size() - tail.size(), tail.size(), tail) == 0) {
      why.resize(why.size() - tail.size());
    }
    return why;
  }
  if (parsed.rules.size() != 1) return "not a rule";
  rule = parsed.rules.front();
  return "";
}

}  // namespace

// A missing file is not an error: exists stays false and an add can create it. With no path at all
// the view comes back empty, before the check for writing.
ScreeningView ReadScreening(const std::string& path) {
  ScreeningView view;
  view.path = path;
  if (path.empty()) return view;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno != ENOENT) view.read_error = path + ": " + std::strerror(errno);
  } else {
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The input stream is tested, not the output: copying an empty file sets the fail bit on
    // bytes, yet an empty file is a good one.
    if (in.bad()) {
      view.read_error = path + ": cannot be read";
    } else {
      view.exists = true;
      std::string text = bytes.str();
      if (text.size() > line::kScreeningMostBytes) {
        view.read_error = path + ": larger than a screening file can be (1 MiB)";
      } else {
        // Both come from the same text, so a rule's line less 1 is its place in lines.
        view.lines = SplitLines(text);
        view.rules = line::ParseScreenRules(text, path);
      }
    }
  }
  view.write_problem = WriteProblem(path);
  return view;
}

// A prefix rule holds its digits without the star, which is put back here.
std::string PatternText(const ScreenRule& rule) {
  switch (rule.kind) {
    case ScreenRule::Kind::kPrivate: return "private";
    case ScreenRule::Kind::kOutOfArea: return "out-of-area";
    case ScreenRule::Kind::kUnknown: return "unknown";
    case ScreenRule::Kind::kPrefix: return rule.digits + "*";
    case ScreenRule::Kind::kNumber: break;
  }
  return rule.digits;
}

std::string ActionText(ScreenAction action) {
  switch (action) {
    case ScreenAction::kName: return "name";
    case ScreenAction::kBlock: return "block";
    case ScreenAction::kAllow: return "allow";
    case ScreenAction::kNone: break;
  }
  return "";
}

// Only "out of area" is spelled differently in a rule; "private" and digits pass unchanged.
std::string PatternForNumber(const std::string& number) {
  if (number == "out of area") return "out-of-area";
  return number;
}

// File order decides: with 415* above 4155551212, that number gets the 415* rule. A rule for
// unknown callers is passed over here.
const ScreenRule* RuleForNumber(const line::ScreenRules& rules, const std::string& number) {
  if (number.empty()) return nullptr;
  // These are words in place of a number, so number and prefix rules must not be tried on them.
  const bool hidden = number == "private" || number == "out of area";
  const std::string digits = line::ScreenDigits(number);
  for (const ScreenRule& rule : rules.rules) {
    switch (rule.kind) {
      case ScreenRule::Kind::kUnknown: break;
      case ScreenRule::Kind::kPrivate:
        if (number == "private") return &rule;
        break;
      case ScreenRule::Kind::kOutOfArea:
        if (number == "out of area") return &rule;
        break;
      case ScreenRule::Kind::kNumber:
        if (!hidden && digits == rule.digits) return &rule;
        break;
      case ScreenRule::Kind::kPrefix:
        if (!hidden && digits.compare(0, rule.digits.size(), rule.digits) == 0) return &rule;
        break;
    }
  }
  return nullptr;
}

// The form is checked before the lock, as that needs nothing from the file. Results are 400 for a
// bad form, 500 for a file that cannot be read or written, and 409 when the line no longer fits
// the page.
EditOutcome ApplyScreeningEdit(const std::string& path, const ScreeningEdit& edit) {
  if (path.empty()) return {400, "no screening file: start telvigil-web with --callers FILE or TELVIGIL_CALLERS"};
  if (edit.op != "add" && edit.op != "remove" && edit.op != "change") {
    return {400, "the operation is add, remove or change, not \"" + edit.op + "\""};
  }
  std::string text;
  ScreenRule rule;
  if (edit.op != "remove") {
    if (std::string why = RuleOf(edit, path, text, rule); !why.empty()) return {400, "not a rule: " + why};
  }
  std::lock_guard<std::mutex> lock(edit_mutex);
  const ScreeningView view = ReadScreening(path);
  if (!view.read_error.empty()) return {500, view.read_error};
  if (!view.write_problem.empty()) return {500, view.write_problem};
  std::vector<std::string> lines = view.lines;
  // A new line ends as the file's first line does (a DOS file: CR LF).
  const std::string end = !lines.empty() && !lines.front().empty() && lines.front().back() == '\r' ? "\r" : "";
  std::string done;
  if (edit.op == "add") {
    // The end is the default place. With "415*  block" in the file, an added 4155551212 goes just
    // above it, since below it the rule would not be reached; an added 415* takes over that line.
    std::size_t at = lines.size();
    bool replace = false;
    for (const ScreenRule& existing : view.rules.rules) {
      if (Covers(existing, rule)) {
        at = static_cast<std::size_t>(existing.line - 1);
        replace = SamePattern(existing, rule);
        break;
      }
    }
    if (replace) {
      lines[at] = text + end;
      done = "the rule for " + PatternText(rule) + " changed to: " + text;
    } else {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), text + end);
      done = "added: " + text;
    }
  } else {
    if (!edit.index || *edit.index < 0) return {400, "which rule? the index is its line in the file, 0 first"};
    const int index = *edit.index;
    const ScreenRule* at = nullptr;
    for (const ScreenRule& existing : view.rules.rules) {
      // An index that falls on a comment or a blank line finds no rule and ends as 409.
      if (existing.line - 1 == index) at = &existing;
    }
    if (at == nullptr) return {409, "line " + std::to_string(index) + " of " + path + " holds no rule (the file changed?)"};
    // The comparison runs only when the form sent the line it showed; without it the index alone
    // decides.
    if (edit.was && Unstamped(lines[static_cast<std::size_t>(index)]) != *edit.was) {
      return {409, "the file changed since the page showed it: line " + std::to_string(index) + " is now \"" +
                       Unstamped(lines[static_cast<std::size_t>(index)]) + "\""};
    }
    if (edit.op == "remove") {
      done = "removed: " + Unstamped(lines[static_cast<std::size_t>(index)]);
      lines.erase(lines.begin() + index);
    } else {
      lines[static_cast<std::size_t>(index)] = text + end;
      done = "changed to: " + text;
    }
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  if (std::string failed = WriteAtomically(path, out); !failed.empty()) return {500, failed};
  return {0, done};
}

}  // namespace tv::web
