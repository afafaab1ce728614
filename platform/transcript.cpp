/*
 * Turns timed events into transcript lines, held in memory until OpenFile succeeds and from then
 * on passed through a fixed buffer to a file descriptor. Each open transcript tries to claim a
 * slot in a static table that mirrors its descriptor, buffer address and fill count, so that the
 * fatal-signal handler can write the buffer out without touching the object. SentLines and
 * ReceivedLines stand apart: they gather port bytes into line texts and hand these back to the
 * caller.
 */
#include "platform/transcript.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/screen.h"

namespace tv {

namespace {

constexpr std::size_t kLongestLine = 1000;

// The date and the clock both start from this rounding, so they turn over together: 86399.9996 s
// becomes 86400000 ms, which is day 1 at 00:00:00.000.
long long Millis(double time) { return std::llround(time * 1000.0); }

constexpr std::size_t kBufferSize = 64 * 1024;

// The transcripts with a file, for the fatal-signal handler: a crash keeps
// what was buffered. A run seldom has more than two at once.
constexpr int kSlots = 16;
// A non-null bytes marks the slot as taken; the handler writes a slot only when fd is set as well.
struct Pending {
  std::atomic<int> fd{-1};
  std::atomic<char*> bytes{nullptr};
};
Pending g_pending[kSlots];
std::atomic<std::size_t> g_used[kSlots];

constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous[sizeof kFatalSignals / sizeof kFatalSignals[0]];
std::atomic<bool> g_installed{false};

// Continues after a short write or an interrupted call; on any other failure the remaining bytes
// are dropped without a report.
void WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Writes out every buffer, then lets the signal do what it did before (the
// sanitizers' report, a core dump).
void FlushOnFatalSignal(int sig, siginfo_t* info, void*) {
  for (int i = 0; i < kSlots; ++i) {
    const int fd = g_pending[i].fd.load();
    char* bytes = g_pending[i].bytes.load();
    if (fd >= 0 && bytes != nullptr) WriteAll(fd, bytes, g_used[i].load());
    // With the descriptor cleared, a second fatal signal does not write the same buffer again.
    g_pending[i].fd = -1;
  }
  for (std::size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    if (kFatalSignals[i] == sig) ::sigaction(sig, &g_previous[i], nullptr);
  }
  // A fault the processor raised comes again when the handler returns.
  if (sig != SIGABRT && info != nullptr && info->si_code > 0) return;
  ::raise(sig);
}

void InstallFatalHandler() {
  // Only the first call installs. A second pass would record this handler as its own predecessor,
  // and the signal would never get back to its earlier action.
  if (g_installed.exchange(true)) return;
  struct sigaction sa {};
  sa.sa_sigaction = FlushOnFatalSignal;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  for (std::size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    ::sigaction(kFatalSignals[i], &sa, &g_previous[i]);
  }
}

}  // namespace

std::string ClockText(double time) {
  long long ms = Millis(time) % 86400000LL;
  if (ms < 0) ms += 86400000LL;
  char text[24];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                ms % 1000);
  return text;
}

std::string DayLine(const Date& date) {
  char line[16];
  std::snprintf(line, sizeof line, "%04d-%02d-%02d", date.year, date.month, date.day);
  return line;
}

Transcript::Transcript(const Date& start_date, Options options) : start_date_(start_date), options_(options) {}

Transcript::~Transcript() {
  if (fd_ < 0) return;
  Flush();
  // The buffer is already flushed. The slot is given up before the descriptor closes and the
  // buffer is freed, so the handler cannot use either afterwards.
  if (slot_ >= 0) {
    g_pending[slot_].fd = -1;
    g_pending[slot_].bytes = nullptr;
  }
  ::close(fd_);
}

bool Transcript::OpenFile(const std::string& path, FileMode mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (mode.append ? O_APPEND : O_TRUNC), 0666);
  if (fd < 0) return false;
  fd_ = fd;
  path_ = path;
  each_line_ = mode.each_line;
  buffer_ = std::make_unique<char[]>(kBufferSize);
  used_ = 0;
  // Earlier lines go in first to keep the order; fd_ and buffer_ must be set by now, since a long
  // text is written straight to the file.
  WriteOut(text_.data(), text_.size());
  text_.clear();
  text_.shrink_to_fit();
  InstallFatalHandler();
  // Claims the first slot whose bytes is null and sets fd last, so the handler passes over a
  // half-filled slot. With all 16 taken, slot_ stays -1 and the transcript works without the crash
  // flush.
  for (int i = 0; i < kSlots; ++i) {
    char* expected = nullptr;
    if (g_pending[i].bytes.compare_exchange_strong(expected, buffer_.get())) {
      slot_ = i;
      g_used[i] = 0;
      g_pending[i].fd = fd_;
      break;
    }
  }
  return true;
}

