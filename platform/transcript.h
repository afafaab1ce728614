#pragma once
// The transcript of a run: one event a line, "HH:MM:SS.mmm EVENT", with a
// "YYYY-MM-DD" line of its own before the first event of a new day. The
// simulated machine writes one of every run; the real machine writes the
// same lines as a trace of its devices (TELVIGIL_TRACE).
//
// With a file the lines stream to it through a buffer (flushed when full, by
// Flush, at the end and when the process dies of a fatal signal; or each
// line at once, for a file someone may be watching) and are not kept in
// memory, so that a run of months costs no more than a run of a day; text()
// reads the file back when someone asks. Without a file the lines are kept
// in memory, the only place they are.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace tv {

struct TranscriptFileMode {
  bool append = false;     // added to the file's end (a trace of many runs)
  bool each_line = false;  // every line at once, for a file someone watches
};

class Transcript {
 public:
  struct Options {
    // The date line comes before the first event too (a trace, whose reader
    // cannot know the day the run began).
    bool date_first = false;
  };
  using FileMode = TranscriptFileMode;
  explicit Transcript(const Date& start_date) : Transcript(start_date, Options{}) {}
  Transcript(const Date& start_date, Options options);
  ~Transcript();
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

  // Writes the transcript to the file from now on (what came before too);
  // false when it cannot be opened.
  bool OpenFile(const std::string& path, FileMode mode = {});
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
  Options options_;
  long day_ = 0;
  bool dated_ = false;        // a date line has been written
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
