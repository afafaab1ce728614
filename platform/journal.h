#pragma once
// The system log: one line for each thing a user looking back at an
// unattended run wants to find (a call, a forwarding switch, an exit ...),
// tagged with the program's name. Beside the program's own files, never
// instead of them.

#include <string>

namespace tv {

// A value of a key="value" line (journal, transcript, event text) in its
// quotes, with " and \ escaped by a backslash: a value from outside (a
// caller's name) stays one value and cannot add keys of its own.
inline std::string QuotedValue(const std::string& value) {
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

class Journal {
 public:
  virtual ~Journal() = default;
  // One line, without a line end. Nothing when the journal is turned off.
  virtual void Report(const std::string& line) = 0;
};

}  // namespace tv
