#pragma once
// The transcript of a simulated run: one event a line, "HH:MM:SS.mmm EVENT",
// with a "YYYY-MM-DD" line of its own before the first event of a new day.
// Every line goes to the file at once, so a crash leaves it readable.

#include <cstdio>
#include <string>

#include "platform/clock.h"

namespace tv::sim {

class Transcript {
 public:
  explicit Transcript(const Date& start_date) : start_date_(start_date) {}
  ~Transcript();
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

  // Writes the transcript to the file too; false when it cannot be created.
  bool OpenFile(const std::string& path);
  // An event at the continuing time (seconds since the midnight before start).
  void Event(double time, const std::string& text);
  // A line without a time (the rows after SCREEN).
  void Line(const std::string& text);
  const std::string& text() const { return text_; }

 private:
  void Write(const std::string& line);

  Date start_date_;
  long day_ = 0;
  std::string text_;
  std::FILE* file_ = nullptr;
};

// "HH:MM:SS.mmm" of a continuing time (the day wrapped off).
std::string ClockText(double time);

}  // namespace tv::sim
