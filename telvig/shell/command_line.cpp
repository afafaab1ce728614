// The command line, read the way the DOS program read it: switch names are
// searched in the whole line, and the switches with data take the first
// command word that begins with their name.

#include "telvig/shell/command_line.h"

#include "line/config.h"

namespace tv {
namespace {

bool Contains(const std::string& text, const char* name) { return text.find(name) != std::string::npos; }

bool StartsWith(const std::string& word, const std::string& name) { return word.compare(0, name.size(), name) == 0; }

// The first word beginning with the name, or nullptr.
const std::string* FirstWordWith(const std::vector<std::string>& words, const std::string& name) {
  for (const std::string& word : words) {
    if (StartsWith(word, name)) return &word;
  }
  return nullptr;
}

// MID$(text, position, count) with 1-based positions; empty past the end.
std::string Mid(const std::string& text, std::size_t position, std::size_t count) {
  if (position < 1 || position > text.size()) return {};
  return text.substr(position - 1, count);
}

// INSTR(text, part): 1-based position of the first match, 0 when none; an
// empty part is found at 1.
std::size_t Instr(const std::string& text, const std::string& part) {
  const std::size_t at = text.find(part);
  return at == std::string::npos ? 0 : at + 1;
}

}  // namespace

std::string CommandLineOfTail(const std::string& command_tail) {
  std::string line = command_tail;
  for (char& c : line) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return line;
}

std::vector<std::string> SplitCommandWords(const std::string& text) {
  std::vector<std::string> words;
  // Blanks trimmed at both ends and runs of blanks made one, then one blank
  // at the end: every blank closes a word.
  std::string rest;
  for (char c : text) {
    if (c == ' ' && (rest.empty() || rest.back() == ' ')) continue;
    rest += c;
  }
  if (rest.empty()) return words;
  if (rest.back() != ' ') rest += ' ';
  std::size_t count = 0;
  for (std::size_t i = 1; i < rest.size(); ++i) count += rest[i] == ' ';
  for (std::size_t n = 0; n < count && !rest.empty(); ++n) {
    const std::size_t cut = rest.find_first_of(" -/", 1);
    if (cut == std::string::npos) {
      words.push_back(rest);
      break;
    }
    words.push_back(rest.substr(0, cut));
    rest.erase(0, cut + 1);
  }
  return words;
}

bool HelpRequested(const std::string& command_line) {
  return Contains(command_line, "/HELP") || Contains(command_line, "/?") || Contains(command_line, "?");
}

bool IntroRequested(const std::string& command_line) { return Contains(command_line, "/INTRO"); }

std::vector<RingSwitchEntry> PatternOptionEntries(const std::string& word) {
  std::vector<RingSwitchEntry> entries;
  const std::size_t name = std::string(kPatternOption).size();
  const std::string rest = word.size() > name ? word.substr(name) : std::string();
  int groups = BasicRoundToInteger(static_cast<double>(rest.size()) / 3.0);
  if (groups > kMaxRingSwitchEntries) groups = kMaxRingSwitchEntries;
  for (int g = 1; g <= groups; ++g) {
    const std::size_t at = static_cast<std::size_t>(3 * g);
    const int rings = BasicRoundToInteger(BasicNumberValue(Mid(rest, at - 2, 1)));
    const int pattern = BasicRoundToInteger(static_cast<double>(Instr("  LL SS SL", Mid(rest, at - 1, 2))) / 3.0);
    if (rings >= 1 && rings <= 9 && pattern >= 1 && pattern <= 3) {
      entries.push_back({rings, pattern, false});
    }
  }
  return entries;
}

AutoAbortFlags AutoAbortOfWord(const std::string& word) {
  AutoAbortFlags flags;
  const std::string rest = word.size() >= 4 ? word.substr(3) : std::string();  // from the colon on
  if (rest.empty()) return flags;
  int groups = BasicRoundToInteger(static_cast<double>(rest.size() - 1) / 2.0);
  if (groups > 3) groups = 3;
  for (int g = 1; g <= groups; ++g) {
    const std::string code = Mid(rest, static_cast<std::size_t>(2 * g), 2);
    if (code == "LL") {
      flags.ll = flags.any = true;
    } else if (code == "SS") {
      flags.ss = flags.any = true;
    } else if (code == "SL") {
      flags.sl = flags.any = true;
    }
  }
  return flags;
}

std::vector<RingSwitchEntry> SSwitchEntries(const std::string& word) {
  std::vector<RingSwitchEntry> entries;
  const std::string digits = Mid(word, 4, 3);
  for (char c : digits) {
    if (c >= '1' && c <= '3') entries.push_back({c - '0', 1, true});
    if (c >= '4' && c <= '6') entries.push_back({c - '3', 2, true});
  }
  return entries;
}

int ThreeWayMinuteLimit(const std::string& word) {
  const std::size_t name = std::string(kThreeWayOption).size();
  const std::string rest = word.size() > name ? word.substr(name) : std::string();
  const int minutes = BasicRoundToInteger(BasicNumberValue(rest));
  return minutes > 9 ? 9 : minutes < 1 ? 1 : minutes;
}

std::string ConfigurationFileName(const std::string& command_line) {
  const std::size_t at = command_line.find("/C:");
  if (at == std::string::npos) return kDefaultConfigurationFileName;
  const std::size_t from = at + 3;
  const std::size_t blank = command_line.find(' ', from);
  const std::string name = command_line.substr(from, blank == std::string::npos ? std::string::npos : blank - from);
  return name.empty() ? std::string(kDefaultConfigurationFileName) : name;
}

void ReadSwitches(TelvigState& state) {
  const std::string& line = state.command_line;
  const std::vector<std::string>& words = state.command_words;

  state.local_alarm = Contains(line, kLocalAlarmOption);

  // The words come from the line, so a word that begins with a switch's
  // name is also the proof that the line holds it.
  if (const std::string* word = FirstWordWith(words, kPatternOption)) {
    state.ring_switch_entries = PatternOptionEntries(*word);
  }
  if (const std::string* word = FirstWordWith(words, "/AA:")) state.auto_abort = AutoAbortOfWord(*word);
  // "/S:" replaces whatever the pattern option stored, even with nothing.
  if (const std::string* word = FirstWordWith(words, "/S:")) state.ring_switch_entries = SSwitchEntries(*word);
  if (const std::string* word = FirstWordWith(words, kThreeWayOption)) {
    state.three_way_mode = true;
    state.three_way_minute_limit = ThreeWayMinuteLimit(*word);
  }
  if (Contains(line, "/G:M")) state.monitoring_start_up_request = true;

  state.configuration_file_name = ConfigurationFileName(line);
}

}  // namespace tv
