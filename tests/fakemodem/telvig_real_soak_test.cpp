// The soak on the real path, in real time: the built telvig, /G:M, with
// COM1 on the fake modem for SOAK_MINUTES minutes (default 1): a call every
// 10 s or so of all three patterns, caller ID on some, the device unplugged
// and another plugged in twice, the call log's disk full once, SIGTERM at
// the end. Every call that rang must be in the log once with its pattern and
// ring count, but for those while the disk was full, which must be exactly
// those the notice covered; the process's memory and descriptors, read from
// /proc each minute, must stay flat. Run by scripts/soak --real MINUTES,
// never by ctest. SOAK_SEED repeats a run; SOAK_DIR keeps its files.
//
// The full disk is a small tmpfs mounted for the log's folder (the folder
// TELVIG runs in), filled by a file of the test's own and freed by deleting
// it. tmpfs counts whole pages: a line fits in the room left in the log's
// last page, so the log is begun with old lines that bring it to a page's
// end just as the disk fills. Where no tmpfs can be mounted, the file size
// limit of the TELVIG process is set to the log's size instead (which the
// program takes for a full disk); the log is begun larger than the trace
// will grow, so that the trace is written on.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fakemodem/fake_modem.h"
#include "tests/fakemodem/telvig_on_fake.h"
#include "tests/support/environment.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/transcript.h"
#include "tests/support/soak_calls.h"

namespace tv::fake {
namespace {

namespace fs = std::filesystem;

constexpr double kRingCycle = 6.0, kLastGap = 4.0;  // the default cadences
// From a call's last ring to the next call: the end-of-call window and
// room to spare, so that a 1-ring call comes every 10 s.
constexpr double kBetween = 8.0;
constexpr double kFirstCall = 6.0;  // after the modem's first command
constexpr double kLateStart = 4.0;  // the most the first command may lag the plug
constexpr double kLoss = 8.0;       // each time the device is gone
constexpr double kMinSegment = 30.0;  // room for a call of two rings
constexpr double kFirstModem = 45.0;  // in a run of 3 minutes or more
// The full disk: for this long after the second modem's first command, or
// to the end of its time.
constexpr double kFullFor = 45.0;
constexpr long kMemorySlackKb = 64;
constexpr const char* kLogName = "DEMO.LOG";
constexpr const char* kFullLine = "JOURNAL telvig: DEMO.LOG: disk full - calls are not being logged";
constexpr const char* kAgainLine = "JOURNAL telvig: DEMO.LOG: calls are being logged again";

struct Call : test::PlannedCall {
  double offset = 0;  // seconds after its modem's first command
  double End() const { return offset + rings * kRingCycle - kLastGap; }
};

// What one modem does while it is plugged in.
struct Segment {
  std::vector<Call> calls;
  // Each "+N" counts from the "at" before it.
  std::string Scenario() const {
    std::string text;
    double before = 0;
    for (const Call& c : calls) {
      text += "at +" + std::to_string(static_cast<int>(c.offset - before)) + " " + test::RingStatement(c) + "\n";
      before = c.offset;
    }
    return text;
  }
};

std::vector<Segment> Plan(const std::vector<double>& lengths, std::mt19937_64& random) {
  const auto integer = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); };
  std::vector<Segment> segments(lengths.size());
  for (std::size_t s = 0; s < segments.size(); ++s) {
    Segment& segment = segments[s];
    const double segment_seconds = lengths[s];
    for (double at = kFirstCall;;) {
      Call call;
      call.offset = at;
      call.pattern = integer(0, 2);
      // Two rings of SS would be an answering machine's four bursts.
      call.rings = call.pattern == 0 ? integer(1, 2) : 1;
      tv::test::DrawCallerId(call, random);
      if (call.End() + kBetween + kLateStart > segment_seconds) break;
      segment.calls.push_back(call);
      at = call.End() + kBetween;
    }
  }
  return segments;
}

