#pragma once
// Background commands on Linux: fork/exec with an argument vector and the
// extra environment, each in a process group of its own with standard
// input and output on /dev/null (the terminal belongs to the program).

#include <string>
#include <sys/types.h>
#include <deque>
#include <functional>
#include <vector>

#include "platform/background.h"

namespace tv::host {

class LinuxBackground : public Background {
 public:
  struct Limits {
    int parallel = 3;          // runs at the same time
    std::size_t queued = 16;   // waiting runs; more are dropped
    double seconds = 30.0;     // a run's time before it is ended
    double grace = 2.0;        // after SIGTERM, before SIGKILL
  };
  LinuxBackground();
  explicit LinuxBackground(Limits limits);
  // A run's time counted on `now` (seconds, e.g. a machine's clock)
  // instead of the monotonic clock.
  LinuxBackground(Limits limits, std::function<double()> now);
  // Runs still going are ended; failures are kept for EndOfRunLines.
  ~LinuxBackground() override;

  void Start(const BackgroundRun& run) override;
  void Tend() override;
  std::vector<std::string> TakeFailures() override;
  void Notice(const std::string& text) override;
  double SecondsUntilDue() override;

  // Waits (sleeping) until nothing runs or waits, at most `seconds`; then
  // ends what is left: SIGTERM, and SIGKILL after the grace. For the end
  // of a run and for tests.
  void Drain(double seconds);
  // What the user is told when the program ends: the notices, then the
  // failures (the first few and a count of the rest).
  std::vector<std::string> EndOfRunLines() const;
  // A notice starts with the word (e.g. "COM1").
  bool NoticeAbout(const std::string& word) const;

 private:
  struct Running {
    pid_t pid = -1;
    int report_fd = -1;  // the child writes exec's errno here
    std::string name;    // argv[0], for messages
    double started = 0;
    bool terminated = false;
    bool killed = false;  // SIGKILL sent: gone by the next look
  };
  void Launch(const BackgroundRun& run);
  void Fail(const std::string& text);
  void Reap();

  Limits limits_;
  std::function<double()> now_;
  std::deque<BackgroundRun> waiting_;
  std::vector<Running> running_;
  std::vector<std::string> new_failures_;
  std::vector<std::string> all_failures_;
  std::vector<std::string> notices_;
};

}  // namespace tv::host
