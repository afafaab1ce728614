// The configuration file: written and read line by line in a fixed order.
//
// The reader imitates the two ways BASIC read such a file. Key lines are
// read whole ("LINE INPUT") and their value is whatever follows the first
// "="; headings are read whole and ignored. Schedule and timing lines are
// read item by item ("INPUT #"): an item starts after blanks and line ends,
// so a line with too few items takes the rest from the next line, and every
// later value shifts, exactly as a hand-edited file behaved on DOS.

#include "line/config.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/failure.h"
#include "platform/files.h"

namespace tv {
namespace {

constexpr const char* kCrLf = "\r\n";

// By schedule kind, 1-5 at index 0-4.
const char* const kScheduleHeadings[5] = {
    "FORWARD SCHEDULE/NUMBERS",      "NOTIFY SCHEDULE/NUMBERS", "ANSWER, BEEP, HANGUP SCHEDULE",
    "WAKE-UP SCHEDULE",              "ABORT SCHEDULE",
};
constexpr const char* kTimingHeading = "LL/SS/LS RING1, PAUSE1, RING2, PAUSE2";

std::string Key(const char* key, double value) { return ConfigurationLine(key, value); }
std::string Key(const char* key, const std::string& text) { return ConfigurationLine(key, text); }

// A cursor over the file text with BASIC's two reading statements.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : text_(bytes) {
    // Ctrl-Z marks the end of a DOS text file.
    const std::size_t eof = text_.find('\x1a');
    end_ = eof == std::string::npos ? text_.size() : eof;
  }

