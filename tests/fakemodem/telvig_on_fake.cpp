/*
 * Runs a program as a child process against a FakeModem and collects how it ended. Start forks and
 * executes it; Ended polls without blocking, so a test can keep pumping the fake meanwhile. A
 * positive pid_ means a child still to be reaped, which the destructor kills and waits for.
 */
#include "tests/fakemodem/telvig_on_fake.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

namespace tv::fake {

std::string FakeLinesPreload() {
  std::string preload = TELVIGIL_FAKE_LINES_LIBRARY;
#ifdef TELVIGIL_ASAN_RUNTIME
  preload = std::string(TELVIGIL_ASAN_RUNTIME) + ":" + preload;
#endif
  return preload;
}

TelvigOnFake::~TelvigOnFake() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool TelvigOnFake::Start(const std::string& program, const FakeModem& fake, const std::string& workdir,
                         const std::string& files, const std::vector<std::string>& settings) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("XDG_", 0) != 0 && entry.rfind("LD_PRELOAD=", 0) != 0) env.push_back(entry);
  }
  env.push_back("TELVIGIL_COM1=" + fake.device());
  env.push_back("TELVIGIL_FAKE_LINES=" + fake.lines_file());
  env.push_back("TELVIGIL_TRACE=" + files + "/trace.txt");
  env.push_back("XDG_STATE_HOME=" + files + "/state");
  env.push_back("XDG_RUNTIME_DIR=" + files);
  env.push_back("LD_PRELOAD=" + FakeLinesPreload());
  for (const std::string& setting : settings) env.push_back(setting);
  const std::string out = files + "/out.txt", err = files + "/err.txt";
  // What this process has buffered is not the child's to write.
  std::fflush(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // These pointers lead into the strings of `env`, which must stay unchanged until execve.
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // Start has already returned true in the parent by now, so a failure here shows only as exit
    // status 126, or 127 when execve fails, once Ended reaps the child.
    if (::chdir(workdir.c_str()) != 0) ::_exit(126);
    std::FILE* in = std::freopen("/dev/null", "r", stdin);
    std::FILE* o = std::freopen(out.c_str(), "w", stdout);
    std::FILE* e = std::freopen(err.c_str(), "w", stderr);
    if (in == nullptr || o == nullptr || e == nullptr) ::_exit(126);
    std::string path = program, monitor = "/G:M";
    char* argv[] = {path.data(), monitor.data(), nullptr};
    ::execve(path.c_str(), argv, envp.data());
    ::_exit(127);
  }
  return true;
}

bool TelvigOnFake::Ended() {
  if (pid_ <= 0) return true;
  int wait_status = 0;
  struct rusage usage {};
  if (::wait4(pid_, &wait_status, WNOHANG, &usage) != pid_) return false;
  // Forgets the reaped child, so the destructor cannot signal a number the system may have given
  // to another process.
  pid_ = -1;
  status = wait_status;
  // User plus system time: 1 s 500000 µs and 0 s 250000 µs give 1.75.
  cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  return true;
}

}  // namespace tv::fake
