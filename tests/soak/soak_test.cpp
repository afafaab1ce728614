// A month of unattended monitoring on the simulated machine: the built
// TELVIG with the demo configuration's features switched on, hundreds of
// calls a day, a device lost each day, a disk full for an hour, a burst of
// SIGWINCH and a SIGTERM at the end. The transcript and the call log must
// account for every call and every scheduled action, and the process's
// memory and descriptors must stay flat.
//
// SOAK_DAYS (default 30) and SOAK_SEED (default: a new one, printed) choose
// the run; SOAK_DIR keeps its files in that folder.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/calendar.h"
#include "platform/clock.h"
#include "tests/support/soak_calls.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/transcript.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kDay = 86400.0;
// The run starts at noon of its first day and ends at noon after its last.
constexpr int kStartYear = 1996, kStartMonth = 7, kStartDay = 4;
constexpr double kStartTime = 12 * 3600.0;
// What SIGTERM gives while monitoring.
constexpr int kStopExitCode = 0;
// A scheduler pass runs every 59 s plus what the pass itself takes; a
// switch is made by the first pass inside its minute, and the dial of a
// forwarding switch comes after its cancel sequence.
constexpr double kPassLate = 59.0 + 1.0 + 30.0;
// Memory may move this much between the second day and the last.
constexpr long kMemorySlackKb = 64;
constexpr const char* kDiskFullNotice = "Disk full - calls are not being logged";

// Each call gets a slot of its own this long: its rings, the end-of-call
// window, a notification attempt, and room to spare before the next.
constexpr double kSlot = 86.0;
constexpr double kSlotJitter = 15.0;
// No call this near a scheduled switch, a day change or a fault's edge.
constexpr double kClear = 180.0;
// The look at the screen after a call: after the end-of-call window and a
// notification attempt, before the next call.
constexpr double kLookAfter = 25.0;

using tv::test::kRingPatterns;
constexpr int kMostRings[] = {6, 3, 2};  // by pattern, a call's rings at most
constexpr double kRingCycle = 6.0;  // each default cadence's cycle
constexpr double kLastGap = 4.0;

// The weekday schedules (index: weekday - 1, Sunday first), in minutes.
int ForwardOn(int w) { return 60 + 10 * w; }
int ForwardOff(int w) { return 150 + 10 * w; }
int NotifyOn(int w) { return 480 + 15 * w; }
int NotifyOff(int w) { return 1200 + 15 * w; }
int WakeUp(int w) { return 360 + 5 * w; }
constexpr const char* kForwardNumber = "555-0199";
constexpr const char* kNotifyNumber = "555-0100";
constexpr const char* kWakeNumber = "555-0123";

struct Call : tv::test::PlannedCall {
  double start = 0;  // continuing seconds
  double End() const { return start + rings * kRingCycle - kLastGap; }
};

struct Interval {
  double from, to;
  bool Holds(double t) const { return t >= from && t < to; }
};

struct Plan {
  int days = 30;
  std::uint64_t seed = 0;
  std::vector<Call> calls;
  std::vector<Interval> losses;
  Interval disk_full{0, 0};
  double winch = 0;
  double end = 0;
  std::vector<std::pair<double, std::string>> events;  // the scenario's "at" lines
};

tv::Date DayDate(int day) { return tv::AddDays({kStartYear, kStartMonth, kStartDay, tv::WeekdayOf(kStartYear, kStartMonth, kStartDay)}, day); }

std::string Clock(double t);

std::string At(double t) { return "at " + Clock(t); }

bool Clear(double t, double before, double after, const std::vector<Interval>& blocked) {
  for (const Interval& b : blocked) {
    if (t + after > b.from && t - before < b.to) return false;
  }
  return true;
}