  // LINE INPUT: the rest of the current line, without its line end.
  std::string Line() {
    if (pos_ >= end_) PastEnd();
    const std::size_t start = pos_;
    while (pos_ < end_ && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
    std::string line = text_.substr(start, pos_ - start);
    SkipLineEnd();
    return line;
  }

  // The value of a key line: the text after its first "=", or the whole
  // line when it has none.
  std::string Value() {
    std::string line = Line();
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? line : line.substr(eq + 1);
  }

  // INPUT # of a number.
  double NumberItem() {
    SkipBlanksAndLineEnds();
    if (pos_ >= end_) PastEnd();
    const std::size_t start = pos_;
    while (pos_ < end_ && !IsBlank(text_[pos_]) && text_[pos_] != ',' && !IsLineEnd(text_[pos_])) ++pos_;
    const double value = BasicNumberValue(text_.substr(start, pos_ - start));
    EndItem();
    return value;
  }

  // INPUT # of a text: quoted, or up to the next comma or the line end.
  std::string TextItem() {
    SkipBlanksAndLineEnds();
    if (pos_ >= end_) PastEnd();
    std::string item;
    if (text_[pos_] == '"') {
      ++pos_;
      const std::size_t start = pos_;
      while (pos_ < end_ && text_[pos_] != '"' && !IsLineEnd(text_[pos_])) ++pos_;
      item = text_.substr(start, pos_ - start);
      if (pos_ < end_ && text_[pos_] == '"') ++pos_;
      // Anything after the closing quote up to the separator is dropped.
      while (pos_ < end_ && text_[pos_] != ',' && !IsLineEnd(text_[pos_])) ++pos_;
    } else {
      const std::size_t start = pos_;
      while (pos_ < end_ && text_[pos_] != ',' && !IsLineEnd(text_[pos_])) ++pos_;
      item = text_.substr(start, pos_ - start);
      while (!item.empty() && IsBlank(item.back())) item.pop_back();
    }
    EndItem();
    return item;
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
  static bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

  [[noreturn]] void PastEnd() {
    throw DosError(kInputPastEnd, kPlaceReadConfiguration, "configuration file ends early");
  }

  void SkipLineEnd() {
    if (pos_ < end_ && text_[pos_] == '\r') ++pos_;
    if (pos_ < end_ && text_[pos_] == '\n') ++pos_;
  }

  void SkipBlanksAndLineEnds() {
    while (pos_ < end_ && (IsBlank(text_[pos_]) || IsLineEnd(text_[pos_]))) ++pos_;
  }

  // After an item: blanks, then a comma or the line end is its separator.
  void EndItem() {
    while (pos_ < end_ && IsBlank(text_[pos_])) ++pos_;
    if (pos_ < end_ && text_[pos_] == ',') {
      ++pos_;
    } else {
      SkipLineEnd();
    }
  }

  const std::string& text_;
  std::size_t end_ = 0;
  std::size_t pos_ = 0;
};

int IntegerValue(const std::string& text) { return BasicRoundToInteger(BasicNumberValue(text)); }

// A single-precision value as the file can hold it: the seven digits the
// writer prints. Any more digits in a hand-edited file are dropped on
// reading, so that a value saved and read again is the value read.
float SingleOfNumber(double value) {
  return static_cast<float>(BasicNumberValue(BasicNumberText(value)));
}
float SingleValue(const std::string& text) { return SingleOfNumber(BasicNumberValue(text)); }

// A schedule number in the form the reader gives back unchanged: quoted,
// unless it holds a quote itself. Such a number can only have come from an
// unquoted item (no comma, no blank at either end), which reads back whole
// when it is written unquoted again.
std::string NumberItemText(const std::string& number) {
  if (number.find('"') == std::string::npos) return "\"" + number + "\"";
  return number;
}

}  // namespace

DaySchedule& ScheduleOfKind(Configuration& c, int kind) {
  switch (kind) {
    case kForwardingSchedule: return c.forward_schedule;
    case kNotifySchedule: return c.notify_schedule;
    case kAnswerBeepHangupSchedule: return c.answer_beep_hangup_schedule;
    case kWakeUpSchedule: return c.wake_up_schedule;
    default: return c.abort_schedule;
  }
}

const DaySchedule& ScheduleOfKind(const Configuration& c, int kind) {
  return ScheduleOfKind(const_cast<Configuration&>(c), kind);
}

bool ScheduleHasNumbers(int kind) {
  return kind == kForwardingSchedule || kind == kNotifySchedule || kind == kWakeUpSchedule;
}

// Integers go through the number form too: BASIC printed both alike.
std::string ConfigurationLine(const std::string& key, double value) {
  return key + BasicNumberText(value) + kCrLf;
}

std::string ConfigurationLine(const std::string& key, const std::string& text) {
  return key + text + kCrLf;
}

std::string ScheduleDayLine(const ScheduleDay& day, bool with_number) {
  std::string line = BasicNumberText(day.on) + BasicNumberText(day.off);
  if (with_number) line += NumberItemText(day.number);
  return line + kCrLf;
}

std::string TimingLine(const std::array<float, 4>& row) {
  std::string line;
  for (float v : row) line += BasicNumberText(v);
  return line + kCrLf;
}

void SetConfigurationDefaults(Configuration& config) { config = Configuration{}; }

std::string FormatConfiguration(const Configuration& c) {
  std::string out;
  out += Key("COMPORT=", c.comport);
  out += Key("MODEM INIT STRING=", c.modem_init_string);
  out += Key("ANSWERING MACHINE ANSWERS ON RING COUNT=", c.answering_machine_answers_on_ring_count);
  out += Key("LOG ANSWERING MACHINE CALLS=", c.log_answering_machine_calls);
  out += Key("LOG ALL CALLS=", c.log_all_calls);
  out += Key("LOG FILE NAME$=", c.log_file_name);
  out += Key("RESET LOG FILE=", c.reset_log_file);
  out += Key("FORWARDING=", c.forwarding);
  out += Key("NOTIFY=", c.notify);
  out += Key("ANSWER, BEEP, HANGUP=", c.answer_beep_hangup);
  for (int kind = kForwardingSchedule; kind <= kAbortSchedule; ++kind) {
    out += std::string(kScheduleHeadings[kind - 1]) + kCrLf;
    for (const ScheduleDay& day : ScheduleOfKind(c, kind)) {
      out += ScheduleDayLine(day, ScheduleHasNumbers(kind));
    }
  }
  out += Key("WAKE UP=", c.wake_up);
  out += Key("ABORT=", c.abort);
  out += Key("FOREGROUND COLOR=", c.foreground_color);
  out += Key("BACKGROUND COLOR=", c.background_color);
  out += Key("DELAY ADJUST=", c.delay_adjust);
  out += Key("PRIVATE FORWARDING=", c.private_forwarding);
  out += Key("NOTIFY MESSAGE=", c.notify_message);
  out += Key("RING CADENCE=", c.ring_cadence);
  out += std::string(kTimingHeading) + kCrLf;
  for (const auto& row : c.ring_timing_table) out += TimingLine(row);
  out += Key("MAXIMUM NOTIFY ATTEMPTS=", c.maximum_notify_attempts);
  out += Key("MINIMUM NOTIFY ATTEMPTS=", c.minimum_notify_attempts);
  out += Key("TYPE OF DIAL=", c.type_of_dial);
  out += Key("FALLBACK=", c.fallback);
  return out;
}

void ParseConfiguration(const std::string& bytes, Configuration& config) {
  Reader in(bytes);
  Configuration c = config;  // the record changes only when the whole file was read
  c.comport = IntegerValue(in.Value());
  c.modem_init_string = in.Value();
  c.answering_machine_answers_on_ring_count = IntegerValue(in.Value());
  c.log_answering_machine_calls = IntegerValue(in.Value());
  c.log_all_calls = IntegerValue(in.Value());
  c.log_file_name = in.Value();
  c.reset_log_file = IntegerValue(in.Value());
  c.forwarding = IntegerValue(in.Value());
  c.notify = IntegerValue(in.Value());
  c.answer_beep_hangup = IntegerValue(in.Value());
  for (int kind = kForwardingSchedule; kind <= kAbortSchedule; ++kind) {
    in.Line();  // heading
    for (ScheduleDay& day : ScheduleOfKind(c, kind)) {
      day.on = BasicRoundToInteger(in.NumberItem());
      day.off = BasicRoundToInteger(in.NumberItem());
      if (ScheduleHasNumbers(kind)) day.number = in.TextItem();
    }
  }
  c.wake_up = IntegerValue(in.Value());
  c.abort = IntegerValue(in.Value());
  c.foreground_color = IntegerValue(in.Value());
  c.background_color = IntegerValue(in.Value());
  c.delay_adjust = SingleValue(in.Value());
  c.private_forwarding = IntegerValue(in.Value());
  c.notify_message = in.Value();
  c.ring_cadence = IntegerValue(in.Value());
  in.Line();  // heading
  for (auto& row : c.ring_timing_table) {
    for (float& v : row) v = SingleOfNumber(in.NumberItem());
  }
  c.maximum_notify_attempts = IntegerValue(in.Value());
  c.minimum_notify_attempts = IntegerValue(in.Value());
  c.type_of_dial = IntegerValue(in.Value());
  c.fallback = IntegerValue(in.Value());
  config = c;
}

void ReadConfiguration(Files& files, const std::string& file_name, Configuration& config) {
  std::string bytes;
  try {
    if (!files.Exists(file_name)) return;
    bytes = files.ReadAtMost(file_name, kMaxConfigurationBytes);
  } catch (const DosError& e) {
    // A device, a folder or a file far too long is no configuration file:
    // the error of a bad one.
    const int number = e.number() == kPathFileAccess ? kInputPastEnd : e.number();
    throw DosError(number, kPlaceReadConfiguration, e.detail());
  }
  ParseConfiguration(bytes, config);
}

void WriteConfiguration(Files& files, const std::string& file_name, const Configuration& config) {
  const std::string bytes = FormatConfiguration(config);
  try {
    files.ReplaceFile(file_name, bytes);
  } catch (const DosError& e) {
    throw DosError(e.number(), kPlaceWriteConfiguration, e.detail());
  }
}

}  // namespace tv