// A call's log line as it will be: its length, on any date.
std::size_t LineLength(const Call& call) {
  return std::string("Incoming Call LL 1 rings on 12-31-1999 at 23:59").size() + test::CallerLogText(call).size() + 2;
}

// Old lines of `bytes` bytes in all (at least two lines' worth), as a log
// from an earlier day has them.
std::string OldLines(std::size_t bytes) {
  const std::string plain = "Incoming Call LL 1 rings on 01-02-1996 at 10:00\r\n";
  std::string lines;
  while (bytes - lines.size() >= 2 * plain.size() + 40) lines += plain;
  // The last takes what is left as its caller's name.
  const std::string head = "Incoming Call SS 2 rings on 01-02-1996 at 10:01 from 5550000 \"";
  lines += head + std::string(bytes - lines.size() - head.size() - 3, 'X') + "\"\r\n";
  return lines;
}

struct Sample {
  double minute = 0;
  long rss = 0, hwm = 0, anon = 0, file = 0, fds = 0;
};

Sample Read(pid_t pid, double minute) {
  Sample s;
  s.minute = minute;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string word; in >> word;) {
    if (word == "VmRSS:") in >> s.rss;
    if (word == "VmHWM:") in >> s.hwm;
    if (word == "RssAnon:") in >> s.anon;
    if (word == "RssFile:") in >> s.file;
  }
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    ++s.fds;
  }
  return s;
}

