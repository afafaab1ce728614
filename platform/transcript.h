#pragma once
// The transcript of a run: one event a line, "HH:MM:SS.mmm EVENT", with a
// "YYYY-MM-DD" line of its own before the first event of a new day. Every
// line goes to the file at once, so a crash leaves it readable. The
// simulated machine writes one of every run; the real machine writes the
// same lines as a trace of its devices (TELVIGIL_TRACE).

#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace tv {

class Transcript {
 public:
  struct Options {
    // The date line comes before the first event too (a trace, whose reader
    // cannot know the day the run began).
    bool date_first = false;
    // Keep the text in memory for text(); a trace of a long real run keeps
    // only its file.
    bool keep_text = true;
  };
  explicit Transcript(const Date& start_date) : Transcript(start_date, Options{}) {}
  Transcript(const Date& start_date, Options options);
  ~Transcript();
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

  // Writes the transcript to the file too (added to its end with `append`);
  // false when it cannot be opened.
  bool OpenFile(const std::string& path, bool append = false);
  // An event at the continuing time (seconds since the midnight before start).
  void Event(double time, const std::string& text);
  // A line without a time (the rows after SCREEN).
  void Line(const std::string& text);
  const std::string& text() const { return text_; }

 private:
  void Write(const std::string& line);

  Date start_date_;
  Options options_;
  long day_ = 0;
  bool dated_ = false;  // a date line has been written
  std::string text_;
  std::FILE* file_ = nullptr;
};

// "HH:MM:SS.mmm" of a continuing time (the day wrapped off).
std::string ClockText(double time);

// What a program sends on a port, cut at each CR into the transcript line
// "COMn > text" (line feeds dropped, a runaway line kept to 1000 bytes).
class SentLines {
 public:
  // The transcript line when `c` ends one, "" otherwise.
  std::string Add(char c, int port);

 private:
  std::string pending_;
};

// What a modem sends, cut at each CR or LF into transcript lines
// "COMn < text"; blank lines are left out. Text arrives in pieces of any
// size, so a line is written when its end arrives (or Flush is called).
class ReceivedLines {
 public:
  // The lines that `bytes` complete, in order.
  std::vector<std::string> Add(const std::string& bytes, int port);
  // The line begun and not ended ("" for none).
  std::string Flush(int port);

 private:
  std::string pending_;
};

// "COMn < text" of one line of modem text (code page 437 shown as UTF-8).
std::string ReceivedLineText(int port, const std::string& line);

}  // namespace tv
