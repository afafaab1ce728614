#pragma once
// The real machine: ncursesw terminal, termios serial ports, wall clock,
// POSIX files, fork/exec.

#include <memory>

#include "platform/machine.h"

namespace tv::host {

class LinuxMachine {
 public:
  // `load_sim_line` makes the lines of TELVIGIL_COMn=sim:FILE ports.
  LinuxMachine(const std::string& program_path, SimLineLoader load_sim_line);
  ~LinuxMachine();  // restores the terminal
  LinuxMachine(const LinuxMachine&) = delete;
  LinuxMachine& operator=(const LinuxMachine&) = delete;
  Machine& machine();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tv::host