// The log's folder with a disk that can be filled and freed: a tmpfs of a
// few pages mounted on it while the object lives, filled by a file of the
// test's own; or, where the user may not mount (or SOAK_FULL_DISK=limit),
// the file size limit of the TELVIG process set to the log's size.
class FullDisk {
 public:
  explicit FullDisk(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder);
    const char* kind = std::getenv("SOAK_FULL_DISK");
    if (kind != nullptr && std::strcmp(kind, "limit") == 0) return;
    tmpfs_ = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") == 0;
  }
  ~FullDisk() {
    if (tmpfs_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  bool tmpfs() const { return tmpfs_; }
  const char* Name() const { return tmpfs_ ? "tmpfs" : "file size limit"; }

  // True when not a byte more fits in the log.
  bool Fill(pid_t pid, const fs::path& log) {
    if (!tmpfs_) {
      ::prlimit(pid, RLIMIT_FSIZE, nullptr, &old_);
      struct rlimit limited = old_;
      limited.rlim_cur = fs::file_size(log);
      return ::prlimit(pid, RLIMIT_FSIZE, &limited, nullptr) == 0;
    }
    const int fd = ::open((folder_ / "FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string page(4096, 'F');
    while (fd >= 0 && ::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size())) {
    }
    if (fd >= 0) ::close(fd);
    struct statvfs st {};
    return ::statvfs(folder_.c_str(), &st) == 0 && st.f_bfree == 0;
  }
  void Free(pid_t pid) {
    if (tmpfs_) {
      fs::remove(folder_ / "FILLER");
    } else {
      ::prlimit(pid, RLIMIT_FSIZE, &old_, nullptr);
    }
  }

 private:
  fs::path folder_;
  bool tmpfs_ = false;
  struct rlimit old_ {};
};

long EnvironmentNumber(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atol(value) : fallback;
}

TEST(RealSoak, MinutesOnTheFakeModemAccountForEveryCallAndKeepMemoryFlat) {
  test::ClearTelvigilSettings();
  const long minutes = std::max(1L, EnvironmentNumber("SOAK_MINUTES", 1));
  const std::uint64_t seed = static_cast<std::uint64_t>(EnvironmentNumber("SOAK_SEED", std::random_device{}()));
  std::cout << "real soak: " << minutes << " minutes, seed " << seed << " (SOAK_SEED=" << seed
            << " SOAK_MINUTES=" << minutes << " runs it again)\n";
  SCOPED_TRACE("SOAK_SEED=" + std::to_string(seed) + " SOAK_MINUTES=" + std::to_string(minutes));

  std::unique_ptr<test::ScratchDirectory> scratch;
  fs::path dir;
  if (const char* keep = std::getenv("SOAK_DIR"); keep != nullptr && *keep != '\0') {
    dir = fs::absolute(keep);
    fs::create_directories(dir);
  } else {
    scratch = std::make_unique<test::ScratchDirectory>("telvigil-realsoak");
    dir = scratch->path();
  }
  const fs::path files = dir / "files", work = dir / "disk";
  fs::create_directories(files / "state/telvigil");
  std::ofstream(files / "state/telvigil/telvig.installed") << "";  // no introduction
  FullDisk disk(work);

  // The first loss and the full disk before the second minute, so that
  // what their first time costs (code and heap the program had not used
  // yet) is in the sample the last is held to; the second loss after it.
  std::vector<double> lengths(3, kMinSegment);
  if (minutes >= 3) {
    const double total = minutes * 60.0;
    lengths = {kFirstModem, total * 2 / 3 - kFirstModem - 2 * kLoss, total / 3};
  }
  std::mt19937_64 random(seed);
  const std::vector<Segment> segments = Plan(lengths, random);

  // The demo configuration, caller ID asked of the modem, the log added to.
  std::string config;
  for (std::string line : test::TextLines(test::FileBytes(std::string(TELVIGIL_EXAMPLES_DIR) + "/demo.cfg"))) {
    if (line.rfind("MODEM INIT STRING=", 0) == 0) line = "MODEM INIT STRING=+VCID=1";
    if (line.rfind("RESET LOG FILE=", 0) == 0) line = "RESET LOG FILE= 3 ";
    config += line + "\r\n";
  }
  ASSERT_TRUE(test::WriteFileBytes((work / "LINEX.CFG").string(), config));
  // The log reaches a page's end with the first modem's calls.
  const long page = ::sysconf(_SC_PAGESIZE);
  std::size_t first_bytes = 0;
  for (const Call& c : segments[0].calls) first_bytes += LineLength(c);
  const std::size_t old_bytes =
      disk.tmpfs() ? 2 * page - first_bytes % page : (1 << 20) + static_cast<std::size_t>(minutes) * (64 << 10);
  const std::string old_lines = OldLines(old_bytes);
  ASSERT_EQ(old_lines.size(), old_bytes);
  ASSERT_TRUE(test::WriteFileBytes((work / kLogName).string(), old_lines));
  std::vector<std::string> ignored;
  const std::size_t old_count = test::ReadCallLog(old_lines, ignored).size();

  FakeModem fake(files.string(), segments[0].Scenario());
  TelvigOnFake telvig;
  ASSERT_TRUE(telvig.Start(TELVIGIL_TELVIG, fake, work.string(), files.string(),
                           {"TELVIGIL_RING_SOURCE=line", "TELVIGIL_CALLER_ID=log", "TELVIGIL_JOURNAL=0"}));
  const pid_t pid = telvig.pid();
  const double started = host::MonotonicSeconds();

  std::vector<Sample> samples;
  double plugged_at = started;
  bool plugged = true, full = false, freed = false;
  double free_at = 1e18;
  bool filled = false;
  // Each minute, where the port is open (not while the device is gone).
  const auto tend = [&] {
    const double now = host::MonotonicSeconds();
    if (plugged && now - plugged_at > kLateStart + 2 && now >= started + 60.0 * (samples.size() + 1)) {
      samples.push_back(Read(pid, (now - started) / 60));
    }
    if (full && !freed && now >= free_at) {
      disk.Free(pid);
      freed = true;
    }
    return telvig.Ended();
  };

  for (std::size_t s = 0; s < segments.size(); ++s) {
    if (s > 0) {
      fake.Plug(segments[s].Scenario());
      plugged = true;
      plugged_at = host::MonotonicSeconds();
    }
    ASSERT_TRUE(fake.Run([&] { return !fake.received().empty() || tend(); }, 15)) << "no command to the modem";
    ASSERT_FALSE(telvig.Ended()) << test::FileBytes((files / "err.txt").string());
    const double first_command = host::MonotonicSeconds();
    if (s == 1) {
      // Freed between two calls' log lines, once kFullFor has passed.
      for (const Call& c : segments[s].calls) {
        const double logged = first_command + c.End() + 5;
        if (logged >= first_command + kFullFor) {
          free_at = logged + 4;
          break;
        }
      }
    }
    fake.Run(tend, plugged_at + lengths[s] - host::MonotonicSeconds());
    ASSERT_FALSE(telvig.Ended()) << test::FileBytes((files / "err.txt").string());
    if (s + 1 == segments.size()) break;
    fake.Unplug();
    plugged = false;
    fake.Run(tend, kLoss / 2);
    if (s == 0) {
      // Every call of the first modem logged: the log ends its page.
      if (disk.tmpfs()) {
        EXPECT_EQ(fs::file_size(work / kLogName) % page, 0u) << "the first modem's calls were not all logged";
      }
      filled = disk.Fill(pid, work / kLogName);
      full = true;
    }
    if (s == 1 && !freed) {
      disk.Free(pid);
      freed = true;
    }
    fake.Run(tend, kLoss / 2);
  }
  samples.push_back(Read(pid, (host::MonotonicSeconds() - started) / 60));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(fake.Run([&] { return telvig.Ended(); }, 20)) << "telvig did not end on SIGTERM";
  const double wall = host::MonotonicSeconds() - started;

  const std::string trace = test::FileBytes((files / "trace.txt").string());
  const std::string err = test::FileBytes((files / "err.txt").string());
  EXPECT_TRUE(filled) << "the disk was not full";
  ASSERT_TRUE(WIFEXITED(telvig.status)) << "status " << telvig.status << "\n" << err;
  EXPECT_EQ(WEXITSTATUS(telvig.status), 0) << err;

  // The trace: each call as the journal gave it, the notice's changes, the
  // losses, and the last command before the port closed.
  struct Rang {
    std::string pattern;
    int bursts = 0;
    bool covered = false;  // the notice was up once it was logged (or not)
  };
  std::vector<Rang> rang;
  bool notice = false;
  int losses = 0, fulls = 0, agains = 0;
  std::string last_sent, before_close;
  for (const std::string& line : test::TextLines(trace)) {
    if (line.size() < 13 || line[2] != ':') continue;
    const std::string what = line.substr(13);
    if (what.rfind("JOURNAL telvig: call ", 0) == 0) {
      Rang r;
      std::istringstream words(what.substr(21));
      for (std::string word; words >> word;) {
        if (word.rfind("pattern=", 0) == 0) r.pattern = word.substr(8);
        if (word.rfind("bursts=", 0) == 0) r.bursts = std::atoi(word.c_str() + 7);
      }
      r.covered = notice;
      rang.push_back(r);
    } else if (what == kFullLine || what == kAgainLine) {
      notice = what == kFullLine;
      (notice ? fulls : agains) += 1;
      // Said as that call's line was (or was not) written.
      if (!rang.empty()) rang.back().covered = notice;
    } else if (what.rfind("COM1 LOST", 0) == 0) {
      ++losses;
    } else if (what.rfind("COM1 > ", 0) == 0) {
      last_sent = what.substr(7);
    } else if (what.rfind("COM1 CLOSE", 0) == 0) {
      before_close = last_sent;
    }
  }
  EXPECT_EQ(losses, 2) << trace;
  EXPECT_EQ(fulls, 1) << "the notice came " << fulls << " times";
  EXPECT_EQ(agains, 1) << "the notice went " << agains << " times";
  EXPECT_FALSE(notice) << "the notice was still up at the end";
  EXPECT_EQ(before_close, "ATE1Q0") << "the modem was not put back into result-code mode";
  EXPECT_NE(fake.received().find("ATE1Q0\r"), std::string::npos) << fake.received();

  // Every planned call rang, in order, as planned.
  std::vector<const Call*> planned;
  for (const Segment& segment : segments) {
    for (const Call& c : segment.calls) planned.push_back(&c);
  }
  ASSERT_EQ(rang.size(), planned.size()) << "calls rung";
  for (std::size_t i = 0; i < planned.size(); ++i) {
    EXPECT_EQ(rang[i].pattern, test::kRingPatterns[planned[i]->pattern].name) << "call " << i + 1;
    EXPECT_EQ(rang[i].bursts, planned[i]->Bursts()) << "call " << i + 1;
  }

  // The log: the old lines, then each call once but those the notice
  // covered; no line cut.
  std::vector<std::string> bad;
  const std::vector<test::CallLogLine> log = test::ReadCallLog(test::FileBytes((work / kLogName).string()), bad);
  EXPECT_TRUE(bad.empty()) << bad.front();
  fs::copy_file(work / kLogName, files / kLogName, fs::copy_options::overwrite_existing);  // the disk goes
  ASSERT_GE(log.size(), old_count);
  std::size_t next = old_count, left_out = 0;
  for (std::size_t i = 0; i < planned.size(); ++i) {
    if (rang[i].covered) {
      ++left_out;
      continue;
    }
    ASSERT_LT(next, log.size()) << "call " << i + 1 << " and those after it are not in the log";
    const test::CallLogLine& line = log[next++];
    EXPECT_TRUE(line.pattern == test::kRingPatterns[planned[i]->pattern].name && line.rings == planned[i]->Bursts() &&
                line.caller == test::CallerLogText(*planned[i]))
        << "call " << i + 1 << " (" << test::RingStatement(*planned[i]) << ") is logged as: " << line.text;
  }
  EXPECT_EQ(next, log.size()) << "lines for no call, from: " << (next < log.size() ? log[next].text : "");
  EXPECT_GT(left_out, 0u) << "no call found the disk full";

  // Memory and descriptors: the last sample against the second minute's.
  ASSERT_FALSE(samples.empty());
  const Sample& last = samples.back();
  const bool compared = samples.size() >= 3;
  if (compared) {
    const Sample& second = samples[1];
    EXPECT_EQ(last.fds, second.fds) << "open descriptors";
#ifndef TELVIGIL_SANITIZED
    EXPECT_LE(last.rss - second.rss, kMemorySlackKb) << "resident size grew";
    EXPECT_LE(last.hwm - second.hwm, kMemorySlackKb) << "peak size grew";
#endif
  }

  std::printf("\n%-22s %ld (%.0f s)\n", "minutes", minutes, wall);
  std::printf("%-22s %zu\n", "calls rung", rang.size());
  std::printf("%-22s %zu\n", "calls logged", log.size() - old_count);
  std::printf("%-22s %zu (disk full)\n", "calls left out", left_out);
  std::printf("%-22s %d device losses, 1 disk full (%s), SIGTERM (exit %d)\n", "faults injected", losses,
              disk.Name(), WIFEXITED(telvig.status) ? WEXITSTATUS(telvig.status) : -1);
  std::printf("%s\n", "minute  VmRSS kB  VmHWM kB  RssAnon kB  RssFile kB  FD");
  for (const Sample& s : samples) {
    std::printf("%6.1f  %8ld  %8ld  %10ld  %10ld  %2ld\n", s.minute, s.rss, s.hwm, s.anon, s.file, s.fds);
  }
  std::printf("%-22s first %ld kB, last %ld kB; peak first %ld kB, last %ld kB\n", "memory", samples.front().rss,
              last.rss, samples.front().hwm, last.hwm);
  std::printf("%-22s first %ld, last %ld%s\n", "descriptors", samples.front().fds, last.fds,
              compared ? "" : " (a run of under 3 minutes is not compared)");
  std::printf("%-22s %.2f s\n", "CPU", telvig.cpu);
}

}  // namespace
}  // namespace tv::fake