void Transcript::Event(double time, const std::string& text) {
  const long long ms = Millis(time);
  // Rounds down for negative times too: -1 ms is day -1, not day 0.
  const long day = static_cast<long>(ms >= 0 ? ms / 86400000LL : (ms - 86399999LL) / 86400000LL);
  if (day != day_ || (options_.date_first && !dated_)) {
    day_ = day;
    dated_ = true;
    Write(DayLine(AddDays(start_date_, static_cast<int>(day))));
  }
  Write(ClockText(time) + " " + text);
}

void Transcript::Line(const std::string& text) { Write(text); }

void Transcript::Write(const std::string& line) {
  if (fd_ < 0) {
    text_ += line;
    text_ += '\n';
    return;
  }
  WriteOut(line.data(), line.size());
  WriteOut("\n", 1);
  if (each_line_) Flush();
}

void Transcript::WriteOut(const char* bytes, std::size_t size) {
  // Flushing first keeps the order: with 65000 bytes waiting, 600 more would pass 65536. A piece
  // larger than the whole buffer then goes directly to the file.
  if (used_ + size > kBufferSize) Flush();
  if (size > kBufferSize) {
    WriteAll(fd_, bytes, size);
    return;
  }
  std::memcpy(buffer_.get() + used_, bytes, size);
  used_ += size;
  // The count is raised only after the copy, so that it covers bytes already in place.
  if (slot_ >= 0) g_used[slot_] = used_;
}

void Transcript::Flush() {
  if (fd_ < 0 || used_ == 0) return;
  // The count first: a signal meanwhile must not write the bytes twice.
  const std::size_t used = used_;
  used_ = 0;
  if (slot_ >= 0) g_used[slot_] = 0;
  WriteAll(fd_, buffer_.get(), used);
}

const std::string& Transcript::text() const {
  if (fd_ < 0) return text_;
  // The file must hold the buffered lines before it is read back. The returned reference is to
  // text_, which the next call refills.
  const_cast<Transcript*>(this)->Flush();
  text_.clear();
  if (std::FILE* in = std::fopen(path_.c_str(), "rb")) {
    char chunk[65536];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) text_.append(chunk, n);
    std::fclose(in);
  }
  return text_;
}

// A CR on an empty line still gives a line, "COM1 >" for port 1, so a bare Enter shows in the
// transcript.
std::string SentLines::Add(char c, int port) {
  if (c == '\r') {
    std::string text = "COM" + std::to_string(port) + " >";
    if (!pending_.empty()) text.append(" ").append(Cp437ToUtf8(pending_));
    pending_.clear();
    return text;
  }
  if (c != '\n' && pending_.size() < kLongestLine) pending_ += c;
  return {};
}

std::string ReceivedLineText(int port, const std::string& line) {
  return "COM" + std::to_string(port) + " < " + Cp437ToUtf8(line);
}

// In "OK\r\nRI" the CR completes "OK", the LF finds nothing pending and adds no line, and "RI"
// waits for the next call.
std::vector<std::string> ReceivedLines::Add(const std::string& bytes, int port) {
  std::vector<std::string> lines;
  for (const char c : bytes) {
    if (c == '\r' || c == '\n') {
      if (!pending_.empty()) lines.push_back(ReceivedLineText(port, pending_));
      pending_.clear();
    } else if (pending_.size() < kLongestLine) {
      pending_ += c;
    }
  }
  return lines;
}

std::string ReceivedLines::Flush(int port) {
  if (pending_.empty()) return {};
  std::string line = ReceivedLineText(port, pending_);
  pending_.clear();
  return line;
}

}  // namespace tv
