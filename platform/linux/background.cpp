// Background runs. Start never waits for a child: it forks and returns;
// Tend (called from the program's idle loop) collects children with
// WNOHANG, sends SIGTERM to the process group of one past its time and
// SIGKILL after a grace period, and starts waiting runs as slots free up.

#include "platform/linux/background.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/linux/devices.h"

extern char** environ;

namespace tv::host {
namespace {

// While something runs, Tend is due this often (a finished run frees its
// slot for a waiting one).
constexpr double kLookInterval = 1.0;
constexpr std::size_t kFailuresShown = 5;

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

}  // namespace

LinuxBackground::LinuxBackground() : LinuxBackground(Limits{}) {}

LinuxBackground::LinuxBackground(Limits limits) : LinuxBackground(limits, MonotonicSeconds) {}

LinuxBackground::LinuxBackground(Limits limits, std::function<double()> now)
    : limits_(limits), now_(std::move(now)) {}

// Even with no time to wait, Drain gives the runs it ends the grace period, so destruction can
// block that long.
LinuxBackground::~LinuxBackground() { Drain(0); }

void LinuxBackground::Start(const BackgroundRun& run) {
  if (run.argv.empty()) return;
  // Such a run skips the queue and the limit on parallel runs. Tend then holds the waiting ones
  // back until the count is below the limit again.
  if (run.first) {
    Reap();
    Launch(run);
    return;
  }
  if (waiting_.size() >= limits_.queued) {
    Fail(run.argv[0] + ": not run, " + std::to_string(waiting_.size()) + " runs were already waiting");
    return;
  }
  // Queued even when a slot is free, so that runs start in the order they came; Tend launches it
  // at once if it can.
  waiting_.push_back(run);
  Tend();
}

void LinuxBackground::Launch(const BackgroundRun& run) {
  // Everything the child needs is made before the fork: after it only
  // async-signal-safe calls are made.
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // An inherited variable that the run sets itself is left out, so the child does not get two
    // entries of one name.
    const bool replaced = std::any_of(run.environment.begin(), run.environment.end(),
                                      [&](const auto& v) { return v.first == name; });
    if (!replaced) env_text.push_back(entry);
  }
  for (const auto& [name, value] : run.environment) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  // These pointers reach into env_text, which must not grow or change from here on.
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv = run.argv;
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  int report[2];
  // Close-on-exec is what makes the report work: a successful exec closes the child's write end
  // and the parent reads end of file, while a failed one leaves it open for the errno.
  if (::pipe2(report, O_CLOEXEC) != 0) {
    Fail(run.argv[0] + ": could not be started (" + std::strerror(errno) + ")");
    return;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    // Saved first, since the closes may change errno.
    const int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    Fail(run.argv[0] + ": could not be started (" + std::strerror(err) + ")");
    return;
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    // Ignored signals stay ignored across an exec, so a command could otherwise start deaf to the
    // SIGTERM that is meant to end it.
    for (const int sig :
         {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD}) {
      ::signal(sig, SIG_DFL);
    }
    // The signal mask survives an exec too.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      ::dup2(null_fd, STDIN_FILENO);
      ::dup2(null_fd, STDOUT_FILENO);
      ::dup2(null_fd, STDERR_FILENO);
      if (null_fd > STDERR_FILENO) ::close(null_fd);
    }
    ::execvpe(args[0], args.data(), envp.data());
    const int err = errno;
    const ssize_t ignored = ::write(report[1], &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // also from here, so that a kill never misses the group
  ::close(report[1]);
  ::fcntl(report[0], F_SETFL, O_NONBLOCK);
  running_.push_back({pid, report[0], run.argv[0], now_(), false, false});
}

// Looks at each run once without blocking: one still going is checked against its time, a finished
// one is reported if it failed and then removed.
void LinuxBackground::Reap() {
  const double now = now_();
  for (auto it = running_.begin(); it != running_.end();) {
    Running& r = *it;
    int status = 0;
    const pid_t done = ::waitpid(r.pid, &status, WNOHANG);
    if (done == 0) {
      const double age = now - r.started;
      // Both limits count from the start of the run. With the defaults, SIGTERM goes out at the
      // first look from 30 s on, and SIGKILL at a later look from 32 s on.
      if (!r.terminated && age >= limits_.seconds) {
        ::kill(-r.pid, SIGTERM);
        r.terminated = true;
        Fail(r.name + ": took longer than " + SecondsText(limits_.seconds) + " and was ended");
      } else if (r.terminated && !r.killed && age >= limits_.seconds + limits_.grace) {
        ::kill(-r.pid, SIGKILL);
        r.killed = true;
      }
      ++it;
      continue;
    }
    // Interrupted: the same run is asked again, as the iterator has not moved. Another error falls
    // through and drops the entry without a status to report.
    if (done < 0 && errno == EINTR) continue;
    int err = 0;
    // A whole int means that exec failed. End of file gives 0, and the descriptor is non-blocking,
    // so an empty pipe still held open cannot stall the loop.
    const bool exec_failed = ::read(r.report_fd, &err, sizeof err) == static_cast<ssize_t>(sizeof err);
    ::close(r.report_fd);
    if (exec_failed) {
      Fail(r.name + ": could not be started (" + std::strerror(err) + ")");
    } else if (!r.terminated && done > 0) {
      // A run that was asked to end has been reported already, so its status is not reported as a
      // second failure.
      if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        Fail(r.name + ": ended with exit status " + std::to_string(WEXITSTATUS(status)));
      } else if (WIFSIGNALED(status)) {
        Fail(r.name + ": ended by signal " + std::to_string(WTERMSIG(status)));
      }
    }
    ::kill(-r.pid, SIGKILL);  // what it left running in its group goes too
    it = running_.erase(it);
  }
}