Plan MakePlan(int days, std::uint64_t seed) {
  Plan plan;
  plan.days = days;
  plan.seed = seed;
  std::mt19937_64 random(seed);
  const auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  const auto integer = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); };
  const double first = kStartTime;
  plan.end = days * kDay + kStartTime;

  // What no call may touch: the scheduled switches with their passes, the
  // forwarding windows (a forwarded call only gives a reminder burst),
  // each midnight, the start and the end.
  std::vector<Interval> blocked{{0, first + 300}, {plan.end - 600, plan.end + kDay}};
  std::vector<Interval> scheduled;
  for (int day = 0; day <= days; ++day) {
    const double midnight = day * kDay;
    const int w = DayDate(day).weekday - 1;
    scheduled.push_back({midnight + ForwardOn(w) * 60 - kClear, midnight + (ForwardOff(w) + 1) * 60 + kPassLate + kClear});
    scheduled.push_back({midnight + WakeUp(w) * 60 - kClear, midnight + WakeUp(w) * 60 + kPassLate + kClear});
    for (int edge : {NotifyOn(w), NotifyOff(w) + 1}) {
      scheduled.push_back({midnight + edge * 60 - kClear, midnight + edge * 60 + kPassLate + kClear});
    }
    scheduled.push_back({midnight - kClear, midnight + kClear});
  }
  blocked.insert(blocked.end(), scheduled.begin(), scheduled.end());

  // One device loss a day, away from the schedule; one full disk for an
  // hour; one burst of SIGWINCH.
  for (int day = 0; day < days; ++day) {
    for (;;) {
      const double at = std::round(uniform(day * kDay + (day == 0 ? first + 600 : 600), (day + 1) * kDay - 900) * 10) / 10;
      const double seconds = integer(10, 300);
      if (!Clear(at, 300, seconds + 300, scheduled) || at + seconds > plan.end - 900) continue;
      plan.losses.push_back({at, at + seconds});
      plan.events.push_back({at, "port lost " + std::to_string(static_cast<int>(seconds))});
      blocked.push_back({at - 120, at + seconds + 60});
      break;
    }
  }
  // The full hour lies where calls ring, so that some find the disk full.
  const int full_day = days > 2 ? integer(1, days - 2) : 0;
  for (;;) {
    const double from =
        full_day * kDay + std::round(uniform(full_day == 0 ? first + 600 : 600, kDay - 3600 - 900));
    if (!Clear(from, kClear, 3600 + kClear, scheduled)) continue;
    plan.disk_full = {from, from + 3600};
    break;
  }
  plan.events.push_back({plan.disk_full.from, "disk full"});
  plan.events.push_back({plan.disk_full.to, "disk free"});
  blocked.push_back({plan.disk_full.from - kClear, plan.disk_full.from + kClear});
  blocked.push_back({plan.disk_full.to - kClear, plan.disk_full.to + kClear});
  plan.winch = std::round(uniform(first + 3600, plan.end - 3600));
  for (int i = 0; i < 50; ++i) plan.events.push_back({plan.winch + i * 0.02, "signal WINCH"});

  // The calls: each day 200-1000, in free slots at random.
  for (int day = 0; day < days + 1; ++day) {
    std::vector<double> slots;
    for (double t = day * kDay; t + kSlot <= (day + 1) * kDay; t += kSlot) {
      if (Clear(t, 0, kSlot, blocked)) slots.push_back(t);
    }
    std::shuffle(slots.begin(), slots.end(), random);
    const std::size_t wanted = static_cast<std::size_t>(integer(200, 1000));
    slots.resize(std::min(slots.size(), wanted));
    std::sort(slots.begin(), slots.end());
    for (const double slot : slots) {
      Call call;
      call.start = std::round((slot + uniform(0, kSlotJitter)) * 10) / 10;
      call.pattern = integer(0, 2);
      call.rings = integer(1, kMostRings[call.pattern]);
      tv::test::DrawCallerId(call, random);
      plan.calls.push_back(call);
      plan.events.push_back({call.start, tv::test::RingStatement(call)});
      // Around the full disk each call is followed by a look at the screen,
      // once a notification attempt is over (a key first: the screen
      // blanker may have it dark).
      if (call.start > plan.disk_full.from - 1800 && call.start < plan.disk_full.to + 1800) {
        plan.events.push_back({call.End() + kLookAfter, "key SPACE"});
        plan.events.push_back({call.End() + kLookAfter + 1, "screen"});
      }
    }
  }
  plan.events.push_back({plan.end, "signal TERM"});
  std::stable_sort(plan.events.begin(), plan.events.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return plan;
}

