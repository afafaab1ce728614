/*
 * Stamps events with a clock time and appends them to a string that goes on holding the whole run.
 * OpenFile first writes out what that string already holds; from then on Write sends each line to
 * both and flushes it at once.
 */
#include "platform/sim/transcript.h"

#include <cmath>

namespace tv::sim {

namespace {

long long Millis(double time) { return std::llround(time * 1000.0); }

}  // namespace

std::string ClockText(double time) {
  long long ms = Millis(time) % 86400000LL;
  if (ms < 0) ms += 86400000LL;
  char text[24];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                ms % 1000);
  return text;
}

Transcript::~Transcript() {
  if (file_ != nullptr) std::fclose(file_);
}

bool Transcript::OpenFile(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) return false;
  std::fputs(text_.c_str(), file_);
  std::fflush(file_);
  return true;
}

void Transcript::Event(double time, const std::string& text) {
  const long long ms = Millis(time);
  // Division rounds down, not toward zero, so a time before the first midnight belongs to the day
  // before: -1 ms gives day -1, and ClockText shows it as 23:59:59.999.
  const long day = static_cast<long>(ms >= 0 ? ms / 86400000LL : (ms - 86399999LL) / 86400000LL);
  if (day != day_) {
    day_ = day;
    const Date date = AddDays(start_date_, static_cast<int>(day));
    char line[16];
    std::snprintf(line, sizeof line, "%04d-%02d-%02d", date.year, date.month, date.day);
    Write(line);
  }
  Write(ClockText(time) + " " + text);
}

void Transcript::Line(const std::string& text) { Write(text); }

void Transcript::Write(const std::string& line) {
  text_ += line;
  text_ += '\n';
  if (file_ != nullptr) {
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
  }
}

}  // namespace tv::sim