void LinuxBackground::Tend() {
  Reap();
  // A launch that fails adds nothing to running_, so the loop goes on to the next waiting run.
  while (!waiting_.empty() && static_cast<int>(running_.size()) < limits_.parallel) {
    const BackgroundRun run = std::move(waiting_.front());
    waiting_.pop_front();
    Launch(run);
  }
}

double LinuxBackground::SecondsUntilDue() {
  if (running_.empty() && waiting_.empty()) return 1e9;
  const double now = now_();
  double due = kLookInterval;
  for (const Running& r : running_) {
    // Its deadline has passed, and counting it would make the result 0 until it is collected.
    if (r.killed) continue;
    const double end = r.started + limits_.seconds + (r.terminated ? limits_.grace : 0.0);
    // A run started at 100 with 30 s allowed ends at 130; at 129.6 this gives 0.4 instead of the
    // usual 1 s. An overdue run gives 0.
    due = std::min(due, std::max(0.0, end - now));
  }
  return due;
}

// Works in two waits: the first still starts queued runs, the second only collects those asked to
// end. Whatever outlasts the grace is killed and waited for.
void LinuxBackground::Drain(double seconds) {
  const auto wait_until = [this](double until, bool start_waiting) {
    for (;;) {
      if (start_waiting) {
        Tend();
      } else {
        Reap();
      }
      if (running_.empty() && (waiting_.empty() || !start_waiting)) return;
      // Real time, not now_: the sleep below is on the monotonic clock, and a clock passed in need
      // not advance with it.
      const double now = MonotonicSeconds();
      if (now >= until) return;
      // The extra millisecond keeps the loop from spinning when a run is due now.
      SleepMonotonic(std::min({0.02, until - now, SecondsUntilDue() + 0.001}));
    }
  };
  wait_until(MonotonicSeconds() + seconds, true);
  for (const BackgroundRun& run : waiting_) Fail(run.argv[0] + ": not run, the program ended first");
  waiting_.clear();
  // Asked to end first, as a run past its time is; then killed.
  for (Running& r : running_) {
    if (r.terminated) continue;
    Fail(r.name + ": still running when the program ended; it was ended");
    ::kill(-r.pid, SIGTERM);
    r.terminated = true;
  }
  wait_until(MonotonicSeconds() + limits_.grace, false);
  for (Running& r : running_) {
    ::kill(-r.pid, SIGKILL);
    // Blocks until the killed child is collected, so that no zombie is left; a signal only
    // restarts the wait.
    while (::waitpid(r.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    ::close(r.report_fd);
  }
  running_.clear();
}

// Kept twice: TakeFailures empties the first list, while the second stays whole for EndOfRunLines.
void LinuxBackground::Fail(const std::string& text) {
  new_failures_.push_back(text);
  all_failures_.push_back(text);
}

std::vector<std::string> LinuxBackground::TakeFailures() {
  std::vector<std::string> taken;
  taken.swap(new_failures_);
  return taken;
}

void LinuxBackground::Notice(const std::string& text) {
  if (std::find(notices_.begin(), notices_.end(), text) == notices_.end()) notices_.push_back(text);
}

bool LinuxBackground::NoticeAbout(const std::string& word) const {
  return std::any_of(notices_.begin(), notices_.end(), [&](const std::string& notice) {
    // The word must end there: "COM1" matches "COM1: text" but not "COM10: text".
    return notice.compare(0, word.size(), word) == 0 &&
           (notice.size() == word.size() || notice[word.size()] == ':' || notice[word.size()] == ' ');
  });
}

std::vector<std::string> LinuxBackground::EndOfRunLines() const {
  std::vector<std::string> lines = notices_;
  for (std::size_t i = 0; i < all_failures_.size() && i < kFailuresShown; ++i) {
    lines.push_back("event command " + all_failures_[i]);
  }
  // With 7 failures, five are listed and this line counts the other 2.
  if (all_failures_.size() > kFailuresShown) {
    lines.push_back("event command: " + std::to_string(all_failures_.size() - kFailuresShown) +
                    " more failures");
  }
  return lines;
}

}  // namespace tv::host