std::string ScenarioText(const Plan& plan) {
  std::ostringstream out;
  const tv::Date d = DayDate(0);
  char start[64];
  std::snprintf(start, sizeof start, "start %04d-%02d-%02d 12:00:00\n", d.year, d.month, d.day);
  out << start << "transcript transcript.txt\nmemory daily\n";
  out << At(plan.end + 3600).substr(3).insert(0, "limit ") << "\n";
  for (const auto& [time, what] : plan.events) out << At(time) << " " << what << "\n";
  return out.str();
}

// The demo configuration with forwarding, notify, wake-up and caller ID on,
// each on a schedule of its own for every weekday, and the log under
// another name.
std::string Configuration() {
  std::ifstream in(std::string(TELVIGIL_SOURCE_DIR) + "/examples/demo.cfg", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  const auto number = [](int n) { return " " + std::to_string(n) + " "; };
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    const auto block = [&](const std::function<std::string(int)>& row) {
      out += line + "\r\n";
      for (int w = 0; w < 7; ++w) out += row(w) + "\r\n";
      i += 7;
    };
    if (line == "FORWARD SCHEDULE/NUMBERS") {
      block([&](int w) { return number(ForwardOn(w)) + number(ForwardOff(w)) + "\"" + kForwardNumber + "\""; });
      continue;
    }
    if (line == "NOTIFY SCHEDULE/NUMBERS") {
      block([&](int w) { return number(NotifyOn(w)) + number(NotifyOff(w)) + "\"" + kNotifyNumber + "\""; });
      continue;
    }
    if (line == "WAKE-UP SCHEDULE") {
      block([&](int w) { return number(WakeUp(w)) + number(WakeUp(w)) + "\"" + kWakeNumber + "\""; });
      continue;
    }
    if (line.rfind("FORWARDING=", 0) == 0) line = "FORWARDING=-1 ";
    if (line.rfind("WAKE UP=", 0) == 0) line = "WAKE UP=-1 ";
    if (line.rfind("NOTIFY=", 0) == 0) line = "NOTIFY=-1 ";
    if (line.rfind("LOG FILE NAME$=", 0) == 0) line = "LOG FILE NAME$=SOAK.LOG";
    // Caller ID from the modem (TELVIGIL_CALLER_ID keeps its results on).
    if (line.rfind("MODEM INIT STRING=", 0) == 0) line = "MODEM INIT STRING=+VCID=1";
    out += line + "\r\n";
  }
  return out;
}

