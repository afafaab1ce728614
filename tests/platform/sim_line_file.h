#pragma once
// A simulated line read from a file, and a clock the test moves by hand,
// standing in for the wall clock of a program that opens the line.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/sim/sim.h"
#include "tests/support/scratch_directory.h"

namespace tv::sim::fixture {

class HandClock : public Clock {
 public:
  HandClock(double now, Date today) : now_(now), today_(today) {}
  double Now() override { return now_; }
  Date Today() override { return today_; }
  void Sleep(double seconds) override { now_ += seconds > 0 ? seconds : 0; }

 private:
  double now_;
  Date today_;
};

// The line file in a folder of its own, with the transcript it names.
class LineFile {
 public:
  explicit LineFile(const std::string& text) {
    char pattern[] = "/tmp/telvigil-line-XXXXXX";
    dir_ = mkdtemp(pattern);
    path_ = dir_ + "/line.scn";
    std::FILE* f = std::fopen(path_.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  ~LineFile() {
    std::remove(path_.c_str());
    std::remove((dir_ + "/line.log").c_str());
    rmdir(dir_.c_str());
  }
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;
  const std::string& path() const { return path_; }
  std::string Log() const { return test::FileBytes(dir_ + "/line.log"); }

 private:
  std::string dir_;
  std::string path_;
};

}  // namespace tv::sim::fixture
