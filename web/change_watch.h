#pragma once
// Tells when the history may have changed, without looking again and
// again: inotify on the history's folder (the file, its -wal and -journal
// written by TELVIG; a file made or renamed there) wakes the watcher, and
// SQLite's data_version says whether a commit came. Where the folder
// cannot be watched (gone, no inotify) the watcher looks every poll_ms.

#include <string>

struct sqlite3;

namespace tv::web {

class ChangeWatch {
 public:
  ChangeWatch(std::string history, int poll_ms);
  ~ChangeWatch();
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  // Sleeps until the folder says something happened to the history,
  // `timeout_ms` passed, or Stop(). True when the folder spoke.
  bool Wait(int timeout_ms);
  // Whether the store changed since the last call: a commit by another
  // connection, or the file made, replaced or gone. The first call says
  // true.
  bool Changed();
  // How long Wait should sleep when nothing is expected: long with
  // inotify, poll_ms without.
  int IdleTimeout() const;
  // From any thread: Wait returns at once, now and ever after.
  void Stop();

 private:
  void Watch();

  std::string history_, folder_, base_;
  int poll_ms_;
  int inotify_ = -1;
  int watch_ = -1;
  int stop_ = -1;  // an eventfd
  sqlite3* db_ = nullptr;
  unsigned long long inode_ = 0;
  long long data_version_ = -1;
  bool first_ = true;
};

}  // namespace tv::web
