#include "web/change_watch.h"

#include <poll.h>
#include <sqlite3.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace tv::web {
namespace {

// With inotify the watcher still looks this often: the state of a line
// goes stale by time alone (its heartbeat), with no write to tell.
constexpr int kQuietLookMs = 5000;

}  // namespace

ChangeWatch::ChangeWatch(std::string history, int poll_ms) : history_(std::move(history)), poll_ms_(poll_ms) {
  const std::size_t slash = history_.rfind('/');
  folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : history_.substr(0, slash);
  base_ = slash == std::string::npos ? history_ : history_.substr(slash + 1);
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  stop_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  Watch();
}

ChangeWatch::~ChangeWatch() {
  sqlite3_close_v2(db_);
  if (inotify_ >= 0) close(inotify_);
  if (stop_ >= 0) close(stop_);
}

void ChangeWatch::Watch() {
  if (inotify_ < 0 || watch_ >= 0) return;
  watch_ = inotify_add_watch(inotify_, folder_.c_str(),
                             IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                 IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
}

int ChangeWatch::IdleTimeout() const { return watch_ >= 0 ? kQuietLookMs : poll_ms_; }

void ChangeWatch::Stop() {
  const std::uint64_t one = 1;
  if (write(stop_, &one, sizeof one) < 0) {
    // Cannot fail for an eventfd below its limit.
  }
}

bool ChangeWatch::Wait(int timeout_ms) {
  Watch();
  pollfd fds[2] = {{stop_, POLLIN, 0}, {inotify_, POLLIN, 0}};
  const int count = watch_ >= 0 ? 2 : 1;
  if (poll(fds, static_cast<nfds_t>(count), timeout_ms) <= 0) return false;
  if (fds[0].revents != 0) return false;
  bool spoke = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = read(inotify_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
        // The folder went: look by time until it is back.
        if (watch_ >= 0) inotify_rm_watch(inotify_, watch_);
        watch_ = -1;
        spoke = true;
        continue;
      }
      if (event->len == 0) continue;
      const std::string name = event->name;
      // Not the -shm: readers touch it too, this program's among them.
      if (name == base_ || name == base_ + "-wal" || name == base_ + "-journal") spoke = true;
    }
  }
  return spoke;
}

bool ChangeWatch::Changed() {
  struct stat info {};
  const bool exists = stat(history_.c_str(), &info) == 0;
  const unsigned long long inode = exists ? static_cast<unsigned long long>(info.st_ino) : 0;
  bool changed = std::exchange(first_, false);
  if (inode != inode_) {
    // Made, replaced or gone: a new connection for the new file.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    inode_ = inode;
    data_version_ = -1;
    changed = true;
  }
  if (!exists) return changed;
  if (db_ == nullptr && sqlite3_open_v2(history_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return true;
  }
  sqlite3_stmt* s = nullptr;
  long long version = -1;
  if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
    version = sqlite3_column_int64(s, 0);
  }
  sqlite3_finalize(s);
  if (version < 0) {
    // Unreadable for now (damaged, being made): look afresh next time.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    inode_ = 0;
    return true;
  }
  if (version != data_version_) {
    changed = changed || data_version_ >= 0;
    data_version_ = version;
  }
  return changed;
}

}  // namespace tv::web
