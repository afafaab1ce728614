#pragma once
// A file size limit for this process while the object lives: the next write
// past it stops half way (as a full disk does) and fails with EFBIG.
// SIGXFSZ is ignored, as the programs ignore it.

#include <signal.h>
#include <sys/resource.h>

namespace tv::test {

class SizeLimit {
 public:
  explicit SizeLimit(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit limited = old_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~SizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }
  SizeLimit(const SizeLimit&) = delete;
  SizeLimit& operator=(const SizeLimit&) = delete;

 private:
  struct rlimit old_ {};
};

}  // namespace tv::test
