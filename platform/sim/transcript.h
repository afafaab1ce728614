#pragma once
// The transcript of a simulated run: one event a line, "HH:MM:SS.mmm EVENT",
// with a "YYYY-MM-DD" line of its own before the first event of a new day.
//
// With a file the lines stream to it through a buffer (flushed when full, by
// Flush, at the end and when the process dies of a fatal signal) and are not
// kept in memory, so that a run of months costs no more than a run of a day;
// text() reads the file back when someone asks. Without a file the lines
// are kept in memory, the only place they are.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/clock.h"

namespace tv::sim {

class Transcript {
 public:
  explicit Transcript(const Date& start_date) : start_date_(start_date) {}
  ~Transcript();
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

  // Writes the transcript to the file from now on (what came before too);
  // false when it cannot be created. `each_line`: every line at once, for a
  // run on the wall clock that someone may be watching.
  bool OpenFile(const std::string& path, bool each_line = false);
  // An event at the continuing time (seconds since the midnight before start).
  void Event(double time, const std::string& text);
  // A line without a time (the rows after SCREEN).
  void Line(const std::string& text);
  // Everything so far: from memory, or read back from the file.
  const std::string& text() const;
  // The buffered lines to the file.
  void Flush();

 private:
  void Write(const std::string& line);
  void WriteOut(const char* bytes, std::size_t size);

  Date start_date_;
  long day_ = 0;
  mutable std::string text_;  // without a file: all; with one: the last read-back
  int fd_ = -1;
  std::string path_;
  // A plain array, so that a fatal-signal handler can write it out as it is.
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool each_line_ = false;
  int slot_ = -1;  // in the table the fatal-signal handler flushes
};

// "HH:MM:SS.mmm" of a continuing time (the day wrapped off).
std::string ClockText(double time);
// "YYYY-MM-DD", the line that starts a new day.
std::string DayLine(const Date& date);

}  // namespace tv::sim
