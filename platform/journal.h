#pragma once
// The system log: one line for each thing a user looking back at an
// unattended run wants to find (a call, a forwarding switch, an exit ...),
// tagged with the program's name. Beside the program's own files, never
// instead of them.

#include <string>

namespace tv {

class Journal {
 public:
  virtual ~Journal() = default;
  // One line, without a line end. Nothing when the journal is turned off.
  virtual void Report(const std::string& line) = 0;
};

}  // namespace tv
