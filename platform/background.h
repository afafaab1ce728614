#pragma once
// Commands run beside a program: a user's command for each thing that
// happened (a call, a forwarding switch ...), never waited for. The program
// only hands a run over; the machine starts it when a slot is free, ends one
// that takes too long, and tells the user about runs that failed.

#include <string>
#include <utility>
#include <vector>

namespace tv {

// A command setting split into its argument vector at blanks and tabs, as
// every command setting is: "lp -d x" -> {"lp", "-d", "x"}. No quoting, no
// shell.
std::vector<std::string> SplitArguments(const std::string& text);

struct BackgroundRun {
  std::vector<std::string> argv;  // run as given, never through a shell
  // Added to the program's environment, e.g. {"TELVIGIL_EVENT", "call"}.
  std::vector<std::pair<std::string, std::string>> environment;
  // Started at once, ahead of every waiting run and beyond the number of
  // runs at a time: the last thing a program reports before it ends.
  bool first = false;
};

class Background {
 public:
  virtual ~Background() = default;
  // Hands a run over and returns at once. A run that cannot start now waits
  // for a free slot; beyond a short queue it is dropped and reported.
  virtual void Start(const BackgroundRun& run) = 0;
  // Starts waiting runs, collects finished ones, ends those past their
  // time. Never blocks; the machine calls it in every wait (a menu's key
  // wait too), so a program need not.
  virtual void Tend() = 0;
  // Seconds until Tend has something to do (a run to end, a finished run to
  // collect); a large value while nothing runs. No wait lasts longer.
  virtual double SecondsUntilDue() = 0;
  // Failures since the last call, one line each (for the program's own
  // report); a failure is also kept for the user at the end of the run.
  virtual std::vector<std::string> TakeFailures() = 0;
  // A line for the user at the end of the run (standard error after the
  // terminal is restored; the transcript on the simulated machine).
  virtual void Notice(const std::string& text) = 0;
};

}  // namespace tv
