#pragma once
// The built telvig, /G:M, with COM1 on a fake modem: started as a child
// with the fake's lines library preloaded, no terminal (standard input
// /dev/null, output and errors to out.txt and err.txt), its trace in
// trace.txt; ended with a signal or killed when the object goes.

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/fakemodem/fake_modem.h"

namespace tv::fake {

// The libraries to preload: the sanitizer's runtime must come first where
// the programs are built with it.
std::string FakeLinesPreload();

class TelvigOnFake {
 public:
  TelvigOnFake() = default;
  ~TelvigOnFake();
  TelvigOnFake(const TelvigOnFake&) = delete;
  TelvigOnFake& operator=(const TelvigOnFake&) = delete;

  // Runs `program` /G:M in `workdir`; its output, errors, trace, state and
  // runtime folder go into `files`; `settings` (NAME=VALUE) are added to
  // this process's environment (the XDG_ folders and LD_PRELOAD replaced).
  // False when it cannot start.
  bool Start(const std::string& program, const FakeModem& fake, const std::string& workdir, const std::string& files,
             const std::vector<std::string>& settings);
  // True once it ended (at once when it never started); then `status` is
  // its wait status and `cpu` its CPU seconds.
  bool Ended();
  pid_t pid() const { return pid_; }

  int status = -1;
  double cpu = 0;

 private:
  pid_t pid_ = -1;
};

}  // namespace tv::fake
