#include "platform/transcript.h"

#include <cmath>

#include "platform/screen.h"

namespace tv {

namespace {

constexpr std::size_t kLongestLine = 1000;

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

Transcript::Transcript(const Date& start_date, Options options) : start_date_(start_date), options_(options) {}

Transcript::~Transcript() {
  if (file_ != nullptr) std::fclose(file_);
}

bool Transcript::OpenFile(const std::string& path, bool append) {
  file_ = std::fopen(path.c_str(), append ? "a" : "w");
  if (file_ == nullptr) return false;
  std::fputs(text_.c_str(), file_);
  std::fflush(file_);
  return true;
}

void Transcript::Event(double time, const std::string& text) {
  const long long ms = Millis(time);
  const long day = static_cast<long>(ms >= 0 ? ms / 86400000LL : (ms - 86399999LL) / 86400000LL);
  if (day != day_ || (options_.date_first && !dated_)) {
    day_ = day;
    dated_ = true;
    const Date date = AddDays(start_date_, static_cast<int>(day));
    char line[16];
    std::snprintf(line, sizeof line, "%04d-%02d-%02d", date.year, date.month, date.day);
    Write(line);
  }
  Write(ClockText(time) + " " + text);
}

void Transcript::Line(const std::string& text) { Write(text); }

void Transcript::Write(const std::string& line) {
  if (options_.keep_text) {
    text_ += line;
    text_ += '\n';
  }
  if (file_ != nullptr) {
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
  }
}

std::string SentLines::Add(char c, int port) {
  if (c == '\r') {
    std::string text = "COM" + std::to_string(port) + " >";
    if (!pending_.empty()) text.append(" ").append(Cp437ToUtf8(pending_));
    pending_.clear();
    return text;
  }
  if (c != '\n' && pending_.size() < kLongestLine) pending_ += c;
  return {};
}

std::string ReceivedLineText(int port, const std::string& line) {
  return "COM" + std::to_string(port) + " < " + Cp437ToUtf8(line);
}

std::vector<std::string> ReceivedLines::Add(const std::string& bytes, int port) {
  std::vector<std::string> lines;
  for (const char c : bytes) {
    if (c == '\r' || c == '\n') {
      if (!pending_.empty()) lines.push_back(ReceivedLineText(port, pending_));
      pending_.clear();
    } else if (pending_.size() < kLongestLine) {
      pending_ += c;
    }
  }
  return lines;
}

std::string ReceivedLines::Flush(int port) {
  if (pending_.empty()) return {};
  std::string line = ReceivedLineText(port, pending_);
  pending_.clear();
  return line;
}

}  // namespace tv