// Runs the built TELVIG in `dir` on the scenario; its exit status.
int RunTelvig(const fs::path& dir) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("TELVIGIL_", 0) != 0) environment.push_back(entry);
  }
  environment.push_back("TELVIGIL_SIM=" + (dir / "soak.scn").string());
  environment.push_back("TELVIGIL_CALLER_ID=log");
  const std::string program = std::string(TELVIGIL_BIN_DIR) + "/telvig";
  std::vector<std::string> argv{program, "/G:M", "/C:SOAK.CFG"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (dir / "telvig.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What the transcript says, read as it streams by.
struct Seen {
  struct Ring {
    double time;
    std::string pattern;
    int rings;
    std::string suffix;  // "", " BUSY", " FORWARDED"
  };
  struct Memory {
    long rss = 0, hwm = 0, fds = 0;
  };
  std::vector<Ring> rings;
  std::vector<double> forward_on, forward_off, wake_dials, notify_dials;
  std::vector<std::pair<double, bool>> notices;  // a screen's time, and whether row 22 had the notice
  std::vector<double> dark_screens;  // screens with nothing on them (the blanker's)
  std::vector<Memory> memory;
  std::vector<std::string> failures;
  int losses = 0, backs = 0, disk_full = 0, disk_free = 0, winches = 0, terms = 0;
  std::optional<int> exit_code;
  std::string last_command;  // the last text sent before the port closed
  bool closed_after = false;
};

Seen ReadTranscript(const fs::path& path) {
  Seen seen;
  std::ifstream in(path);
  const long start_days = tv::calendar::DaysFromCivil(kStartYear, kStartMonth, kStartDay);
  double midnight = 0;
  int screen_rows = -1;
  double screen_time = 0;
  std::string last_sent;
  const std::string wake = std::string("ATE1Q0S8=2DT") + kWakeNumber + ",,,,9191,9191";
  const std::string notify = std::string("ATQDT") + kNotifyNumber;
  for (std::string line; std::getline(in, line);) {
    if (screen_rows >= 0) {
      if (++screen_rows == 1 && line.find_first_not_of("| ") == std::string::npos) {
        seen.dark_screens.push_back(screen_time);
      }
      if (screen_rows == 22) {
        seen.notices.push_back({screen_time, line.find(kDiskFullNotice) != std::string::npos});
      }
      if (screen_rows == 25) screen_rows = -1;
      continue;
    }
    if (line.size() == 10 && line[4] == '-' && line[7] == '-') {
      const long days = tv::calendar::DaysFromCivil(std::stoi(line.substr(0, 4)), std::stoi(line.substr(5, 2)),
                                                    std::stoi(line.substr(8, 2)));
      midnight = static_cast<double>(days - start_days) * kDay;
      continue;
    }
    if (line.size() < 13 || line[2] != ':') continue;
    const double t = midnight + tv::test::StampSeconds(line);
    const std::string what = line.substr(13);
    const auto starts = [&](const char* prefix) { return what.rfind(prefix, 0) == 0; };
    if (starts("LINE RING ")) {
      std::istringstream words(what.substr(10));
      Seen::Ring ring{t, "", 0, ""};
      std::string rest;
      words >> ring.pattern >> ring.rings;
      std::getline(words, rest);
      ring.suffix = rest;
      seen.rings.push_back(ring);
    } else if (starts("LINE FORWARD ON")) {
      seen.forward_on.push_back(t);
    } else if (starts("LINE FORWARD OFF")) {
      seen.forward_off.push_back(t);
    } else if (starts("COM1 > ")) {
      last_sent = what.substr(7);
      if (last_sent == wake) seen.wake_dials.push_back(t);
      if (last_sent == notify) seen.notify_dials.push_back(t);
      seen.closed_after = false;
    } else if (starts("COM1 CLOSE")) {
      seen.last_command = last_sent;
      seen.closed_after = true;
    } else if (what == "SCREEN") {
      screen_rows = 0;
      screen_time = t;
    } else if (starts("MEMORY ")) {
      std::istringstream words(what);
      std::string word;
      Seen::Memory m;
      while (words >> word) {
        if (word == "VmRSS:" || word == "VmRSS") words >> m.rss;
        if (word == "VmHWM:" || word == "VmHWM") words >> m.hwm;
        if (word == "FD") words >> m.fds;
      }
      seen.memory.push_back(m);
    } else if (starts("PORT COM1 LOST")) {
      ++seen.losses;
    } else if (starts("PORT COM1 BACK")) {
      ++seen.backs;
    } else if (what == "DISK FULL") {
      ++seen.disk_full;
    } else if (what == "DISK FREE") {
      ++seen.disk_free;
    } else if (what == "SIGNAL WINCH") {
      ++seen.winches;
    } else if (what == "SIGNAL TERM") {
      ++seen.terms;
    } else if (starts("EXIT ")) {
      seen.exit_code = std::stoi(what.substr(5));
    } else if (starts("FAILURE")) {
      seen.failures.push_back(line);
    }
  }
  return seen;
}

struct LogLine {
  std::string pattern;
  int rings = 0;
  double minute = 0;  // continuing seconds of its minute
  std::string caller;
  std::string text;
};

// The call log's lines; a line that is not a whole call line is a failure.
std::vector<LogLine> ReadLog(const fs::path& path, std::vector<std::string>& bad) {
  const long start_days = tv::calendar::DaysFromCivil(kStartYear, kStartMonth, kStartDay);
  std::vector<LogLine> lines;
  for (const tv::test::CallLogLine& read : tv::test::ReadCallLog(tv::test::FileBytes(path.string()), bad)) {
    const double minute = static_cast<double>(tv::calendar::DaysFromCivil(read.year, read.month, read.day) - start_days) *
                              kDay +
                          read.hour * 3600.0 + read.minute * 60.0;
    lines.push_back({read.pattern, read.rings, minute, read.caller, read.text});
  }
  return lines;
}

// To the tenth, as the scenario takes times: 59.96 s is the next minute,
// never "60.0".
std::string Clock(double t) {
  const long long tenths = std::llround(t * 10);
  const long long day_tenths = static_cast<long long>(kDay) * 10;
  const tv::Date d = DayDate(static_cast<int>(tenths / day_tenths));
  const long long tod = tenths % day_tenths;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02lld:%02lld:%02lld.%lld", d.year, d.month, d.day, tod / 36000,
                tod / 600 % 60, tod / 10 % 60, tod % 10);
  return text;
}

int EnvironmentNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// How many of the times fall in [from, to].
std::size_t CountIn(const std::vector<double>& times, double from, double to) {
  return static_cast<std::size_t>(std::count_if(times.begin(), times.end(), [&](double t) { return t >= from && t <= to; }));
}

TEST(Soak, AMonthUnattendedAccountsForEveryCallAndKeepsMemoryFlat) {
  const int days = std::max(1, EnvironmentNumber("SOAK_DAYS", 30));
  std::uint64_t seed = std::random_device{}();
  if (const char* given = std::getenv("SOAK_SEED"); given != nullptr && *given != '\0') seed = std::strtoull(given, nullptr, 10);
  std::cout << "soak: " << days << " days, seed " << seed << " (SOAK_SEED=" << seed << " SOAK_DAYS=" << days
            << " runs it again)\n";
  SCOPED_TRACE("SOAK_SEED=" + std::to_string(seed) + " SOAK_DAYS=" + std::to_string(days));

  std::unique_ptr<tv::test::ScratchDirectory> scratch;
  fs::path dir;
  if (const char* keep = std::getenv("SOAK_DIR"); keep != nullptr && *keep != '\0') {
    dir = fs::absolute(keep);
    fs::create_directories(dir);
  } else {
    scratch = std::make_unique<tv::test::ScratchDirectory>("telvigil-soak");
    dir = scratch->path();
  }
  const Plan plan = MakePlan(days, seed);
  {
    std::ofstream(dir / "soak.scn") << ScenarioText(plan);
    std::ofstream(dir / "SOAK.CFG", std::ios::binary) << Configuration();
  }
  const auto started = std::chrono::steady_clock::now();
  const int status = RunTelvig(dir);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const Seen seen = ReadTranscript(dir / "transcript.txt");
  std::vector<std::string> bad_lines;
  const std::vector<LogLine> log = ReadLog(dir / "SOAK.LOG", bad_lines);

  EXPECT_TRUE(seen.failures.empty()) << seen.failures.front();
  EXPECT_EQ(status, kStopExitCode);
  ASSERT_TRUE(seen.exit_code.has_value()) << "the transcript has no EXIT";
  EXPECT_EQ(*seen.exit_code, kStopExitCode);
  EXPECT_TRUE(seen.closed_after) << "the port was still open at the end";
  EXPECT_EQ(seen.last_command, "ATE1Q0") << "the modem was not put back into result-code mode";
  EXPECT_EQ(seen.losses, days);
  EXPECT_EQ(seen.backs, days);
  EXPECT_EQ(seen.disk_full, 1);
  EXPECT_EQ(seen.disk_free, 1);
  EXPECT_EQ(seen.winches, 50);
  EXPECT_EQ(seen.terms, 1);

  // Every call rang as planned (none hit a busy line or forwarding).
  ASSERT_EQ(seen.rings.size(), plan.calls.size());
  std::size_t call_faults = 0;
  for (std::size_t i = 0; i < plan.calls.size() && call_faults < 10; ++i) {
    const Call& call = plan.calls[i];
    const Seen::Ring& ring = seen.rings[i];
    if (std::fabs(ring.time - call.start) > 0.01 || ring.pattern != kRingPatterns[call.pattern].name ||
        ring.rings != call.rings || !ring.suffix.empty()) {
      ADD_FAILURE() << "call at " << Clock(call.start) << " rang as " << ring.pattern << " " << ring.rings << ring.suffix
                    << " at " << Clock(ring.time);
      ++call_faults;
    }
  }

  // The call log: each call once, in order, with its pattern, its bursts
  // and its caller, except the calls while the disk was full; no line cut.
  EXPECT_TRUE(bad_lines.empty()) << bad_lines.front();
  std::vector<const Call*> unlogged;
  std::size_t next_line = 0;
  for (const Call& call : plan.calls) {
    if (plan.disk_full.Holds(call.End())) {
      unlogged.push_back(&call);
      continue;
    }
    if (next_line >= log.size()) {
      ADD_FAILURE() << "the call at " << Clock(call.start) << " and those after it are not in the log";
      break;
    }
    const LogLine& line = log[next_line++];
    const bool same = line.pattern == kRingPatterns[call.pattern].name && line.rings == call.Bursts() &&
                      line.caller == tv::test::CallerLogText(call) && line.minute >= std::floor(call.start / 60) * 60 &&
                      line.minute <= call.End() + 60;
    if (!same) {
      ADD_FAILURE() << "the call at " << Clock(call.start) << " (" << kRingPatterns[call.pattern].name << " " << call.Bursts()
                    << " bursts" << tv::test::CallerLogText(call) << ") is logged as: " << line.text;
      if (++call_faults >= 10) break;
    }
  }
  EXPECT_EQ(next_line, log.size()) << "lines for no call, from: " << (next_line < log.size() ? log[next_line].text : "");

  // The notice: shown after exactly the calls that were not logged.
  // (The last screen, after the end, is the restored DOS screen.)
  const auto dark = std::find_if(seen.dark_screens.begin(), seen.dark_screens.end(), [&](double t) { return t < plan.end; });
  EXPECT_TRUE(dark == seen.dark_screens.end()) << "the screen at " << Clock(*dark) << " was still dark after a key";
  std::size_t looked = 0;
  for (const auto& [time, shown] : seen.notices) {
    if (time >= plan.end) continue;
    const auto call = std::find_if(plan.calls.rbegin(), plan.calls.rend(), [&](const Call& c) { return c.start < time; });
    ASSERT_NE(call, plan.calls.rend());
    const bool missed = plan.disk_full.Holds(call->End());
    EXPECT_EQ(shown, missed) << "the screen at " << Clock(time) << " after the call at " << Clock(call->start);
    looked += missed ? 1 : 0;
  }
  EXPECT_EQ(looked, unlogged.size()) << "a call while the disk was full with no look at the screen after it";
  EXPECT_FALSE(unlogged.empty()) << "no call while the disk was full: nothing tried the notice";

  // The schedule, day by day: forwarding on and off, the wake-up call,
  // and a notification for each answering-machine call in the window.
  for (int day = 0; day <= days; ++day) {
    const double midnight = day * kDay;
    const int w = DayDate(day).weekday - 1;
    const double on = midnight + ForwardOn(w) * 60, off = midnight + (ForwardOff(w) + 1) * 60;
    const double wake = midnight + WakeUp(w) * 60;
    const std::string when = " on " + Clock(midnight).substr(0, 10);
    if (on > kStartTime && on + kPassLate < plan.end) {
      EXPECT_GE(CountIn(seen.forward_on, on, on + kPassLate), 1u) << "forwarding on" << when;
    }
    if (off > kStartTime && off + kPassLate < plan.end) {
      EXPECT_GE(CountIn(seen.forward_off, off, off + kPassLate), 1u) << "forwarding off" << when;
      EXPECT_EQ(CountIn(seen.forward_on, on + kPassLate, off + kPassLate), 0u) << "forwarding switched again" << when;
    }
    if (wake > kStartTime && wake + kPassLate < plan.end) {
      EXPECT_EQ(CountIn(seen.wake_dials, wake, wake + kPassLate), 1u) << "wake-up call" << when;
    }
  }
  EXPECT_LE(seen.wake_dials.size(), static_cast<std::size_t>(days + 1));
  std::size_t notifications = 0;
  for (std::size_t i = 0; i < plan.calls.size(); ++i) {
    const Call& call = plan.calls[i];
    const double midnight = std::floor(call.End() / kDay) * kDay;
    const int w = DayDate(static_cast<int>(midnight / kDay)).weekday - 1;
    const double minute = std::floor((call.End() - midnight) / 60);
    const bool due = call.Bursts() == 4 && minute >= NotifyOn(w) && minute <= NotifyOff(w);
    const double next = i + 1 < plan.calls.size() ? plan.calls[i + 1].start : plan.end;
    const std::size_t dials = CountIn(seen.notify_dials, call.End(), next);
    if (dials != (due ? 1u : 0u)) {
      ADD_FAILURE() << "the call at " << Clock(call.start) << " (" << call.Bursts() << " bursts) was followed by " << dials
                    << " notification calls";
      if (++call_faults >= 10) break;
    }
    notifications += due ? 1 : 0;
  }
  EXPECT_EQ(seen.notify_dials.size(), notifications);

  // Memory and descriptors: flat after the second day.
  ASSERT_EQ(seen.memory.size(), static_cast<std::size_t>(days));
  const Seen::Memory& second = seen.memory[std::min<std::size_t>(1, seen.memory.size() - 1)];
  const Seen::Memory& last = seen.memory.back();
  EXPECT_EQ(last.fds, second.fds) << "open descriptors";
#ifdef TELVIGIL_SANITIZED
  std::cout << "soak: memory figures not checked: under the sanitizers the heap keeps freed blocks in "
               "quarantine, so the process's size says nothing about the program's\n";
#else
  EXPECT_LE(last.rss - second.rss, kMemorySlackKb) << "resident size grew";
  EXPECT_LE(last.hwm - second.hwm, kMemorySlackKb) << "peak size grew";
#endif

  // The summary.
  std::size_t busy = 0;
  for (const Seen::Ring& r : seen.rings) busy += r.suffix.empty() ? 0 : 1;
  std::printf("\n%-28s %s\n", "days", std::to_string(days).c_str());
  std::printf("%-28s %zu\n", "calls rung", seen.rings.size() - busy);
  std::printf("%-28s %zu\n", "calls logged", log.size());
  std::printf("%-28s %zu (disk full)\n", "calls missed", unlogged.size());
  std::printf("%-28s %d device losses, %d disk full, %d SIGWINCH, %d SIGTERM\n", "faults injected", seen.losses,
              seen.disk_full, seen.winches, seen.terms);
  std::printf("%-28s %zu, %zu wake-up calls, %zu forwarding switches on\n", "notifications", seen.notify_dials.size(),
              seen.wake_dials.size(), seen.forward_on.size());
  std::printf("%-28s %s\n", "day  VmRSS kB  VmHWM kB  FD", "");
  for (std::size_t d = 0; d < seen.memory.size(); ++d) {
    if (d < 3 || d + 3 >= seen.memory.size() || (d + 1) % 30 == 0) {
      std::printf("%4zu  %8ld  %8ld  %2ld\n", d + 1, seen.memory[d].rss, seen.memory[d].hwm, seen.memory[d].fds);
    }
  }
  std::printf("%-28s %.1f s\n", "wall time", wall);
}

}  // namespace
